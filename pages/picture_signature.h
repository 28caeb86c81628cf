// Finding a picture inside bytes kept in a binary column, and telling whether a file's bytes are a
// picture at all.
//
// A stored value holds a picture either alone or behind other bytes whose last four hold the
// picture's length (little-endian). FindStoredPicture looks for the first position where a GIF
// ("GIF8"), a JFIF JPEG (FF D8 FF E0) or a BMP ("BM" with a nonzero file size and zero reserved
// words) begins, and gives the picture's bytes there with its type word.
#pragma once

#include <optional>
#include <string_view>

namespace zelto {

struct StoredPicture {
  std::string_view bytes;  // the picture's bytes inside the stored value
  const char* typeWord;    // "gif", "jpeg", "bmp" (or "png" for a picture file)
};

// The picture in a stored value, or nothing. For GIF and JPEG the length is the whole value when
// the signature starts within its first 4 bytes, else the 32-bit little-endian number in the 4
// bytes before the signature; for BMP the file size of its own header. A length of 0 does not
// count; every length is held to the bytes from the signature to the end.
std::optional<StoredPicture> FindStoredPicture(std::string_view value);

// The type word of a picture file whose bytes begin with a picture signature (GIF "GIF8", BMP
// "BM", JPEG FF D8 FF, PNG 89 "PNG" CR LF 1A LF), or nothing for any other file.
std::optional<const char*> PictureFileType(std::string_view bytes);

}  // namespace zelto

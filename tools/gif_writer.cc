/*
 * Turns a drawn canvas into the bytes of a single-image GIF. Pixels are set or blended on a
 * Canvas, ToIndexed reduces them to a palette of at most 256 entries and one index per pixel, and
 * EncodeGif writes the headers, the palette and the indices packed by LzwEncode. The palette size
 * links the steps: it fixes the table size in the header and the starting code width of the
 * compression.
 */
#include "tools/gif_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace zelto::gif {

// A canvas has at least one pixel. The later members are sized from the clamped earlier ones, so
// the class must declare them in this order.
Canvas::Canvas(int width, int height, Rgb background, bool transparent)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background),
      transparent_(pixels_.size(), transparent) {}

// Points outside the canvas are ignored, so shapes may overlap its edge. Setting a colour also
// makes the pixel opaque.
void Canvas::Set(int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[Index(x, y)] = colour;
  transparent_[Index(x, y)] = false;
}

void Canvas::SetTransparent(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  transparent_[Index(x, y)] = true;
}

// Alpha 0 keeps the base and 1 gives the full colour; 0 mixed with 255 at 0.25 gives 64. A
// transparent pixel has no visible colour to mix with, so `behind` serves as its base, and the
// result is opaque even at alpha 0.
void Canvas::Blend(int x, int y, Rgb colour, double alpha, Rgb behind) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  alpha = std::clamp(alpha, 0.0, 1.0);
  const Rgb base = transparent_[Index(x, y)] ? behind : pixels_[Index(x, y)];
  auto mix = [alpha](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(a * (1.0 - alpha) + b * alpha));
  };
  Set(x, y, Rgb{mix(base.r, colour.r), mix(base.g, colour.g), mix(base.b, colour.b)});
}

namespace {

using Key = std::tuple<int, int, int>;

// With three bits dropped, channel values 200 to 207 all become 204.
Rgb Reduce(Rgb colour, int droppedBits) {
  if (droppedBits == 0) return colour;
  auto reduce = [droppedBits](std::uint8_t v) {
    const int step = 1 << droppedBits;
    int kept = (v >> droppedBits) * step + step / 2;  // the middle of the dropped range
    return static_cast<std::uint8_t>(std::min(kept, 255));
  };
  return Rgb{reduce(colour.r), reduce(colour.g), reduce(colour.b)};
}

}  // namespace

IndexedImage ToIndexed(const Canvas& canvas) {
  IndexedImage image;
  image.width = canvas.width();
  image.height = canvas.height();
  bool anyTransparent = false;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) anyTransparent |= canvas.IsTransparent(x, y);
  }
  // Indices are single bytes, so a transparent entry takes one of the 256 places from the colours.
  const std::size_t room = anyTransparent ? 255 : 256;
  std::map<Key, int> colours;
  int dropped = 0;
  // Each round drops one more bit per channel until the colours fit. It ends at eight bits at the
  // latest, where every channel becomes 128 and one colour is left.
  for (;; ++dropped) {
    colours.clear();
    image.palette.clear();
    for (int y = 0; y < canvas.height() && colours.size() <= room; ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        if (canvas.IsTransparent(x, y)) continue;
        Rgb c = Reduce(canvas.At(x, y), dropped);
        // The size is taken before the insertion, so a new colour's index is the palette position
        // it is about to fill.
        auto [it, added] = colours.emplace(Key{c.r, c.g, c.b}, static_cast<int>(colours.size()));
        if (added) image.palette.push_back(c);
      }
    }
    if (colours.size() <= room) break;
  }
  if (anyTransparent) {
    // Placed after the colours, the transparent index cannot coincide with any of them; the white
    // is only a filler.
    image.transparentIndex = static_cast<int>(image.palette.size());
    image.palette.push_back(Rgb{255, 255, 255});
  }
  // The header can only state table sizes that are powers of two, so three entries are padded to
  // four.
  std::size_t size = 2;
  while (size < image.palette.size()) size *= 2;
  image.palette.resize(size);
  image.indices.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.IsTransparent(x, y)) {
        image.indices.push_back(static_cast<std::uint8_t>(image.transparentIndex));
      } else {
        // Needs the same `dropped` as the round that built the map, or at() would throw for a
        // missing colour.
        Rgb c = Reduce(canvas.At(x, y), dropped);
        image.indices.push_back(static_cast<std::uint8_t>(colours.at(Key{c.r, c.g, c.b})));
      }
    }
  }
  return image;
}

namespace {

// Codes written least significant bit first.
class BitWriter {
 public:
  void Write(int code, int bits) {
    // Fewer than eight bits wait here on entry, so a code of up to 12 bits fits easily. Code 4 and
    // then code 5, at three bits each, wait as 4 + 5 * 8 = 44.
    buffer_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      out_.push_back(static_cast<char>(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  std::string Finish() {
    if (count_ > 0) out_.push_back(static_cast<char>(buffer_ & 0xFF));
    buffer_ = 0;
    count_ = 0;
    return out_;
  }

 private:
  std::string out_;
  std::uint32_t buffer_ = 0;
  int count_ = 0;
};

// Low byte first: 300 is written as 0x2C, 0x01. Only 16 bits are kept, so image sides must not
// exceed 65535.
void PutWord(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

// Extends the current string while the table knows it, then writes its code, stores the string one
// byte longer and starts again from that byte. Every index must be below 1 << minimumCodeSize, or
// it would read as a clear or end code. At size 2, the indices 1 1 1 give the codes 4 (clear), 1,
// 6 (the new string 1 1) and 5 (end).
std::string LzwEncode(const std::vector<std::uint8_t>& indices, int minimumCodeSize) {
  constexpr int kMaxCodes = 4096;
  const int clear = 1 << minimumCodeSize;
  const int end = clear + 1;
  BitWriter bits;
  // table[prefix * 256 + byte] = code of the string prefix + byte, or -1.
  std::vector<std::int16_t> table(static_cast<std::size_t>(kMaxCodes) * 256, -1);
  int codeSize = minimumCodeSize + 1;
  int next = clear + 2;
  auto reset = [&] {
    std::fill(table.begin(), table.end(), static_cast<std::int16_t>(-1));
    codeSize = minimumCodeSize + 1;
    next = clear + 2;
  };
  bits.Write(clear, codeSize);
  if (indices.empty()) {
    bits.Write(end, codeSize);
    return bits.Finish();
  }
  int prefix = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const int byte = indices[i];
    const std::size_t slot =
        static_cast<std::size_t>(prefix) * 256 + static_cast<std::size_t>(byte);
    if (table[slot] >= 0) {
      prefix = table[slot];
      continue;
    }
    bits.Write(prefix, codeSize);
    table[slot] = static_cast<std::int16_t>(next++);
    // The decoder learns each code one step later, so the width grows once `next` passes the
    // current width's range.
    if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
    if (next == kMaxCodes) {
      // The table is full at 4096 codes. The clear code goes out at the old width, since the
      // decoder narrows only after reading it.
      bits.Write(clear, codeSize);
      reset();
    }
    prefix = byte;
  }
  // The loop writes a string only when the next byte breaks it, so the last one is still pending.
  bits.Write(prefix, codeSize);
  // The decoder adds an entry for that last code too; it may have widened by then.
  if (next < kMaxCodes) {
    ++next;
    if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
  }
  bits.Write(end, codeSize);
  return bits.Finish();
}

std::string EncodeGif(const IndexedImage& image) {
  int bits = 1;
  while ((1u << bits) < image.palette.size()) ++bits;
  std::string out = "GIF89a";
  PutWord(out, image.width);
  PutWord(out, image.height);
  // The low three bits hold `bits` - 1, which stands for 2^bits entries, so the palette may have
  // at most 256 colours.
  out.push_back(static_cast<char>(0x80 | 0x70 | (bits - 1)));  // global table, 8-bit resolution
  out.push_back('\0');                                         // background colour index
  out.push_back('\0');                                         // aspect ratio
  for (std::size_t i = 0; i < (1u << bits); ++i) {
    Rgb c = i < image.palette.size() ? image.palette[i] : Rgb{};
    out.push_back(static_cast<char>(c.r));
    out.push_back(static_cast<char>(c.g));
    out.push_back(static_cast<char>(c.b));
  }
  if (image.transparentIndex >= 0) {
    // The explicit length keeps the NUL bytes, at which a plain C string would end. This block
    // applies to the image after it, so it must precede the image descriptor.
    out += std::string("\x21\xF9\x04\x01\x00\x00", 6);
    out.push_back(static_cast<char>(image.transparentIndex));
    out.push_back('\0');
  }
  out.push_back('\x2C');
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, image.width);
  PutWord(out, image.height);
  out.push_back('\0');  // no local table, not interlaced
  // GIF wants a code size of at least 2, even for a two-colour palette that needs one bit.
  const int minimumCodeSize = std::max(2, bits);
  out.push_back(static_cast<char>(minimumCodeSize));
  const std::string data = LzwEncode(image.indices, minimumCodeSize);
  // Each block starts with its length in one byte, so 600 bytes go out as 255, 255 and 90. A block
  // of length zero ends the data.
  for (std::size_t start = 0; start < data.size(); start += 255) {
    const std::size_t length = std::min<std::size_t>(255, data.size() - start);
    out.push_back(static_cast<char>(length));
    out.append(data, start, length);
  }
  out.push_back('\0');
  out.push_back('\x3B');
  return out;
}

std::string EncodeGif(const Canvas& canvas) { return EncodeGif(ToIndexed(canvas)); }

}  // namespace zelto::gif

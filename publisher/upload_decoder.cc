#include "publisher/upload_decoder.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "publisher/upload_header_tokens.h"
#include "publisher/upload_leftovers.h"

namespace zelto {
namespace {

// Longest piece of a line handed out at once.
constexpr std::size_t kPieceLength = 79;

// The stored text as lines: a line ends at a line feed, a carriage return right before it is
// dropped, and a longer line comes in pieces of 79 characters. A piece that fills the 79
// characters takes the line end right behind it, so a long line never leaves an empty piece
// (which would end the part). A last line without a line end is handed out too.
class PieceReader {
 public:
  explicit PieceReader(fs::FileReader& file) : file_(file) {}

  // The next piece in `piece`; false at the end of the text (or on a read error: `failed`).
  bool Next(std::string& piece) {
    piece.clear();
    for (;;) {
      if (std::size_t end = LineEndLength()) {
        position_ += end;
        return true;
      }
      int c = PeekAt(0);
      if (c < 0) return !piece.empty();
      if (piece.size() == kPieceLength) return true;
      piece.push_back(static_cast<char>(c));
      ++position_;
    }
  }

  bool failed() const { return failed_; }

 private:
  // 1 for a line feed, 2 for a carriage return and line feed at the reading position, else 0.
  std::size_t LineEndLength() {
    int c = PeekAt(0);
    if (c == '\n') return 1;
    return c == '\r' && PeekAt(1) == '\n' ? 2 : 0;
  }
  // The byte `offset` places after the reading position, or -1 past the end of the text.
  int PeekAt(std::size_t offset) {
    while (length_ - position_ <= offset && !ended_) {
      std::memmove(buffer_, buffer_ + position_, length_ - position_);
      length_ -= position_;
      position_ = 0;
      long got = file_.Read(buffer_ + length_, sizeof buffer_ - length_);
      if (got < 0) failed_ = true;
      if (got <= 0)
        ended_ = true;
      else
        length_ += static_cast<std::size_t>(got);
    }
    if (length_ - position_ <= offset) return -1;
    return static_cast<unsigned char>(buffer_[position_ + offset]);
  }

  fs::FileReader& file_;
  char buffer_[65536];
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

bool IsDataLine(std::string_view line) {
  if (line.empty()) return false;
  for (char c : line) {
    if (Base64Value(static_cast<unsigned char>(c)) > 64) return false;
  }
  return true;
}

// A line that ends a part once its data has begun.
bool EndsData(std::string_view line) {
  if (line.empty()) return true;
  unsigned char first = static_cast<unsigned char>(line[0]);
  return first < '+' || first >= 128;
}

// The decoded output: one file of the decoder's own in the directory of the stored text, created
// when the first data line is decoded and started anew when a later part writes its first byte.
class DecodedOutput {
 public:
  explicit DecodedOutput(std::string directory) : directory_(std::move(directory)) {}
  ~DecodedOutput() { Discard(); }

  // Called for each decoded line; false if the file cannot be created.
  bool Ensure() {
    if (path_) return true;
    path_ = fs::CreateUniqueFile(directory_, kDecodedUploadStem);
    return path_ && writer_.Open(*path_);
  }
  // Marks the start of a new part's bytes.
  void StartPart() { partHasBytes_ = false; }
  bool Write(char byte) {
    if (!partHasBytes_) {
      if (holdsBytes_ && !writer_.Truncate()) return false;
      partHasBytes_ = true;
      holdsBytes_ = true;
      pending_.clear();
    }
    pending_.push_back(byte);
    if (pending_.size() < 65536) return true;
    return Flush();
  }
  bool Flush() {
    bool ok = writer_.Append(pending_);
    pending_.clear();
    return ok;
  }
  // Writes what is pending and closes the file; false (and the file is gone) if that failed.
  bool Finish() {
    if (!path_) return true;
    bool ok = Flush();
    ok = writer_.Close() && ok;
    if (!ok) Discard();
    return ok;
  }
  const std::optional<std::string>& path() const { return path_; }
  void Release() { path_.reset(); }
  void Discard() {
    if (writer_.IsOpen()) writer_.Close();
    if (path_) fs::DiscardFile(*path_);
    path_.reset();
  }

 private:
  std::string directory_;
  std::optional<std::string> path_;
  fs::FileWriter writer_;
  std::string pending_;
  bool partHasBytes_ = false;
  bool holdsBytes_ = false;
};

std::string DirectoryOf(std::string_view path) {
  std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// True if some word after the header name of `line` matches `wanted` (TokenMatches).
bool HeaderHasWord(std::string_view line, std::string_view wanted) {
  HeaderScanState state;
  NextHeaderToken(line, HeaderTokenKind::kHeaderName, state);
  for (;;) {
    HeaderToken word = NextHeaderToken(line, HeaderTokenKind::kWord, state);
    if (word.length == 0) return false;
    if (TokenMatches(word.text, wanted)) return true;
  }
}

// True for a "Content-Type" line whose words include "name".
bool NamesAFile(std::string_view line) { return HeaderHasWord(line, "name"); }

// True if some word of a "Content-transfer-encoding" line is "base64".
bool SaysBase64(std::string_view line) { return HeaderHasWord(line, "base64"); }

// Walks the text's parts into `output`; kDecodeOk when the end of the text was reached, else a
// failure code. `readFailed` reports a read error of the text.
UploadDecodeResult DecodeParts(PieceReader& reader, DecodedOutput& output) {
  enum class State { kHeaders, kData, kSkipped };
  bool notBase64 = false;
  bool firstPart = true;
  State state = State::kHeaders;
  unsigned bits = 0;
  int pendingBits = 0;
  std::string line;
  auto endPart = [&] {
    state = State::kHeaders;
    firstPart = false;
    bits = 0;
    pendingBits = 0;
  };
  // Decodes one data line; false ends the part at a character outside the alphabet.
  auto decodeLine = [&](std::string_view data, bool& failed) {
    if (!output.Ensure()) {
      failed = true;
      return false;
    }
    for (char c : data) {
      unsigned value = Base64Value(static_cast<unsigned char>(c));
      if (value >= 64) return false;
      bits = (bits << 6) | value;
      pendingBits += 6;
      if (pendingBits >= 8) {
        pendingBits -= 8;
        if (!output.Write(static_cast<char>((bits >> pendingBits) & 0xFF))) {
          failed = true;
          return false;
        }
      }
    }
    return true;
  };

  while (reader.Next(line)) {
    if (state == State::kHeaders) {
      if (IsDataLine(line)) {
        if (notBase64) {
          state = State::kSkipped;
          continue;
        }
        state = State::kData;
        output.StartPart();
      } else {
        HeaderScanState scan;
        HeaderToken name = NextHeaderToken(line, HeaderTokenKind::kHeaderName, scan);
        if (TokenMatches(name.text, "Content-Type") && NamesAFile(line) && !firstPart) {
          return kDecodeSecondName;
        }
        if (TokenMatches(name.text, "Content-transfer-encoding")) notBase64 = !SaysBase64(line);
        continue;
      }
    } else if (EndsData(line)) {
      endPart();
      continue;
    } else if (state == State::kSkipped) {
      return kDecodeCannotWrite;  // data lines of a part that is not base64
    }
    bool failed = false;
    if (!decodeLine(line, failed)) {
      if (failed) return kDecodeCannotWrite;
      endPart();
    }
  }
  return reader.failed() ? kDecodeCannotOpen : kDecodeOk;
}

}  // namespace

UploadDecodeResult DecodeUploadFile(std::string_view path) {
  fs::FileReader text;
  if (!text.Open(path)) return kDecodeCannotOpen;
  DecodedOutput output(DirectoryOf(fs::NativePath(path)));
  {
    PieceReader reader(text);
    UploadDecodeResult result = DecodeParts(reader, output);
    if (result != kDecodeOk) return result;  // output discards its file
  }
  text.Close();
  if (!output.Finish()) return kDecodeCannotWrite;
  if (!fs::RemoveFile(path)) return kDecodeCannotDelete;
  if (!output.path()) return kDecodeCannotRename;  // no data was decoded
  if (!fs::RenameFile(*output.path(), path)) return kDecodeCannotRename;
  output.Release();
  return kDecodeOk;
}

}  // namespace zelto

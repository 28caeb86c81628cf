// The answer being built for one request: a header text (HTTP header lines separated by single
// line feeds, without the closing blank line) and a body of raw bytes. The program entry writes
// both out when the request is done. The body grows in whole kilobytes: its allocated size is
// kept apart from the number of bytes used, and the append operations report the free room left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

inline constexpr std::string_view kHtmlHeader = "Content-type: text/html";

class CResponse {
 public:
  CResponse() = default;

  // Appends `count` bytes. When they do not fit, the allocation grows to
  // used + (count / 1024 + 1) * 1024 bytes first. Returns allocated size - used afterwards. A
  // count of zero or less appends nothing; if the body cannot grow (the 32-bit size would
  // overflow or memory is exhausted) nothing is appended either and the response is marked cut.
  std::int32_t AppendBytes(const void* bytes, std::int32_t count);
  // Appends the text's bytes (no terminator); result as AppendBytes.
  std::int32_t AppendText(std::string_view text);
  // Appends numbered message `number`; -1 (and nothing appended) if it has no message.
  std::int32_t AppendMessage(int number);

  // Turns the answer into the error page: header back to "Content-type: text/html", then the
  // page appended after whatever the body already holds. `text` is written unchanged. Result as
  // AppendText for the last piece.
  std::int32_t ErrorPage(std::string_view text);
  // ErrorPage with numbered message `number`; -1 (and nothing changed) if it has no message.
  std::int32_t ErrorPageMessage(int number);

  // Replaces the header by "Content-type: image/<type>\nContent-length: <count>" and appends the
  // bytes. Result as AppendBytes.
  std::int32_t SendImage(const void* bytes, std::int32_t count, std::string_view typeWord);
  // Sends a whole image file: "gif" when it starts with "GIF8", "bmp" when it starts with "BM",
  // else "jpeg". 0 (and nothing changed) if the file cannot be read, is empty or too large.
  std::int32_t SendImageFile(std::string_view path);

  // A copy of the header text.
  std::string Header() const { return header_; }
  // Replaces the header text (lines separated by single line feeds, no closing blank line).
  void SetHeader(std::string header) { header_ = std::move(header); }

  // The body bytes written so far.
  std::string_view Body() const { return std::string_view(body_.data(), used_); }
  const char* BodyData() const { return body_.data(); }
  std::int32_t Used() const { return used_; }
  std::int32_t Allocated() const { return static_cast<std::int32_t>(body_.size()); }
  // True once an append was dropped because the body could not grow: the body is not the whole
  // answer, and the program entry sends an error page instead of it.
  bool Cut() const { return cut_; }

 private:
  std::string header_{kHtmlHeader};
  std::vector<char> body_;  // size() is the allocated size
  std::int32_t used_ = 0;
  bool cut_ = false;
};

}  // namespace zelto

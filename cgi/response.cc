#include "cgi/response.h"

#include <cstring>
#include <limits>
#include <new>

#include "cgi/info_pages.h"
#include "cgi/messages.h"
#include "platform/diagnostics.h"
#include "platform/file_system.h"

namespace zelto {

std::int32_t CResponse::AppendBytes(const void* bytes, std::int32_t count) {
  std::int32_t allocated = Allocated();
  if (count <= 0) return allocated - used_;
  const std::int64_t needed = static_cast<std::int64_t>(used_) + count;
  if (needed > allocated) {
    // Growth counts from the used bytes, not from the old allocation: with 1024 used, one more
    // byte gives 1024 + 1024 = 2048. The 64-bit sum keeps the limit test below from overflowing.
    const std::int64_t grown = used_ + (static_cast<std::int64_t>(count) / 1024 + 1) * 1024;
    if (grown > std::numeric_limits<std::int32_t>::max()) {
      cut_ = true;
      return allocated - used_;
    }
    try {
      body_.resize(static_cast<std::size_t>(grown));
    } catch (const std::bad_alloc&) {
      cut_ = true;
      return allocated - used_;
    }
    allocated = static_cast<std::int32_t>(grown);
  }
  std::memcpy(body_.data() + used_, bytes, static_cast<std::size_t>(count));
  used_ += count;
  return allocated - used_;
}

std::int32_t CResponse::AppendText(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    cut_ = true;
    return Allocated() - used_;
  }
  return AppendBytes(text.data(), static_cast<std::int32_t>(text.size()));
}

std::int32_t CResponse::AppendMessage(int number) {
  const char* text = NumberedMessage(number);
  if (text == nullptr) return -1;
  return AppendText(text);
}

std::int32_t CResponse::ErrorPage(std::string_view text) {
  diag::NoteFailurePage(text);
  header_ = std::string(kHtmlHeader);
  AppendText(HtmlPageOpening("Zelto"));
  AppendText("<b>Zelto Server error</b>:<br>\n");
  AppendText(text);
  return AppendText(kHtmlPageClosing);
}

std::int32_t CResponse::ErrorPageMessage(int number) {
  // Looked up before ErrorPage runs, so an unknown number leaves the header as well as the body
  // alone.
  const char* text = NumberedMessage(number);
  if (text == nullptr) return -1;
  return ErrorPage(text);
}

std::int32_t CResponse::SendImage(const void* bytes, std::int32_t count,
                                  std::string_view typeWord) {
  header_ =
      "Content-type: image/" + std::string(typeWord) + "\nContent-length: " + std::to_string(count);
  return AppendBytes(bytes, count);
}

std::int32_t CResponse::SendImageFile(std::string_view path) {
  std::optional<std::string> bytes = fs::ReadFile(path);
  if (!bytes || bytes->empty()) return 0;
  if (bytes->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
    return 0;  // could not be held by the body
  }
  std::string_view data(*bytes);
  const char* type = "jpeg";
  // substr stops at the end of short data, so a one-byte file compares unequal and stays jpeg.
  if (data.substr(0, 4) == "GIF8") {
    type = "gif";
  } else if (data.substr(0, 2) == "BM") {
    type = "bmp";
  }
  return SendImage(data.data(), static_cast<std::int32_t>(data.size()), type);
}

}  // namespace zelto

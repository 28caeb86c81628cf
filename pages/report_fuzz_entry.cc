/*
 * Splits the fuzz bytes into a parameter line, a cookie line and a remainder, and drives one
 * ReportForm with them: project, key column and row are set before the remainder is rendered and
 * taken as a tag, and Run comes last.
 */
#include "pages/report_fuzz_entry.h"

#include <string>
#include <string_view>

#include "cgi/request_intake.h"
#include "pages/report_form.h"
#include "pages/report_navigation.h"

namespace zelto {
namespace {

// The text up to the next line feed, and the rest after it.
std::string_view TakeLine(std::string_view& input) {
  const std::size_t end = input.find('\n');
  std::string_view line = input.substr(0, end);
  // Without a line feed, end is npos and end + 1 would wrap to 0, handing the same text out again
  // as the next line.
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return line;
}

}  // namespace

int FuzzReportFormBytes(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  ParameterMap parameters;
  ParseParameters(TakeLine(input), parameters);
  const std::string_view cookie = TakeLine(input);
  auto value = [&parameters](const char* name) -> std::string {
    auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second.Take();
  };
  ReportForm form("ZeltoSrv.exe", "");
  form.SetRequestProject(value("PROJECT"));
  form.SetRequestKeyColumn(value("KEYCOLUMN"));
  form.SetRow("fuzz", value("KEY"), KeysListFromCookie(cookie));
  form.RenderText(input);
  form.ProcessTag(input);
  form.Run("fuzz", value("KEY"), cookie);
  return 0;
}

}  // namespace zelto

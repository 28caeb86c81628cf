/*
 * Turns raw bytes into one request and drives the template code twice: first through the
 * whole-page renderer, then through the tag dispatcher. The bytes before the first newline become
 * the request's parameters and the rest the template. Each pass builds its own request and
 * response, so nothing the first leaves in them reaches the second.
 */
#include "pages/template_fuzz_entry.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "cgi/server_request.h"
#include "pages/template_command.h"
#include "pages/template_page.h"

namespace zelto {

int FuzzTemplateBytes(const std::uint8_t* data, std::size_t size) {
  // The initializer of a static runs once per process, so only the first input sets the variable.
  static const bool configured = [] {
    // A configuration without keys: no project directory, so nothing is read from disk.
    ::setenv("ZELTO_CONFIG", "/dev/null", 1);
    return true;
  }();
  (void)configured;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t lineEnd = input.find('\n');
  // Without a newline the whole input is parameters and the template is empty.
  std::string_view parameters =
      lineEnd == std::string_view::npos ? input : input.substr(0, lineEnd);
  std::string_view text =
      lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
  {
    CServerRequest request;
    request.programName = "ZeltoSrv.exe";
    ParseParameters(parameters, request.parameters);
    CResponse response;
    RenderTemplateText(request, response, "fuzz", std::string(text));
  }
  {
    CServerRequest request;
    request.programName = "ZeltoSrv.exe";
    ParseParameters(parameters, request.parameters);
    CResponse response;
    TemplatePage page(request, response);
    page.debugMode = 2;
    page.text.Load(text);
    static_cast<void>(ProcessTag(page, text));  // any result: the fuzzer looks for crashes
  }
  return 0;
}

}  // namespace zelto

#include "tests/fuzz/fuzz_entries.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/administrator_settings.h"
#include "cgi/request_intake.h"
#include "cgi/server_config.h"
#include "cgi/server_entry.h"
#include "engine/request/restriction_template.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/server_commands.h"
#include "platform/ascii_text.h"
#include "platform/cgi_environment.h"
#include "platform/config_store.h"
#include "platform/file_system.h"
#include "publisher/publisher_entry.h"
#include "publisher/upload_decoder.h"
#include "text/form_value.h"

namespace zelto::fuzz {
namespace {

// The first `count` line-feed-separated texts of the input; the last takes the rest (line feeds
// included). Missing texts are empty.
std::vector<std::string> SplitTexts(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  // Stops one short of `count` so that the last text keeps its line feeds: with count 2, "a\nb\nc"
  // gives "a" and "b\nc". Short input is padded, so with count 4, "a\nb" gives "a", "b", "" and
  // "", and callers may index up to count - 1 unchecked.
  while (texts.size() + 1 < count) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      texts.emplace_back(rest);
      rest = std::string_view();
    } else {
      texts.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
  }
  texts.emplace_back(rest);
  return texts;
}

// The CGI variables of a request with these texts. ZELTO_CONFIG names no file: no project
// directory, so nothing is loaded or written and no database is reached.
cgienv::Variables RequestVariables(const std::vector<std::string>& texts) {
  // Needs four texts. CONTENT_LENGTH is computed from the body, so the declared length always
  // matches the bytes supplied, and an empty method line becomes POST.
  cgienv::Variables variables = {
      {"QUERY_STRING", texts[0]},
      {"HTTP_COOKIE", texts[1]},
      {"REQUEST_METHOD", texts[2].empty() ? std::string("POST") : texts[2]},
      {"CONTENT_LENGTH", std::to_string(texts[3].size())},
      {"ZELTO_CONFIG", "/nonexistent/zelto-fuzz.conf"},
      {"SCRIPT_NAME", "/cgi-bin/ZeltoSrv.exe"},
  };
  return variables;
}

}  // namespace

int ServerRequest(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts = SplitTexts(data, size, 4);
  cgienv::ScopedEnvironment environment(RequestVariables(texts));
  cgienv::StringSource body(texts[3]);
  RunServerRequest(body, ServerCommands());
  return 0;
}

int PublisherRequest(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts = SplitTexts(data, size, 4);
  cgienv::ScopedEnvironment environment(RequestVariables(texts));
  {
    // Intake and parsing run here for whatever command the input names, including those kept from
    // the whole entry below. Parameters are parsed only when the intake reports a complete read.
    cgienv::StringSource body(texts[3]);
    CgiRequest request;
    if (ReadCgiRequest(request, body, BodyForm::kCrLf, 1 << 20) == kIntakeRead) {
      RawParameterMap map;
      ParseParameters(request.parameters, map);
    }
  }
  // The whole entry only for the commands that read: publishing, listing and data-source commands
  // would touch the working directory or the ODBC files.
  const std::string command = texts[0].substr(0, texts[0].find_first_of("&\n"));
  for (std::string_view reading : {"Location", "Version", "About"}) {
    if (EqualsIgnoreCase(command, reading)) {
      // A fresh source, because the intake above may already have consumed the first one.
      cgienv::StringSource body(texts[3]);
      RunPublisherRequest(body);
    }
  }
  return 0;
}

int ConfigurationText(const std::uint8_t* data, std::size_t size) {
  const config::ConfigStore store =
      config::ConfigStore::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
  ReadAdministratorSettings(store);
  for (std::string_view address : {"127.0.0.1", "192.0.2.7"}) {
    if (std::optional<config::ConfigKey> key = OpenServerKey(store, address)) {
      for (std::string_view name : {"ZLT", "ZeltoIcons", "WebRootDir", "GRAPHICS", "ZELTOGRAPHICS",
                                    "ServerProjectRootDir"}) {
        key->ReadText(name);
        key->ReadInteger(name);
      }
    }
  }
  if (std::optional<config::ConfigKey> key = store.OpenKey("Installation")) {
    key->ReadText("Zelto Graphics Directory");
  }
  return 0;
}

// The first line is the template; the rest, line feeds included, is the parameter string.
int RestrictionTemplate(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts = SplitTexts(data, size, 2);
  ParameterMap parameters;
  ParseParameters(texts[1], parameters);
  ResolveRestrictionTemplate(texts[0], parameters);

  CR7zeltoDoc project;
  for (const char* name : {"Rank", "ID", "Order Date", "Make"}) {
    auto column = std::make_shared<CZeltoColumn>();
    column->name = name;
    project.grid.columns.push_back(column);
  }
  // An absent parameter becomes an empty string, so KeyRestriction also runs without a key column
  // or key.
  auto value = [&parameters](const char* name) {
    auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second.Peek();
  };
  // The quoting callback turns "Order Date" into "[Order Date]".
  KeyRestriction(
      project, [](std::string_view name) { return "[" + std::string(name) + "]"; },
      value("KEYCOLUMN"), value("KEY"));
  return 0;
}

int UploadText(const std::uint8_t* data, std::size_t size) {
  // One scratch folder per process, on a memory file system when there is one.
  static const std::string folder = [] {
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                          std::string("/zelto-fuzz-upload-XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    return made == nullptr ? std::string() : std::string(made);
  }();
  if (folder.empty()) return 0;
  const std::string path = folder + "/upload.zlt";
  if (!fs::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(data), size))) {
    return 0;
  }
  static_cast<void>(DecodeUploadFile(path));  // any result: the fuzzer looks for crashes
  ::unlink(path.c_str());
  return 0;
}

}  // namespace zelto::fuzz

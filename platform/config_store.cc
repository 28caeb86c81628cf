#include "platform/config_store.h"

#include <ini.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "platform/ascii_text.h"
#include "platform/cgi_environment.h"
#include "platform/file_system.h"

namespace zelto::config {

struct ConfigKeyAccess {
  static void Store(ConfigKey& key, std::string name, std::string value) {
    key.values_[std::move(name)] = std::move(value);
  }
};

namespace {

// inih keeps section names in a fixed buffer of this many bytes (terminator included) and cuts
// longer ones; a section whose name does not fit is ignored as a whole instead.
constexpr std::size_t kIniSectionBuffer = 50;

std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Feeds the text to inih line by line. Every line fits the parser's line buffer (the buffer is
// sized from the longest line before parsing), so no value is ever cut short.
struct ParseState {
  std::string_view text;
  std::size_t position = 0;
  bool sectionTooLong = false;  // the latest section header does not fit inih's buffer
  std::map<std::string, ConfigKey>* keys = nullptr;
};

char* ReadLine(char* buffer, int size, void* stream) {
  auto* state = static_cast<ParseState*>(stream);
  if (state->position >= state->text.size() || size <= 1) return nullptr;
  std::string_view rest = state->text.substr(state->position);
  std::size_t end = rest.find('\n');
  std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
  length = std::min(length, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, rest.data(), length);
  buffer[length] = '\0';
  state->position += length;

  std::string_view line = Trim(rest.substr(0, length));
  if (!line.empty() && line.front() == '[') {
    std::size_t close = line.find(']');
    if (close != std::string_view::npos) state->sectionTooLong = close - 1 >= kIniSectionBuffer;
  }
  return buffer;
}

int HandleValue(void* user, const char* section, const char* name, const char* value) {
  auto* state = static_cast<ParseState*>(user);
  if (state->sectionTooLong || name == nullptr || value == nullptr) return 1;
  ConfigKey& key = (*state->keys)[ToLowerAscii(Trim(section))];
  ConfigKeyAccess::Store(key, ToLowerAscii(Trim(name)), value);
  return 1;
}

}  // namespace

std::optional<std::string> ConfigKey::ReadText(std::string_view valueName) const {
  auto it = values_.find(ToLowerAscii(Trim(valueName)));
  if (it == values_.end() || it->second.size() >= kTextBufferSize) return std::nullopt;
  return it->second;
}

std::vector<std::string> ConfigKey::ValueNames() const {
  std::vector<std::string> names;
  for (const auto& [name, value] : values_) names.push_back(name);
  return names;
}

std::optional<std::int32_t> ConfigKey::ReadInteger(std::string_view valueName) const {
  auto it = values_.find(ToLowerAscii(Trim(valueName)));
  if (it == values_.end()) return std::nullopt;
  std::string_view text = it->second;
  // from_chars takes a '-' but not a '+'; only one sign is allowed.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

ConfigStore ConfigStore::Open() {
  std::optional<std::string> path = cgienv::GetEnvironment("ZELTO_CONFIG");
  return FromFile(path ? std::string_view(*path) : kDefaultConfigPath);
}

ConfigStore ConfigStore::FromFile(std::string_view path) {
  if (path.empty()) return ConfigStore();
  std::optional<std::string> text = fs::ReadFile(path);
  if (!text) return ConfigStore();
  return FromText(*text);
}

ConfigStore ConfigStore::FromText(std::string_view text) {
  ConfigStore store;
  // Section headers create keys even when no value follows them.
  std::size_t longest = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    longest = std::max(longest, next - start);
    std::string_view line = Trim(text.substr(start, next - start));
    if (line.size() >= 2 && line.front() == '[') {
      std::size_t close = line.find(']');
      if (close != std::string_view::npos && close - 1 < kIniSectionBuffer) {
        store.keys_.try_emplace(ToLowerAscii(Trim(line.substr(1, close - 1))));
      }
    }
    start = next;
  }

  ParseState state;
  state.text = text;
  state.keys = &store.keys_;

  // The parser's switches are process-wide; set them for this parse and put them back after.
  const bool savedStack = ini_use_stack, savedMultiline = ini_allow_multiline,
             savedInline = ini_allow_inline_comments, savedRealloc = ini_allow_realloc;
  const int savedMax = ini_max_line, savedInitial = ini_initial_alloc;
  ini_use_stack = false;  // the line buffer is on the heap, sized below
  ini_allow_realloc = false;
  ini_allow_multiline = false;                 // an indented `name = value` is a value of its own
  ini_allow_inline_comments = false;           // `;` inside a value is part of the value
  const std::size_t bufferSize = longest + 3;  // room for CR, LF and the terminator
  const int limit = bufferSize > static_cast<std::size_t>(std::numeric_limits<int>::max())
                        ? std::numeric_limits<int>::max()
                        : static_cast<int>(bufferSize);
  ini_max_line = std::max(limit, 200);
  ini_initial_alloc = ini_max_line;
  ini_parse_stream(&ReadLine, &state, &HandleValue, &state);
  ini_use_stack = savedStack;
  ini_allow_multiline = savedMultiline;
  ini_allow_inline_comments = savedInline;
  ini_allow_realloc = savedRealloc;
  ini_max_line = savedMax;
  ini_initial_alloc = savedInitial;
  return store;
}

std::optional<ConfigKey> ConfigStore::OpenKey(std::string_view pathBelowRoot) const {
  auto it = keys_.find(ToLowerAscii(Trim(pathBelowRoot)));
  if (it == keys_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zelto::config

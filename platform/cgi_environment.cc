/*
 * Reads environment variables and input bytes, and writes output and error lines, for the rest of
 * the program. Two process-wide pointers name the innermost live scope for variables and for the
 * log; each scope saves the pointer it replaces and puts it back when destroyed. Scopes must
 * therefore end in the reverse order of their creation, or a pointer could be left at a destroyed
 * scope.
 */
#include "platform/cgi_environment.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/environment.h"

namespace zelto::cgienv {
namespace {

const ScopedEnvironment* g_installed = nullptr;
const ScopedErrorLog* g_errorLog = nullptr;

}  // namespace

ScopedEnvironment::ScopedEnvironment(Variables variables)
    : variables_(std::move(variables)), outer_(g_installed) {
  g_installed = this;
}

ScopedEnvironment::~ScopedEnvironment() { g_installed = outer_; }

std::optional<std::string> GetEnvironment(std::string_view name) {
  std::string key(name);
  // An installed table hides the process environment completely: a name missing from it is unset,
  // not looked up further.
  if (g_installed != nullptr) {
    auto it = g_installed->variables_.find(key);
    if (it == g_installed->variables_.end()) return std::nullopt;
    return it->second;
  }
  return env::Current().Variable(key);
}

std::vector<std::string> EnvironmentStrings() {
  std::vector<std::string> strings;
  if (g_installed != nullptr) {
    for (const auto& [name, value] : g_installed->variables_) strings.push_back(name + "=" + value);
    return strings;
  }
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    strings.emplace_back(*entry);
  }
  return strings;
}

std::size_t StandardInput::Read(char* buffer, std::size_t limit) {
  if (limit == 0) return 0;
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, limit);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal can interrupt the read before a byte arrives; returning 0 then would look like end
    // of input.
    if (errno != EINTR) return 0;
  }
}

std::size_t StringSource::Read(char* buffer, std::size_t limit) {
  std::size_t count = std::min(limit, bytes_.size() - position_);
  // With 5 bytes, a chunk of 2 and a limit of 10, successive calls return 2, 2, 1 and then 0.
  if (chunk_ != 0) count = std::min(count, chunk_);
  if (count != 0) std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

bool WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

void WriteErrorLog(std::string_view line) {
  std::string text(line);
  for (char& c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would become
    // '?' too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  // Added after the replacement loop, which would have turned it into '?'.
  text += '\n';
  if (g_errorLog != nullptr) {
    g_errorLog->sink_(g_errorLog->context_, text);
    return;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t wrote = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

ScopedErrorLog::ScopedErrorLog(Sink sink, void* context)
    : sink_(sink), context_(context), outer_(g_errorLog) {
  g_errorLog = this;
}

ScopedErrorLog::~ScopedErrorLog() { g_errorLog = outer_; }

}  // namespace zelto::cgienv

#include "cgi/server_config.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/cgi_environment.h"

namespace zelto {
namespace {

constexpr char kLocalAddress[] = "127.0.0.1";

std::optional<std::string> ForwardLookup(const std::string& name) {
  if (name.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> address;
  for (addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) address = text;
    break;
  }
  ::freeaddrinfo(result);
  return address;
}

bool ReverseLookup(const std::string& address) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &in.sin_addr) != 1) return false;
  char host[NI_MAXHOST];
  return ::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host,
                       nullptr, 0, NI_NAMEREQD) == 0;
}

bool IsDottedAddress(const std::string& text) {
  in_addr address{};
  return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string ValueOr(std::string_view name, const char* fallback) {
  std::optional<config::ConfigKey> key = OpenServerKey();
  if (!key) return fallback;
  return key->ReadText(name).value_or(fallback);
}

}  // namespace

HostResolver SystemResolver() { return HostResolver{&ForwardLookup, &ReverseLookup}; }

std::string ServerAddress(const HostResolver& resolver) {
  std::string software = cgienv::GetEnvironment("SERVER_SOFTWARE").value_or("");
  std::string name = cgienv::GetEnvironment("SERVER_NAME").value_or("");
  if (software.find("R7-ZLT-HTTPS") != std::string::npos) return kLocalAddress;
  // The name must be a C string for the resolver; a name with a NUL byte cannot resolve.
  if (name.find('\0') != std::string::npos) return kLocalAddress;
  if (std::optional<std::string> address = resolver.forward(name)) return *address;
  if (IsDottedAddress(name) && resolver.reverse(name)) return name;
  return kLocalAddress;
}

std::string ServerAddress() { return ServerAddress(SystemResolver()); }

std::optional<config::ConfigKey> OpenServerKey(const config::ConfigStore& store,
                                               std::string_view address) {
  if (std::optional<config::ConfigKey> key =
          store.OpenKey("Directories\\" + std::string(address))) {
    return key;
  }
  std::int32_t useLocalhost = 1;
  if (std::optional<config::ConfigKey> admin = store.OpenKey("Administrator")) {
    useLocalhost = admin->ReadInteger("Use Localhost").value_or(1);
  }
  if (useLocalhost == 0) return std::nullopt;
  return store.OpenKey(std::string("Directories\\") + kLocalAddress);
}

std::optional<config::ConfigKey> OpenServerKey() {
  return OpenServerKey(config::ConfigStore::Open(), ServerAddress());
}

std::string ProjectDirectory() { return ValueOr("ZLT", ""); }

std::string IconsWebPath() { return ValueOr("ZeltoIcons", "/"); }

std::optional<std::string> ZeltoGraphicsDirectory() {
  std::optional<config::ConfigKey> key = config::ConfigStore::Open().OpenKey("Installation");
  if (!key) return std::nullopt;
  return key->ReadText("Zelto Graphics Directory");
}

ServerDirectories ReadServerDirectories() {
  ServerDirectories directories;
  std::optional<config::ConfigKey> key = OpenServerKey();
  if (!key) return directories;
  auto read = [&key](std::string_view name, std::string& into) {
    if (std::optional<std::string> value = key->ReadText(name)) into = std::move(*value);
  };
  read("ZLT", directories.zlt);
  read("ZeltoICONS", directories.zeltoIcons);
  read("WebRootDir", directories.webRootDir);
  read("ZELTOGRAPHICS", directories.zeltoGraphics);
  read("GRAPHICS", directories.graphics);
  read("ServerProjectRootDir", directories.serverProjectRootDir);
  return directories;
}

}  // namespace zelto

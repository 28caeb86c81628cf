#include "cgi/server_config.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/cgi_environment.h"
#include "platform/environment.h"

namespace zelto {
namespace {

constexpr char kLocalAddress[] = "127.0.0.1";

bool IsDottedAddress(const std::string& text) {
  in_addr address{};
  return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

}  // namespace

HostResolver SystemResolver() {
  // env::Current() is asked at each lookup, not once when the resolver is built.
  return HostResolver{
      [](const std::string& name) { return env::Current().HostAddress(name); },
      [](const std::string& address) { return env::Current().AddressHasName(address); }};
}

std::string ServerAddress(const HostResolver& resolver) {
  std::string software = cgienv::GetEnvironment("SERVER_SOFTWARE").value_or("");
  std::string name = cgienv::GetEnvironment("SERVER_NAME").value_or("");
  if (software.find("R7-ZLT-HTTPS") != std::string::npos) return kLocalAddress;
  // The name must be a C string for the resolver; a name with a NUL byte cannot resolve.
  if (name.find('\0') != std::string::npos) return kLocalAddress;
  if (std::optional<std::string> address = resolver.forward(name)) return *address;
  // Reached only when the forward lookup found nothing. The address form is tested first, so the
  // reverse lookup is never asked about a host name.
  if (IsDottedAddress(name) && resolver.reverse(name)) return name;
  return kLocalAddress;
}

std::string ServerAddress() { return ServerAddress(SystemResolver()); }

std::optional<config::ConfigKey> OpenServerKey(const config::ConfigStore& store,
                                               std::string_view address) {
  // A server's own key wins as a whole: a value it lacks is not looked up in the local key.
  if (std::optional<config::ConfigKey> key =
          store.OpenKey("Directories\\" + std::string(address))) {
    return key;
  }
  // Stays 1 when the Administrator key or its value is missing, so only an explicit 0 stops the
  // fallback.
  std::int32_t useLocalhost = 1;
  if (std::optional<config::ConfigKey> admin = store.OpenKey("Administrator")) {
    useLocalhost = admin->ReadInteger("Use Localhost").value_or(1);
  }
  if (useLocalhost == 0) return std::nullopt;
  return store.OpenKey(std::string("Directories\\") + kLocalAddress);
}

ServerSettings ReadServerSettings(const config::ConfigStore& store, const HostResolver& resolver) {
  ServerSettings settings;
  settings.administrator = ReadAdministratorSettings(store);
  if (std::optional<config::ConfigKey> key = OpenServerKey(store, ServerAddress(resolver))) {
    auto read = [&key](std::string_view name, std::string& into) {
      if (std::optional<std::string> value = key->ReadText(name)) into = std::move(*value);
    };
    ServerDirectories& directories = settings.directories;
    read("ZLT", directories.zlt);
    read("ZeltoICONS", directories.zeltoIcons);
    read("WebRootDir", directories.webRootDir);
    read("ZELTOGRAPHICS", directories.zeltoGraphics);
    read("GRAPHICS", directories.graphics);
    read("ServerProjectRootDir", directories.serverProjectRootDir);
    read("ZLT", settings.projectDirectory);
    read("ZeltoIcons", settings.iconsWebPath);
  }
  if (std::optional<config::ConfigKey> installation = store.OpenKey("Installation")) {
    settings.graphicsDirectory = installation->ReadText("Zelto Graphics Directory");
  }
  if (std::optional<config::ConfigKey> admin = store.OpenKey("Administrator")) {
    settings.certifiedPreselection = admin->ReadInteger("Certified Preselection").value_or(1) != 0;
  }
  return settings;
}

ServerSettings ReadServerSettings(const config::ConfigStore& store) {
  return ReadServerSettings(store, SystemResolver());
}

ServerSettings ReadServerSettings(const HostResolver& resolver) {
  return ReadServerSettings(config::ConfigStore::Open(), resolver);
}

ServerSettings ReadServerSettings() { return ReadServerSettings(SystemResolver()); }

}  // namespace zelto

// Where the two programs find their directories: the per-server key of the configuration store,
// named after the address of the web server that started the program, with the key of 127.0.0.1
// as fallback unless the Administrator key's "Use Localhost" is 0. The program entry reads all of
// it once into a ServerSettings value (one reading of the file, one resolution of the server
// name) that the handlers are given; nothing fails visibly, a missing key or value gives the
// default.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cgi/administrator_settings.h"
#include "platform/config_store.h"

namespace zelto {

// Host name resolution as ServerAddress uses it.
struct HostResolver {
  // The first IPv4 address of a host name in dotted-decimal form, or nothing.
  std::function<std::optional<std::string>(const std::string&)> forward;
  // True if a reverse lookup of a dotted-decimal IPv4 address finds a name.
  std::function<bool(const std::string&)> reverse;
};

// The resolver of the environment seam (env::Current(): getaddrinfo for IPv4, getnameinfo with a
// required name).
HostResolver SystemResolver();

// The address that names the per-server key: "127.0.0.1" when SERVER_SOFTWARE contains
// "R7-ZLT-HTTPS"; else the first IPv4 address of SERVER_NAME; else SERVER_NAME itself when it is
// a dotted-decimal address with a reverse name; else "127.0.0.1".
std::string ServerAddress(const HostResolver& resolver);
std::string ServerAddress();

// The per-server key "Directories\<address>"; when the store has no such key, the key of
// 127.0.0.1 unless "Use Localhost" in the Administrator key is 0 (a missing value counts as 1).
std::optional<config::ConfigKey> OpenServerKey(const config::ConfigStore& store,
                                               std::string_view address);

// The six per-server values that the publisher reads, each empty when absent.
struct ServerDirectories {
  std::string zlt;                   // "ZLT"
  std::string zeltoIcons;            // "ZeltoICONS"
  std::string webRootDir;            // "WebRootDir"
  std::string zeltoGraphics;         // "ZELTOGRAPHICS"
  std::string graphics;              // "GRAPHICS"
  std::string serverProjectRootDir;  // "ServerProjectRootDir"
};

// What the programs take from the configuration, resolved once.
struct ServerSettings {
  ServerDirectories directories;  // publisher: the per-server values
  // Search server: "ZLT", or "" when none is configured. An empty project directory holds
  // nothing: no project, template, report form or picture is found in it.
  std::string projectDirectory;
  std::string iconsWebPath = "/";                // search server: "ZeltoIcons" (rank icons), or "/"
  std::optional<std::string> graphicsDirectory;  // "Zelto Graphics Directory" of Installation
  // Search server: whether a narrowed search of a large table is certified, so that it answers the
  // full scan's rows ("Certified Preselection" of Administrator; 0 turns it off, missing is 1).
  bool certifiedPreselection = true;
  AdministratorSettings administrator;  // limits and switches of the Administrator key
};

// The settings of an opened configuration store, with the server address resolved once.
ServerSettings ReadServerSettings(const config::ConfigStore& store, const HostResolver& resolver);
// As above, for the host's resolver.
ServerSettings ReadServerSettings(const config::ConfigStore& store);
// Opens the configuration store once and resolves the server address once.
ServerSettings ReadServerSettings(const HostResolver& resolver);
ServerSettings ReadServerSettings();

}  // namespace zelto

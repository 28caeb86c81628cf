// Where the two programs find their directories: the per-server key of the configuration store,
// named after the address of the web server that started the program, with the key of 127.0.0.1
// as fallback unless the Administrator key's "Use Localhost" is 0. Every function here opens the
// store afresh (environment and file are read on every call); nothing fails visibly, a missing
// key or value gives the default.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/config_store.h"

namespace zelto {

// Host name resolution as ServerAddress uses it.
struct HostResolver {
  // The first IPv4 address of a host name in dotted-decimal form, or nothing.
  std::function<std::optional<std::string>(const std::string&)> forward;
  // True if a reverse lookup of a dotted-decimal IPv4 address finds a name.
  std::function<bool(const std::string&)> reverse;
};

// The system resolver (getaddrinfo for IPv4, getnameinfo with a required name).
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
std::optional<config::ConfigKey> OpenServerKey();

// Search server: the "ZLT" value (the project directory), or "" when none is configured. An empty
// project directory holds nothing: no project, template, report form or picture is found in it.
std::string ProjectDirectory();
// Search server: the "ZeltoIcons" value (web path of the rank icons), or "/".
std::string IconsWebPath();
// Search server: "Zelto Graphics Directory" of the Installation key, or nothing.
std::optional<std::string> ZeltoGraphicsDirectory();

// The six per-server values that the publisher reads, each empty when absent.
struct ServerDirectories {
  std::string zlt;                   // "ZLT"
  std::string zeltoIcons;            // "ZeltoICONS"
  std::string webRootDir;            // "WebRootDir"
  std::string zeltoGraphics;         // "ZELTOGRAPHICS"
  std::string graphics;              // "GRAPHICS"
  std::string serverProjectRootDir;  // "ServerProjectRootDir"
};
ServerDirectories ReadServerDirectories();

}  // namespace zelto

// Whether a descriptor is a socket that listens for connections. A FastCGI web server, spawn-fcgi,
// Apache's mod_fcgid and systemd socket activation all start a FastCGI program with its standard
// input being such a socket; under CGI standard input is a pipe, a file or nothing.
#pragma once

namespace zelto::platform {

// True when `fd` is a socket in the listening state (SO_ACCEPTCONN); false for anything else,
// a closed descriptor included.
bool IsListeningSocket(int fd);

}  // namespace zelto::platform

// The FastCGI form of the programs. Started with a listening socket as standard input (by a web
// server's FastCGI module, spawn-fcgi, Apache's mod_fcgid or systemd socket activation, which may
// also pass it as descriptor 3), a program
// answers request after request in one process instead of one process per request. Each request
// gets what a CGI process would have: its own environment (the request's variables), its own body
// and its own answer, built by the same request function that serves CGI; nothing of one request
// reaches the next except what the program deliberately keeps (KeptState).
//
// The process starts afresh after the administrator's "Requests Per Process": it releases what it
// keeps and executes itself again on the same socket, so that its memory is that of a new process
// while the web server sees no gap. SIGTERM or SIGINT end it after the request in hand.
#pragma once

#include <functional>

#include "cgi/administrator_settings.h"
#include "cgi/program_output.h"
#include "platform/cgi_environment.h"

namespace zelto {

// One request's answer, from the request environment in force (cgienv::GetEnvironment) and the
// body in `input`. Never throws.
using RequestFunction = std::function<ProgramOutput(cgienv::ByteSource& input)>;

// What a program keeps from one request to the next, and the care it needs. The responder calls
// these between requests only, never while one is being answered.
class KeptState {
 public:
  virtual ~KeptState() = default;
  // After every answer, with the administrator's settings as that request read them.
  virtual void RequestDone(const AdministratorSettings& settings) = 0;
  // Seconds without a request after which Tidy is due; 0 when nothing needs tidying.
  virtual int SecondsUntilTidy() = 0;
  // Called when that time has passed without a request.
  virtual void Tidy() = 0;
  // Before the process ends or starts afresh: everything kept is given up.
  virtual void Release() = 0;
};

// Keeps nothing (the publisher).
class NothingKept : public KeptState {
 public:
  void RequestDone(const AdministratorSettings&) override {}
  int SecondsUntilTidy() override { return 0; }
  void Tidy() override {}
  void Release() override {}
};

// The table a request's environment answers from: the request's variables ("NAME=value" texts,
// the list ending in a null pointer), and for each of the process-wide settings ZELTO_CONFIG,
// ODBCSYSINI, ODBCINI and TZ that the request does not carry, the process's own value when set
// (a web server passes its CGI programs these; a FastCGI process usually has them from whoever
// started it). A text without '=' is ignored.
cgienv::Variables RequestVariables(const char* const* requestVariables);

// True when standard input is a listening socket: the program is to serve FastCGI. A socket that
// systemd passes as descriptor 3 (LISTEN_PID naming this process, LISTEN_FDS 1) becomes standard
// input first, and those variables are removed.
bool StartedForFastCgi();

// Serves FastCGI requests on the listening socket of standard input with `answer`, until SIGTERM
// or SIGINT (after the request in hand) or a failure of the socket; `argv` is the program's own,
// used to start afresh. Returns the process exit code.
int ServeFastCgi(char** argv, const RequestFunction& answer, KeptState& kept);

}  // namespace zelto

// What the search server keeps between the requests of a FastCGI process: its database
// connections (engine/kept_connections.h), closed once idle for the administrator's "Connection
// Idle Time" (0 keeps none beyond its request) and when the process ends or starts afresh.
#pragma once

#include "cgi/fastcgi_responder.h"

namespace zelto {

class KeptSessions : public KeptState {
 public:
  // Turns keeping connections on for the rest of the process.
  KeptSessions();

  void RequestDone(const AdministratorSettings& settings) override;
  int SecondsUntilTidy() override;
  void Tidy() override;
  void Release() override;

 private:
  int idleSeconds_ = AdministratorSettings().connectionIdleSeconds;
};

}  // namespace zelto

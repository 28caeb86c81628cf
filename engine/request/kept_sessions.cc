/*
 * Hands the FastCGI keep-alive hooks on to the shared connection store, where the idle limit taken
 * from the latest finished request also governs later tidying.
 */
#include "engine/request/kept_sessions.h"

#include "engine/kept_connections.h"

namespace zelto {

KeptSessions::KeptSessions() { kept::KeepConnections(); }

void KeptSessions::RequestDone(const AdministratorSettings& settings) {
  idleSeconds_ = settings.connectionIdleSeconds;
  kept::CloseIdle(idleSeconds_);
}

int KeptSessions::SecondsUntilTidy() { return kept::SecondsUntilIdle(idleSeconds_); }

void KeptSessions::Tidy() { kept::CloseIdle(idleSeconds_); }

void KeptSessions::Release() { kept::CloseAll(); }

}  // namespace zelto

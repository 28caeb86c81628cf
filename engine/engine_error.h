// The engine's own error codes, kept by the search engine and shown as "Engine Error" next to the
// driver's native error code. The numbers are part of the messages users see; never renumber them.
#pragma once

namespace zelto {

enum class EngineError : int {
  kNone = 0,              // no error
  kStatementSetup = 1,    // allocating or setting up a statement on the connection failed
  kExecute = 2,           // executing a statement failed
  kResult = 3,            // describing, binding or fetching the result failed
  kNotConnected = 4,      // the engine is not connected
  kConnect = 6,           // allocating the connection or connecting failed
  kAlreadyConnected = 10  // connect was called while already connected
};

// The number written into messages.
constexpr int EngineErrorNumber(EngineError error) { return static_cast<int>(error); }

}  // namespace zelto

/*
 * Sends a finished response to standard output and turns the exception being handled into text.
 */
#include "cgi/program_output.h"

#include <exception>

#include "platform/cgi_environment.h"

namespace zelto {

bool WriteProgramOutput(const ProgramOutput& output) {
  bool ok = cgienv::WriteStandardOutput(output.headerBlock);
  // The write stands before ok so that the body is still tried after a failed header write.
  return cgienv::WriteStandardOutput(output.body) && ok;
}

std::string FailureText() {
  try {
    // Rethrows the current exception to sort it by type; with none being handled, this would call
    // std::terminate.
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace zelto

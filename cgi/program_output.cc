#include "cgi/program_output.h"

#include "platform/cgi_environment.h"

namespace zelto {

bool WriteProgramOutput(const ProgramOutput& output) {
  bool ok = cgienv::WriteStandardOutput(output.headerBlock);
  return cgienv::WriteStandardOutput(output.body) && ok;
}

}  // namespace zelto

// What a CGI program sends back when its request is done: the header block, then the body,
// written to standard output with two raw writes.
#pragma once

#include <string>

namespace zelto {

struct ProgramOutput {
  std::string headerBlock;  // the header lines and the closing blank line
  std::string body;         // the body bytes, exactly as many as the response holds
};

// Writes the header block, then the body, with raw writes. False if the output failed.
bool WriteProgramOutput(const ProgramOutput& output);

// Inside a catch block, for the error log: the what() of the exception being handled, or
// "unknown failure".
std::string FailureText();

}  // namespace zelto

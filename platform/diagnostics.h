// The site owner's account of a failed request: the programs write one line to standard error (the
// web server's error log) for every request whose answer is a failure page, with the command, the
// project, what the page said and the last database failure of the request (its SQL state, the
// driver's message and the statement). Passwords never reach the line: the database layer names
// every password it uses, and the line shows "****" wherever one would appear.
//
// The record is kept for the one request the process is answering; BeginRequest starts it afresh.
#pragma once

#include <string>
#include <string_view>

namespace zelto::diag {

// Forgets everything noted: a new request begins.
void BeginRequest();

// The most recent failed database call: its SQL state, the driver's message and the statement it
// ran ("" when the call ran none, e.g. a connect).
void NoteDatabaseFailure(std::string_view sqlState, std::string_view driverMessage,
                         std::string_view statement);

// A text that the line must never show (a password); empty texts are ignored.
void NoteSecret(std::string_view secret);

// The answer is a failure page saying `message` (the first one noted is kept).
void NoteFailurePage(std::string_view message);

// Whether a failure page, or a failed database call, was noted since BeginRequest.
bool FailureNoted();
bool DatabaseFailureNoted();

// The line for the error log, without the line end:
//   PROGRAM: command="Table" project="Cars/Cars" page="Bad result set." sqlstate="42S22"
//   driver="no such column: Pirce" statement="SELECT ..."
// The database members are left out when no database call failed. Quotes and backslashes inside a
// value are escaped with a backslash; a value is cut after 2,000 bytes.
std::string FailureLine(std::string_view program, std::string_view command,
                        std::string_view project);

}  // namespace zelto::diag

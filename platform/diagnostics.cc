/*
 * Collects what went wrong during one request in a single process-wide record and turns it into
 * one log line. BeginRequest has to run before each request, as the record otherwise keeps the
 * previous one's failures and secrets. Masking happens only when FailureLine builds the line, so a
 * secret may be noted after the failure text that contains it.
 */
#include "platform/diagnostics.h"

#include <optional>
#include <vector>

namespace zelto::diag {
namespace {

constexpr std::size_t kValueLimit = 2000;

struct DatabaseFailure {
  std::string sqlState;
  std::string driverMessage;
  std::string statement;
};

struct RequestRecord {
  std::optional<std::string> failurePage;
  std::optional<DatabaseFailure> database;
  std::vector<std::string> secrets;
};

RequestRecord& Record() {
  static RequestRecord record;
  return record;
}

std::string WithoutSecrets(std::string text) {
  for (const std::string& secret : Record().secrets) {
    // The search resumes after the four asterisks just written; a secret such as "*" would
    // otherwise match its own mask forever.
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 4)) {
      text.replace(at, secret.size(), "****");
    }
  }
  return text;
}

void AppendMember(std::string& line, std::string_view name, std::string_view value) {
  line += ' ';
  line += name;
  line += "=\"";
  // Masking comes before escaping, because a secret holding a quote or backslash would no longer
  // match once backslashes were added.
  const std::string clean = WithoutSecrets(std::string(value.substr(0, kValueLimit)));
  for (char c : clean) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  // Tests the length as passed in: 2000 bytes appear without dots, 2001 are cut and get them.
  if (value.size() > kValueLimit) line += "...";
  line += '"';
}

}  // namespace

void BeginRequest() { Record() = RequestRecord(); }

void NoteDatabaseFailure(std::string_view sqlState, std::string_view driverMessage,
                         std::string_view statement) {
  Record().database =
      DatabaseFailure{std::string(sqlState), std::string(driverMessage), std::string(statement)};
}

void NoteSecret(std::string_view secret) {
  // An empty text is found at every position, so masking it would never finish.
  if (secret.empty()) return;
  for (const std::string& known : Record().secrets) {
    if (known == secret) return;
  }
  Record().secrets.emplace_back(secret);
}

void NoteFailurePage(std::string_view message) {
  if (!Record().failurePage) Record().failurePage = std::string(message);
}

bool FailureNoted() { return Record().failurePage.has_value(); }

bool DatabaseFailureNoted() { return Record().database.has_value(); }

std::string FailureLine(std::string_view program, std::string_view command,
                        std::string_view project) {
  const RequestRecord& record = Record();
  std::string line(program);
  line += ':';
  AppendMember(line, "command", command);
  AppendMember(line, "project", project);
  AppendMember(line, "page", record.failurePage.value_or(""));
  if (record.database) {
    AppendMember(line, "sqlstate", record.database->sqlState);
    AppendMember(line, "driver", record.database->driverMessage);
    AppendMember(line, "statement", record.database->statement);
  }
  return line;
}

}  // namespace zelto::diag

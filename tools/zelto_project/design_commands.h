// The zelto-project commands that design a project from its data source:
//
//   zelto-project init --dsn DSN [--user U] [--password P] --table T [-o project.json]
//                      [--range-buckets N] [--text-buckets N] [--progress] [--complete]
//       writes the JSON project description of table T (standard output without -o), in short
//       form (tools/project_json_short.h) unless --complete;
//   zelto-project scan FILE [-o OUT] [--user U] [--password P] [--range-buckets N] [--text-buckets
//   N]
//       re-reads the column types, ranges, histograms and row count of a project (JSON or .zlt)
//       from its data source, keeping every other choice; writes FILE again unless -o is given;
//   zelto-project apply PROJECT.json DESIGN.json [-o OUT]
//       merges a designer's choices (design_merge.h) into a project description;
//   zelto-project check PROJECT [--user U] [--password P] [--no-database]
//       prints the errors and warnings of design_check.h for a project (JSON or .zlt), and those
//       of database_check.h from its data source unless --no-database.
//
// apply refuses, and build refuses, a project whose enumerated fields hold words outside the
// model's name tables (design_check.h); build warns of files missing beside the built project.
//
// Histograms whose counts had to be split or capped to 16 bits, or whose values were cut, carry a
// "note" member in the JSON. Outputs are written whole or not at all.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zelto {

// Each takes the arguments with the command word first. Exit codes as the other commands: 0 done,
// 1 the data source, table, file or JSON could not be used (the message says what), 2 wrong usage.
int RunInitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunScanCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunApplyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// check: exit 0 also with warnings, 1 when the project has an error or does not read.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zelto

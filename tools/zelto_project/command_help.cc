/*
 * Builds the help, usage and version texts of the tool from one constant table of commands. An
 * entry holds its usage and description without outer margins; Indented and UsageLines lay them
 * out when a text is asked for. WriteHelp walks the whole table, while WriteCommandHelp and
 * CommandUsage look an entry up with Find. Texts are returned or written to the stream passed in,
 * so the caller chooses where they go.
 */
#include "tools/zelto_project/command_help.h"

#include "cgi/info_pages.h"

namespace zelto {
namespace {

struct CommandHelp {
  std::string_view name;
  std::string_view usage;  // lines after "zelto-project "
  std::string_view about;
};

// Table order is the order in which the commands are listed. A usage begins with the command's
// name, because UsageLines puts only the program name before it, and no text ends with a newline,
// because the writers add one. Continuation lines of a usage carry five spaces of their own on top
// of the indent added later.
constexpr CommandHelp kCommands[] = {
    {"init",
     "init --dsn DSN [--user U] [--password P] --table T [-o JSON]\n"
     "     [--range-buckets N] [--text-buckets N] [--progress | --no-progress] [--complete]",
     "connects to the data source and writes the description of a new project for the table\n"
     "(standard output without -o) in short form: the fields that differ from their defaults,\n"
     "in each column the designer's choices first and the table's facts (minimum, maximum,\n"
     "histogram) last; --complete writes every stored field, as dump does. --range-buckets and\n"
     "--text-buckets size the histograms (100 and 1000); progress goes to standard error when\n"
     "it is a terminal or with --progress. A password given here is stored in the project."},
    {"build", "build JSON -o FILE",
     "writes the project (.zlt) or value-map file that a JSON description gives (JSON may be -\n"
     "for standard input), short or complete: a field the short form leaves out takes its\n"
     "default. It refuses words and codes the system does not know, and warns of files the\n"
     "project names that are not beside FILE."},
    {"apply", "apply PROJECT.json DESIGN.json [-o OUT]",
     "merges a design file (the designer's choices) into a project description: objects member\n"
     "by member, entries of \"columns\" by their \"name\"."},
    {"scan",
     "scan FILE [-o OUT] [--user U] [--password P] [--range-buckets N] [--text-buckets N]\n"
     "     [--progress | --no-progress]",
     "re-reads the column types, ranges, histograms and the row count of a project (JSON or\n"
     ".zlt) from its data source, keeping the designer's choices and the form of the\n"
     "description; rewrites FILE unless -o."},
    {"check", "check PROJECT [--user U] [--password P] [--no-database]",
     "prints the errors and warnings of a project (.zlt or JSON): words outside the accepted\n"
     "ones; value maps, row-detail pages and template columns missing beside it; and, unless\n"
     "--no-database, every column its data source refuses (one statement each, with the\n"
     "driver's words) and text columns holding markup while the server's Escape Database\n"
     "Values is off. Exit status 1 when there is an error."},
    {"dump", "dump FILE [--with-secrets] [--project | --value-map]",
     "prints a project (.zlt) or value-map file as JSON, every stored field; the connection\n"
     "password is left out unless --with-secrets is given."},
};

// An exact match, case included. The pointer goes into the constant table, so it stays valid for
// the whole run; an unknown or empty name gives nullptr.
const CommandHelp* Find(std::string_view name) {
  for (const CommandHelp& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// `text` with `indent` before every line.
std::string Indented(std::string_view text, std::string_view indent) {
  std::string out(indent);
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

std::string UsageLines(const CommandHelp& command) {
  constexpr std::string_view kLead = "  zelto-project ";
  // Each line first gets 16 spaces, the length of kLead, and the first 16 characters are then
  // overwritten by kLead itself. So "init --dsn" follows the program name, and a second line, with
  // its own five spaces, starts after 21.
  return Indented(command.usage, std::string(kLead.size(), ' ')).replace(0, kLead.size(), kLead) +
         "\n";
}

}  // namespace

std::string ZeltoProjectVersion() { return "zelto-project " + std::string(kZeltoVersion); }

bool IsHelpOption(std::string_view arg) { return arg == "--help" || arg == "-h"; }
bool IsVersionOption(std::string_view arg) { return arg == "--version" || arg == "-V"; }

std::string CommandUsage(std::string_view command) {
  if (const CommandHelp* entry = Find(command)) return "usage:\n" + UsageLines(*entry);
  std::string usage = "usage:\n";
  for (const CommandHelp& entry : kCommands) usage += UsageLines(entry);
  return usage;
}

void WriteHelp(std::ostream& out) {
  // The empty name matches no entry, so CommandUsage returns the usage of every command.
  out << ZeltoProjectVersion() << ": the designer's tool for project and value-map files\n"
      << CommandUsage("") << "  zelto-project --help | --version\n"
      << "  zelto-project COMMAND --help\n";
  for (const CommandHelp& entry : kCommands) {
    out << "\n" << entry.name << "\n" << Indented(entry.about, "  ") << "\n";
  }
}

bool WriteCommandHelp(std::ostream& out, std::string_view command) {
  const CommandHelp* entry = Find(command);
  // Looked up before anything is written: CommandUsage would answer an unknown name with the whole
  // list instead of failing.
  if (entry == nullptr) return false;
  out << CommandUsage(command) << "\n" << entry->about << "\n";
  return true;
}

}  // namespace zelto

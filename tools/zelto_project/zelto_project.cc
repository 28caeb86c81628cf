/*
 * Turns a command line into one run of a command and an exit code. RunZeltoProject answers version
 * and help requests first, then passes the whole argument list, command name included, to a
 * handler; dump and build are implemented here, the rest come from design_commands.h. Dump goes
 * from file bytes to JSON text on `out`. Build goes from JSON text through expansion, byte
 * building and design checks to a file, and touches the output path only as its last step, so
 * refused input leaves an existing output file as it was.
 */
#include "tools/zelto_project/zelto_project.h"

#include <iostream>
#include <iterator>
#include <memory>

#include "platform/file_system.h"
#include "tools/project_json.h"
#include "tools/project_json_short.h"
#include "tools/zelto_project/command_help.h"
#include "tools/zelto_project/design_check.h"
#include "tools/zelto_project/design_commands.h"  // init, scan, apply, check

namespace zelto {

namespace {

// Returns the exit status as well as printing, so a caller can report and leave in one statement.
// An empty `command` is passed when the problem belongs to no known command.
int Usage(std::ostream& err, const std::string& command, const std::string& problem) {
  err << "zelto-project: " << problem << "\n" << CommandUsage(command);
  return 2;
}

// args[0] is the command name, so the scan starts at 1. Options may stand before or after the
// file, and of --project and --value-map the later one wins.
int Dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  project_json::DumpOptions options;
  std::string path;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--with-secrets") {
      options.withSecrets = true;
    } else if (args[i] == "--project") {
      options.kind = project_json::FileKind::kProject;
    } else if (args[i] == "--value-map") {
      options.kind = project_json::FileKind::kValueMap;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage(err, "dump", "unknown option " + args[i]);
    } else if (path.empty()) {
      // An empty argument lands here too and leaves `path` empty, so it ends as "dump needs a
      // file".
      path = args[i];
    } else {
      return Usage(err, "dump", "dump takes one file");
    }
  }
  if (path.empty()) return Usage(err, "dump", "dump needs a file");
  auto bytes = fs::ReadFile(path);
  if (!bytes) {
    err << "zelto-project: " << path << ": cannot read the file\n";
    return 1;
  }
  project_json::Json json;
  std::string error;
  if (!project_json::DumpFileBytes(*bytes, options, json, error)) {
    err << "zelto-project: " << path << ": " << error << "\n";
    return 1;
  }
  // Reached only after the whole file was decoded, so a failed dump leaves `out` empty.
  out << json.dump(2) << "\n";
  return 0;
}

// Whether a JSON file describes a project, as BuildFileBytes decides it: "file" says so, or,
// without it, the object has no "points".
bool DescribesProject(const project_json::Json& json) {
  if (!json.is_object()) return false;
  auto file = json.find("file");
  return file != json.end() ? *file == "project" : !json.contains("points");
}

int Build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string input, output;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) return Usage(err, "build", "-o needs a file");
      // Takes the next argument whatever it looks like, and steps over it so that the loop does
      // not read it as the input. With -o given twice, the last one counts.
      output = args[++i];
    } else if (args[i] != "-" && !args[i].empty() && args[i][0] == '-') {
      return Usage(err, "build", "unknown option " + args[i]);
    } else if (input.empty()) {
      input = args[i];
    } else {
      return Usage(err, "build", "build takes one JSON file");
    }
  }
  if (input.empty()) return Usage(err, "build", "build needs a JSON file");
  if (output.empty()) return Usage(err, "build", "build needs -o FILE");

  std::string text;
  if (input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    auto bytes = fs::ReadFile(input);
    if (!bytes) {
      err << "zelto-project: " << input << ": cannot read the file\n";
      return 1;
    }
    text = std::move(*bytes);
  }
  project_json::Json json;
  std::string bytes, error;
  // ParseJsonText receives the input name for its message, which is why this error is printed
  // without the prefix the later ones get.
  if (!project_json::ParseJsonText(text, input, json, error)) {
    err << "zelto-project: " << error << "\n";
    return 1;
  }
  std::vector<std::string> warnings;
  // A short description is the complete one with every field left out at its default.
  if (DescribesProject(json)) json = project_json::ExpandShortForms(json);
  // Runs before the design check, so a wrong type or an unknown member is reported ahead of an
  // unknown word.
  if (!project_json::BuildFileBytes(json, bytes, error, warnings)) {
    err << "zelto-project: " << input << ": " << error << "\n";
    return 1;
  }
  // A project whose fields hold unknown words is refused; files it names are looked for beside it.
  std::unique_ptr<CR7zeltoDoc> project;
  if (DescribesProject(json)) {
    project = std::make_unique<CR7zeltoDoc>();
    // BuildFileBytes hands back only bytes; the design checks need the document as an object, so
    // it is read from the JSON once more.
    if (!project_json::ProjectFromJson(json, *project, error)) {
      err << "zelto-project: " << input << ": " << error << "\n";
      return 1;
    }
    if (!PrintDesignErrors(err, input, *project)) return 1;
  }
  for (const std::string& warning : warnings) err << "zelto-project: warning: " << warning << "\n";
  // Named files are looked for beside the output, not beside the JSON. Warnings leave the exit
  // code at 0.
  if (project) PrintDesignWarnings(err, *project, DirectoryOfPath(output));
  if (!fs::WriteFileAtomic(output, bytes)) {
    err << "zelto-project: " << output << ": cannot write the file\n";
    return 1;
  }
  (void)out;
  return 0;
}

}  // namespace

int RunZeltoProject(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "", "no command");
  const std::string& command = args[0];
  if (IsVersionOption(command) || command == "version") {
    out << ZeltoProjectVersion() << "\n";
    return 0;
  }
  if (IsHelpOption(command) || command == "help") {
    // For an unknown name WriteCommandHelp returns false and the request becomes a usage error;
    // words after the name are ignored.
    if (args.size() > 1 && !WriteCommandHelp(out, args[1])) {
      return Usage(err, "", "unknown command " + args[1]);
    }
    if (args.size() == 1) WriteHelp(out);
    return 0;
  }
  // COMMAND --help and COMMAND --version answer before the command looks at its arguments.
  for (std::size_t i = 1; i < args.size(); ++i) {
    // An unknown command gets no help text here, so `frobnicate --help` runs on to the usage error
    // at the end.
    if (IsHelpOption(args[i]) && WriteCommandHelp(out, command)) return 0;
    if (IsVersionOption(args[i])) {
      out << ZeltoProjectVersion() << "\n";
      return 0;
    }
  }
  if (command == "dump") return Dump(args, out, err);
  if (command == "build") return Build(args, out, err);
  if (command == "init") return RunInitCommand(args, out, err);
  if (command == "scan") return RunScanCommand(args, out, err);
  if (command == "apply") return RunApplyCommand(args, out, err);
  if (command == "check") return RunCheckCommand(args, out, err);
  return Usage(err, "", "unknown command " + command);
}

}  // namespace zelto

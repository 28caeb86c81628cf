/*
 * Runs the init, scan, apply and check commands. Each parses its arguments with ParseOptions and
 * gets a project model by survey or from a file; those that write a result do so last, so an
 * earlier failure leaves the output file untouched. Scan and check read project files and JSON
 * descriptions alike through ReadProjectInput, and DescriptionText turns a model back into JSON.
 * Histogram notes and the omitted-password marker are not kept in the model, so they travel beside
 * it and are put back on writing.
 */
#include "tools/zelto_project/design_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "cgi/administrator_settings.h"
#include "model/archive_object.h"
#include "model/archive_reader.h"
#include "model/project_writer.h"
#include "platform/file_system.h"
#include "tools/project_json.h"
#include "tools/project_json_short.h"
#include "tools/zelto_project/command_help.h"
#include "tools/zelto_project/database_check.h"
#include "tools/zelto_project/design_check.h"
#include "tools/zelto_project/design_merge.h"
#include "tools/zelto_project/progress_meter.h"
#include "tools/zelto_project/project_design.h"
#include "tools/zelto_project/table_survey.h"

namespace zelto {

namespace {

using project_json::Json;

// Status 2 tells a wrong command line apart from the 1 that Fail returns for work that failed.
int Usage(std::ostream& err, const std::string& command, const std::string& problem) {
  err << "zelto-project " << command << ": " << problem << "\n" << CommandUsage(command);
  return 2;
}

int Fail(std::ostream& err, const std::string& message) {
  err << "zelto-project: " << message << "\n";
  return 1;
}

// Options shared by the commands; positional arguments in order.
struct Options {
  // Keyed by the option as typed, dashes included. An option given twice keeps its last value.
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  std::vector<std::string> positional;
};

// `known` are the options that take a value, `flags` those that stand alone.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& known,
                  Options& options, std::string& problem,
                  const std::vector<std::string>& flags = {}) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      options.flags.insert(a);
      continue;
    }
    // A lone "-" is no option; it goes to the positional arguments.
    if (a.size() > 1 && a[0] == '-') {
      bool isKnown = false;
      for (const std::string& k : known) isKnown = isKnown || k == a;
      if (!isKnown) {
        problem = "unknown option " + a;
        return false;
      }
      if (i + 1 >= args.size()) {
        problem = a + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so a password may begin with a dash.
      options.values[a] = args[++i];
    } else {
      options.positional.push_back(a);
    }
  }
  return true;
}

// Progress goes to standard error when asked, or when it is a terminal and not turned off.
bool ProgressWanted(const Options& options, std::ostream& err) {
  // Asked before --no-progress, so --progress wins when both are given.
  if (options.flags.count("--progress") != 0) return true;
  if (options.flags.count("--no-progress") != 0) return false;
  // Comparing addresses means a caller that passes another stream gets no progress by default,
  // even when the process has a terminal.
  return &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
}

// Gives nullptr for an option that was not typed, which keeps it apart from one typed with an
// empty value. The pointer refers into options and is good only while that lives.
const std::string* Option(const Options& options, const std::string& name) {
  auto it = options.values.find(name);
  return it == options.values.end() ? nullptr : &it->second;
}

bool BucketOption(const Options& options, const std::string& name, std::size_t& value,
                  std::string& problem) {
  const std::string* text = Option(options, name);
  // The value is left alone, so the default from DesignSettings stays.
  if (text == nullptr) return true;
  unsigned long long n = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  // The whole text must be a number in range: "100x" stops at the "x" before the end, a number too
  // large for the type sets ec, and 0 and 65536 fall outside the limits.
  if (ec != std::errc() || end != text->data() + text->size() || n < 1 || n > 65535) {
    problem = name + " needs a number of buckets from 1 to 65535, not " + *text;
    return false;
  }
  value = static_cast<std::size_t>(n);
  return true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

// Each step is tested before it is taken, since indexing a non-const Json would add a missing
// member. Returns nullptr when the description has no column list; otherwise the pointer refers
// into project.
Json* ColumnsOf(Json& project) {
  if (!project.is_object() || !project.contains("grid") || !project["grid"].is_object()) {
    return nullptr;
  }
  Json& grid = project["grid"];
  if (!grid.contains("columns") || !grid["columns"].is_array()) return nullptr;
  return &grid["columns"];
}

// Puts the notes into a description that is otherwise finished. Column names must match exactly,
// and a note whose column is absent is dropped.
void AttachHistogramNotes(Json& project, const std::map<std::string, std::string>& notes) {
  Json* columns = ColumnsOf(project);
  if (columns == nullptr) return;
  for (Json& column : *columns) {
    if (!column.contains("name") || !column["name"].is_string()) continue;
    auto it = notes.find(column["name"].get<std::string>());
    if (it != notes.end() && column["histogram"].is_object()) {
      column["histogram"]["note"] = it->second;
    }
  }
}

// The notes that the histograms of a description carry, by column name.
std::map<std::string, std::string> HistogramNotesOf(Json& project) {
  std::map<std::string, std::string> notes;
  Json* columns = ColumnsOf(project);
  if (columns == nullptr) return notes;
  for (Json& column : *columns) {
    if (!column.contains("name") || !column["name"].is_string() || !column.contains("histogram") ||
        !column["histogram"].is_object()) {
      continue;
    }
    const Json& histogram = column["histogram"];
    if (histogram.contains("note") && histogram["note"].is_string()) {
      notes[column["name"].get<std::string>()] = histogram["note"].get<std::string>();
    }
  }
  return notes;
}

// A dump without secrets shows the password as {"omitted": true}. Such a description is read with
// an empty password, and written back with the marker again.
bool TakeOmittedPassword(Json& project) {
  if (!project.contains("grid") || !project["grid"].is_object()) return false;
  Json& grid = project["grid"];
  if (!grid.contains("connection") || !grid["connection"].is_object()) return false;
  Json& connection = grid["connection"];
  // Only the object form counts as left out; a password given as text, even an empty one, stays as
  // it is and gives false.
  if (connection.contains("password") && connection["password"].is_object() &&
      connection["password"].contains("omitted")) {
    connection["password"] = "";
    return true;
  }
  return false;
}

// Indexing adds the grid, connection or password member where the short form left it out, so the
// marker can be written in either form.
void PutOmittedPassword(Json& project) {
  project["grid"]["connection"]["password"] = Json{{"omitted", true}};
}

// Decides by the first byte that is not blank, not by the file's name. An empty or blank file is
// not JSON and so goes to the archive reader.
bool LooksLikeJson(const std::string& bytes) {
  for (char c : bytes) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{';
  }
  return false;
}

// The model of a project description, read with an omitted password as an empty one (the
// histogram notes are read and dropped by ProjectFromJson).
bool ProjectFromDescription(Json json, const std::string& path, CR7zeltoDoc& project,
                            bool* passwordOmitted, std::string& error) {
  // Short forms are expanded first, so the password is looked for in the complete layout. The
  // parameter is the function's own value, so a caller that passes a copy keeps its description
  // unchanged.
  json = project_json::ExpandShortForms(json);
  bool omitted = TakeOmittedPassword(json);
  if (passwordOmitted != nullptr) *passwordOmitted = omitted;
  if (!project_json::ProjectFromJson(json, project, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// The description as written out: short when `shortForm`, complete otherwise; the password
// marked as left out when `passwordOmitted`, the histograms with `notes`.
std::string DescriptionText(const CR7zeltoDoc& project, bool shortForm, bool passwordOmitted,
                            const std::map<std::string, std::string>& notes) {
  Json json = project_json::ProjectToJson(project, true);
  if (shortForm) json = project_json::ShortProjectJson(json);
  // The marker and the notes go in after shortening, which therefore cannot drop or reshape them.
  if (passwordOmitted) PutOmittedPassword(json);
  AttachHistogramNotes(json, notes);
  return shortForm ? project_json::FormatJson(json) : json.dump(2) + "\n";
}

// Reads a project file or a project description (JSON); false with a message on failure.
// `shortForm` says whether a description was in short form.
bool ReadProjectInput(const std::string& input, CR7zeltoDoc& project, bool& isJson,
                      bool& passwordOmitted, std::string& error, bool* shortForm = nullptr) {
  auto bytes = fs::ReadFile(input);
  if (!bytes) {
    error = input + ": cannot read the file";
    return false;
  }
  isJson = LooksLikeJson(*bytes);
  if (isJson) {
    Json json;
    if (!project_json::ParseJsonText(*bytes, input, json, error)) return false;
    // Asked now because ProjectFromDescription expands the short form, and the form has to be
    // known again when the result is written.
    if (shortForm != nullptr) *shortForm = project_json::IsShortProjectJson(json);
    return ProjectFromDescription(std::move(json), input, project, &passwordOmitted, error);
  }
  // A CArchiveException from reading ends here as a message. For this kind of file passwordOmitted
  // and shortForm are not set, so callers must start them at false.
  try {
    ArchiveReader reader(*bytes);
    project.readFrom(reader);
  } catch (const CArchiveException& e) {
    error = input + ": not a readable project file: " + e.what();
    return false;
  }
  return true;
}

bool WriteOutput(const std::string& path, const std::string& bytes, std::ostream& out,
                 std::string& error) {
  // An empty path, which init and apply pass when there is no -o, and "-" both mean the stream.
  if (path.empty() || path == "-") {
    out << bytes;
    return true;
  }
  if (!fs::WriteFileAtomic(path, bytes)) {
    error = path + ": cannot write the file";
    return false;
  }
  return true;
}

// Goes to the error stream, so a description on standard output stays pure JSON.
void PrintRemarks(std::ostream& err, const DesignNotes& notes) {
  for (const auto& [name, note] : notes.histogramNotes) {
    err << "zelto-project: note: histogram of " << name << ": " << note << "\n";
  }
  for (const std::string& remark : notes.remarks) err << "zelto-project: note: " << remark << "\n";
}

}  // namespace

// Surveys the table first and designs the project from the result; nothing is written unless
// SurveyProblems comes back empty.
int RunInitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string problem;
  if (!ParseOptions(
          args,
          {"--dsn", "--user", "--password", "--table", "-o", "--range-buckets", "--text-buckets"},
          options, problem, {"--progress", "--no-progress", "--complete"})) {
    return Usage(err, "init", problem);
  }
  if (!options.positional.empty()) {
    return Usage(err, "init", "unexpected argument " + options.positional[0]);
  }
  const std::string* dsn = Option(options, "--dsn");
  const std::string* table = Option(options, "--table");
  if (dsn == nullptr || dsn->empty()) return Usage(err, "init", "--dsn names the data source");
  if (table == nullptr || table->empty()) return Usage(err, "init", "--table names the table");
  DesignSettings settings;
  settings.dataSource = *dsn;
  if (const std::string* user = Option(options, "--user")) settings.userId = *user;
  if (const std::string* password = Option(options, "--password")) settings.password = *password;
  if (!BucketOption(options, "--range-buckets", settings.rangeBuckets, problem) ||
      !BucketOption(options, "--text-buckets", settings.valueBuckets, problem)) {
    return Usage(err, "init", problem);
  }

  TableSurvey survey;
  std::string error;
  ProgressMeter progress(err, ProgressWanted(options, err));
  SurveyOptions surveyOptions = SurveyOptionsFor(settings, nullptr);
  surveyOptions.progress = &progress;
  if (!ConnectAndSurvey(settings.dataSource, settings.userId, settings.password, *table,
                        surveyOptions, survey, error)) {
    return Fail(err, error);
  }
  // A survey can succeed and still not allow a project; the reasons found are told together in one
  // message.
  std::vector<std::string> problems = SurveyProblems(survey);
  if (!problems.empty()) {
    return Fail(err, "cannot design a project for table " + *table + ":" + JoinLines(problems));
  }
  DesignNotes notes;
  std::unique_ptr<CR7zeltoDoc> project = DesignProject(survey, settings, notes);
  const bool complete = options.flags.count("--complete") != 0;
  // The password is not marked as left out here: one typed for init is written into the
  // description.
  const std::string text = DescriptionText(*project, !complete, false, notes.histogramNotes);
  const std::string* output = Option(options, "-o");
  if (!WriteOutput(output ? *output : "", text, out, error)) return Fail(err, error);
  PrintRemarks(err, notes);
  if (!settings.password.empty()) {
    err << "zelto-project: note: the password is stored in the project description and in the "
           "project file built from it\n";
  }
  return 0;
}

int RunScanCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string problem;
  if (!ParseOptions(args, {"--user", "--password", "-o", "--range-buckets", "--text-buckets"},
                    options, problem, {"--progress", "--no-progress"})) {
    return Usage(err, "scan", problem);
  }
  if (options.positional.size() != 1) return Usage(err, "scan", "scan takes one project file");
  const std::string input = options.positional[0];
  DesignSettings settings;
  if (!BucketOption(options, "--range-buckets", settings.rangeBuckets, problem) ||
      !BucketOption(options, "--text-buckets", settings.valueBuckets, problem)) {
    return Usage(err, "scan", problem);
  }

  CR7zeltoDoc project;
  bool isJson = false;
  bool passwordOmitted = false;
  bool shortForm = false;
  std::string error;
  if (!ReadProjectInput(input, project, isJson, passwordOmitted, error, &shortForm)) {
    return Fail(err, error);
  }

  const CZeltoConnection& connection = project.grid.connection;
  if (connection.dataSource.empty()) return Fail(err, input + ": the project names no data source");
  if (connection.tableName.empty()) return Fail(err, input + ": the project names no table");
  // Copies, so that --user and --password serve this connection only and are not put into the
  // project. A password omitted from the description reads as empty, so one the database needs
  // must come from --password; the description is still written with the marker.
  std::string userId = connection.userId;
  std::string password = connection.password;
  if (const std::string* user = Option(options, "--user")) userId = *user;
  if (const std::string* given = Option(options, "--password")) password = *given;

  TableSurvey survey;
  ProgressMeter progress(err, ProgressWanted(options, err));
  SurveyOptions surveyOptions = SurveyOptionsFor(settings, &project);
  surveyOptions.progress = &progress;
  if (!ConnectAndSurvey(connection.dataSource, userId, password, connection.tableName,
                        surveyOptions, survey, error)) {
    return Fail(err, error);
  }
  DesignNotes notes;
  std::vector<std::string> problems;
  // When this fails the command returns before anything is written, so the input file stays as it
  // was even if the model in memory was partly changed.
  if (!RefreshProject(project, survey, notes, problems)) {
    return Fail(err,
                input + ": cannot scan table " + connection.tableName + ":" + JoinLines(problems));
  }

  // A description is written in the form it came in.
  const std::string result =
      isJson ? DescriptionText(project, shortForm, passwordOmitted, notes.histogramNotes)
             : ProjectFileBytes(project);
  const std::string* output = Option(options, "-o");
  // Without -o the input file itself is replaced, unlike init and apply, which then write to the
  // stream; "-o -" asks for the stream here.
  if (!WriteOutput(output ? *output : input, result, out, error)) return Fail(err, error);
  PrintRemarks(err, notes);
  return 0;
}

// Merges the two files as JSON, then reads the result into a model to check it. Only the short
// form is also written from that model.
int RunApplyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string problem;
  if (!ParseOptions(args, {"-o"}, options, problem)) return Usage(err, "apply", problem);
  if (options.positional.size() != 2) {
    return Usage(err, "apply", "apply takes a project description and a design file");
  }
  const std::string& projectPath = options.positional[0];
  const std::string& designPath = options.positional[1];
  Json project, design;
  std::string error;
  // The pairs hold references, so the loop fills project and design themselves, and an error names
  // the file it came from.
  for (const auto& [path, json] : {std::pair<const std::string&, Json&>{projectPath, project},
                                   std::pair<const std::string&, Json&>{designPath, design}}) {
    auto bytes = fs::ReadFile(path);
    if (!bytes) return Fail(err, path + ": cannot read the file");
    if (!project_json::ParseJsonText(*bytes, path, json, error)) return Fail(err, error);
  }
  // A short description is merged as the complete one it stands for, so that a design member
  // changes a value (a minimum's number, say) the same way in either form.
  const bool shortForm = project_json::IsShortProjectJson(project);
  std::map<std::string, std::string> notes;
  bool omitted = false;
  if (shortForm) {
    // Taken before the description goes through the model, which does not keep them.
    notes = HistogramNotesOf(project);
    CR7zeltoDoc model;
    if (!ProjectFromDescription(project, projectPath, model, &omitted, error)) {
      return Fail(err, error);
    }
    project = project_json::ProjectToJson(model, true);
    // Put back before the merge, so that the merged description still says the password was left
    // out unless the design changes it.
    if (omitted) PutOmittedPassword(project);
  }
  if (!MergeDesign(project, design, error)) return Fail(err, designPath + ": " + error);
  // The merged description must still describe a project.
  CR7zeltoDoc check;
  // Sets omitted anew from the merged description, so the short form is written with the marker
  // only if it is still there after the merge.
  if (!ProjectFromDescription(project, designPath + " applied to " + projectPath, check, &omitted,
                              error)) {
    return Fail(err, error);
  }
  if (!PrintDesignErrors(err, designPath + " applied to " + projectPath, check)) return 1;
  // A complete description is written from the merged JSON itself, so its notes and password
  // marker pass through. A short one is built again from the model and needs notes and omitted to
  // restore them.
  const std::string text =
      shortForm ? DescriptionText(check, true, omitted, notes) : project.dump(2) + "\n";
  const std::string* output = Option(options, "-o");
  if (!WriteOutput(output ? *output : "", text, out, error)) return Fail(err, error);
  return 0;
}

// Once the project is read, errors and warnings from both kinds of check are collected before any
// is printed, so a failed connection does not hide the design findings.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string problem;
  if (!ParseOptions(args, {"--user", "--password"}, options, problem, {"--no-database"})) {
    return Usage(err, "check", problem);
  }
  const bool database = options.flags.count("--no-database") == 0;
  if (options.positional.size() != 1) return Usage(err, "check", "check takes one project file");
  const std::string& input = options.positional[0];
  CR7zeltoDoc project;
  bool isJson = false;
  bool passwordOmitted = false;
  std::string error;
  if (!ReadProjectInput(input, project, isJson, passwordOmitted, error)) return Fail(err, error);
  std::vector<std::string> errors = DesignErrors(project);
  // Files the project names are looked for in the folder part of the input's path.
  std::vector<std::string> warnings = DesignWarnings(project, DirectoryOfPath(input));
  if (database) {
    DatabaseCheckOptions check;
    if (const std::string* user = Option(options, "--user")) {
      check.userId = *user;
      check.userGiven = true;
    }
    if (const std::string* password = Option(options, "--password")) {
      check.password = *password;
      check.passwordGiven = true;
    }
    // With escaping on, CheckDatabase leaves out its markup queries, so no markup warnings appear.
    check.escapingOn = ReadAdministratorSettings().escapeDatabaseValues;
    DatabaseCheck found = CheckDatabase(project, check);
    errors.insert(errors.end(), found.errors.begin(), found.errors.end());
    warnings.insert(warnings.end(), found.warnings.begin(), found.warnings.end());
  }
  // The findings are the command's result, so they go to out rather than err, errors first.
  for (const std::string& line : errors) out << input << ": error: " << line << "\n";
  for (const std::string& line : warnings) out << input << ": warning: " << line << "\n";
  if (errors.empty() && warnings.empty()) out << input << ": no problems found\n";
  // Warnings alone still give 0.
  return errors.empty() ? 0 : 1;
}

}  // namespace zelto

// Project loading: finds the project file named in a request under the project directory, reads
// the project document, completes it for the request (owner links, display defaults, the input
// flags of the search form) and reads the value map of every column that names one.
//
// The project name comes from the visitor. A name that is absolute, names a drive or has a ".."
// component cannot leave the project directory: it is refused as "not found". An empty project
// directory (none configured) holds no project: every name is "not found" there, rather than
// being looked for relative to the working directory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/zelto_doc.h"

namespace zelto {

// Results of the loaders.
enum LoadResult : int {
  kProjectLoaded = 0,
  kProjectNotFound = 1,    // no project file could be opened (or the name was refused)
  kProjectUnreadable = 2,  // the project or a value map failed to read, or has no columns
};

// What a load leaves for the request.
struct LoadedProject {
  // The loaded project, or null after a failed load (nothing partly read is kept).
  std::unique_ptr<CR7zeltoDoc> project;
  // The directory part of the opened project file's path, with its final separator ("" when the
  // path has no directory part).
  std::string projectFileDirectory;
  // Some shown column (table display mode not 0) offers a target input / an importance input.
  bool targetInputFlag = false;
  bool importanceInputFlag = false;
  // Why the project could not be read (kProjectUnreadable): the archive reader's message with the
  // offset where it stopped, or what else failed. The loaders also write it to the error log
  // (standard error); pages show their own fixed text.
  std::string failure;
};

// Loads `projectName` (".zlt" appended when it holds no ".") from `projectDirectory`, completes
// the columns and reads their value maps. A value map is looked for next to the project file, then
// in `projectDirectory`, then in the column's own value-map directory; one found nowhere is not an
// error. Returns a LoadResult; `out` is reset first.
[[nodiscard]] LoadResult LoadProject(LoadedProject& out, std::string_view projectDirectory,
                                     std::string_view projectName);

// Reads the document only (no completion, no value maps) for a report form: the project's file
// name (the name without its directory part, ".zlt" appended when it holds no ".") is looked for in
// `reportDirectory`, then in `projectDirectory`. A report directory with a ".." component is not
// used. Returns a LoadResult; `out` is reset first.
[[nodiscard]] LoadResult LoadReportProject(LoadedProject& out, std::string_view projectDirectory,
                                           std::string_view reportDirectory,
                                           std::string_view projectName);

// The text before the last `/` or `\`; empty when there is none or when it is the first character.
std::string DirectoryPart(std::string_view path);

// True when a visitor's project name stays inside the project directory and names nothing hidden:
// not absolute, no drive name, no component beginning with '.' (".." among them; the publisher's
// temporary files begin with '.').
bool IsSafeProjectName(std::string_view projectName);

}  // namespace zelto

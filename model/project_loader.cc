#include "model/project_loader.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/archive_reader.h"
#include "model/map_document.h"
#include "platform/cgi_environment.h"
#include "platform/file_system.h"
#include "text/encodings.h"

namespace zelto {
namespace {

// The path without the file name at its end, keeping the final separator.
std::string WithoutFileName(std::string_view path) {
  std::size_t last = path.find_last_of("/\\");
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string WithProjectExtension(std::string_view name) {
  std::string file(name);
  if (file.find('.') == std::string::npos) file += ".zlt";
  return file;
}

// Reads a project document from the file's bytes. Throws CArchiveException.
// Reads `object` from the whole of `bytes`. An archive failure comes out as a runtime_error whose
// message is the reader's, `what` (when not empty) in front and the offset where the reader
// stopped behind, for the error log.
template <typename Document>
void ReadArchived(Document& object, const std::string& bytes, const std::string& what) {
  ArchiveReader archive(bytes);
  try {
    object.readFrom(archive);
  } catch (const CArchiveException& error) {
    throw std::runtime_error((what.empty() ? "" : what + ": ") + error.what() +
                             " (reader at offset " + std::to_string(archive.position()) + ")");
  }
}

std::unique_ptr<CR7zeltoDoc> ReadDocument(const std::string& bytes) {
  auto document = std::make_unique<CR7zeltoDoc>();
  ReadArchived(*document, bytes, "");
  return document;
}

// Finds, reads and attaches the column's value map; a map found nowhere leaves the column without
// one. Throws (std::runtime_error, see ReadArchived) when the map file does not read.
void LoadValueMap(CZeltoColumn& column, std::string_view projectFileDirectory,
                  std::string_view projectDirectory) {
  const std::string candidates[] = {
      JoinPath(projectFileDirectory, column.valueMapName),
      JoinPath(projectDirectory, column.valueMapName),
      JoinPath(column.valueMapDirectory, column.valueMapName),
  };
  column.valueMapPath.clear();
  std::optional<std::string> bytes;
  for (const std::string& path : candidates) {
    if (&path == &candidates[1] && projectDirectory.empty()) continue;
    bytes = fs::ReadFile(path);
    if (bytes) {
      column.valueMapPath = path;
      break;
    }
  }
  if (!bytes) return;

  auto map = std::make_unique<CMapDocument>();
  ReadArchived(*map, *bytes, "value map " + column.valueMapPath);
  column.valueMapDocument = std::move(map);

  column.icons.clear();
  for (const MapPoint& point : column.valueMapDocument->points) {
    MapPoint icon;
    icon.key = point.key;
    icon.x = point.x;
    icon.y = point.y;
    column.icons.insert(std::move(icon));
    if (point.key.empty()) continue;
    bool listed = column.valueListFilter == 4 ||
                  (column.valueListFilter == 1 && point.listFlag == 0) ||
                  (column.valueListFilter == 2 && point.listFlag != 0);
    if (listed) column.valueList.insert(point.key);
  }
}

// Owner links, display defaults and input flags for the request.
void CompleteProject(LoadedProject& out) {
  CR7zeltoDoc& project = *out.project;
  CZeltoColumn& rank = project.column(0);
  if (rank.displayFlags == CZeltoColumn::kDisplayFlagsDefault) {
    rank.setDisplayFlags(project.grid.displayFlagsDefault);
  }
  rank.targetText.clear();
  rank.setDocument(&project);
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    CZeltoColumn& column = project.column(i);
    column.setDocument(&project);
    if (column.tableDisplayMode != 0) {
      if (column.showTargetInput != 0) out.targetInputFlag = true;
      if (column.showImportanceInput != 0) out.importanceInputFlag = true;
    }
    if (column.displayFlags == CZeltoColumn::kDisplayFlagsDefault) {
      column.setDisplayFlags(project.grid.displayFlagsDefault);
    }
  }
}

// Records why the project file at `path` could not be read and writes it to the error log.
LoadResult Unreadable(LoadedProject& out, const std::string& path, std::string failure) {
  out.failure = std::move(failure);
  cgienv::WriteErrorLog("Zelto: project file " + path + " could not be read: " + out.failure);
  return kProjectUnreadable;
}

}  // namespace

std::string DirectoryPart(std::string_view path) {
  std::size_t last = path.find_last_of("/\\");
  if (last == std::string_view::npos || last == 0) return std::string();
  return std::string(path.substr(0, last));
}

bool IsSafeProjectName(std::string_view projectName) {
  return !fs::IsAbsoluteOrDrive(projectName) && !fs::HasHiddenComponent(projectName);
}

LoadResult LoadProject(LoadedProject& out, std::string_view projectDirectory,
                       std::string_view projectName) {
  out = LoadedProject();
  if (projectDirectory.empty() || !IsSafeProjectName(projectName)) return kProjectNotFound;
  std::string path = JoinPath(projectDirectory, WithProjectExtension(projectName));
  std::optional<std::string> bytes = fs::ReadFile(path);
  if (!bytes) return kProjectNotFound;
  out.projectFileDirectory = WithoutFileName(path);

  try {
    out.project = ReadDocument(*bytes);
    if (out.project->columnCount() == 0) {
      out.project.reset();
      return Unreadable(out, path, "the project has no columns");
    }
    CompleteProject(out);
    CR7zeltoDoc& project = *out.project;
    for (std::size_t i = 1; i < project.columnCount(); ++i) {
      CZeltoColumn& column = project.column(i);
      if (column.valueMapName.empty()) {
        column.valueMapPath.clear();
      } else {
        LoadValueMap(column, out.projectFileDirectory, projectDirectory);
      }
    }
  } catch (const std::exception& error) {
    // Archive failures, and memory a hostile file could not be given, make the project unreadable.
    out.project.reset();
    out.targetInputFlag = false;
    out.importanceInputFlag = false;
    return Unreadable(out, path, error.what());
  }
  return kProjectLoaded;
}

LoadResult LoadReportProject(LoadedProject& out, std::string_view projectDirectory,
                             std::string_view reportDirectory, std::string_view projectName) {
  out = LoadedProject();
  if (projectDirectory.empty() || !IsSafeProjectName(projectName)) return kProjectNotFound;
  std::string withExtension = WithProjectExtension(projectName);
  std::string directory = DirectoryPart(withExtension);
  std::string fileName =
      directory.empty() ? withExtension : withExtension.substr(directory.size() + 1);

  std::optional<std::string> bytes;
  std::string path;
  if (!fs::HasParentComponent(reportDirectory)) {
    path = JoinPath(reportDirectory, fileName);
    bytes = fs::ReadFile(path);
  }
  if (!bytes) {
    path = JoinPath(projectDirectory, fileName);
    bytes = fs::ReadFile(path);
  }
  if (!bytes) return kProjectNotFound;
  out.projectFileDirectory = WithoutFileName(path);

  try {
    out.project = ReadDocument(*bytes);
  } catch (const std::exception& error) {
    out.project.reset();
    return Unreadable(out, path, error.what());
  }
  return kProjectLoaded;
}

}  // namespace zelto

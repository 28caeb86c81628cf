// The project document: the one record at the start of a project file. It owns the grid (columns
// and connection settings), the grades, the page settings, the project info and the project-wide
// texts of the search and results pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/grades.h"
#include "model/page_info.h"
#include "model/project_info.h"
#include "model/zelto_grid.h"

namespace zelto {

class ArchiveReader;

class CR7zeltoDoc {
 public:
  static constexpr std::uint16_t kNewestVersion = 7;

  CR7zeltoDoc() = default;
  CR7zeltoDoc(const CR7zeltoDoc&) = delete;
  CR7zeltoDoc& operator=(const CR7zeltoDoc&) = delete;

  // Reads the document from the first byte of a project file: versions 1 to 7. Any other version
  // fails with bad index before anything else is read. Throws CArchiveException.
  void readFrom(ArchiveReader& archive);

  // The columns in grid order; column 0 is the rank column.
  std::size_t columnCount() const { return grid.columnCount(); }
  CZeltoColumn& column(std::size_t index) { return grid.column(index); }
  const CZeltoColumn& column(std::size_t index) const { return grid.column(index); }

  std::uint16_t version = kNewestVersion;
  std::string reservedText;
  std::uint16_t searchWithoutTargets = 1;  // not 0: search even when no target is given
  std::uint32_t rowsToSearch = 0;
  CZeltoGrid grid;
  CGrades grades;
  CPageInfo pageInfo;
  std::string pageTitle;                  // from version 2
  std::string searchHeaderFile;           // from version 2
  std::string searchFooterFile;           // from version 2
  std::string resultsHeaderFile;          // from version 2
  std::string resultsFooterFile;          // from version 2
  CProjectInfo projectInfo;               // from version 3
  std::array<std::string, 6> extraTexts;  // 1-2 from version 4, 3-4 from 5, 5 from 6, 6 from 7
  std::uint32_t trailerCode = 0;          // from version 7
};

}  // namespace zelto

#include "model/zelto_doc.h"

#include "model/archive_reader.h"

namespace zelto {

void CR7zeltoDoc::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version < 1 || version > kNewestVersion) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "unsupported project document version " + std::to_string(version));
  }
  reservedText = archive.readString();
  searchWithoutTargets = archive.readWord();
  rowsToSearch = archive.readDword();
  grid.readFrom(archive);
  grades.readFrom(archive);
  pageInfo.readFrom(archive);
  if (version >= 2) {
    pageTitle = archive.readString();
    searchHeaderFile = archive.readString();
    searchFooterFile = archive.readString();
    resultsHeaderFile = archive.readString();
    resultsFooterFile = archive.readString();
  }
  if (version >= 3) projectInfo.readFrom(archive);
  if (version >= 4) {
    extraTexts[0] = archive.readString();
    extraTexts[1] = archive.readString();
  }
  if (version >= 5) {
    extraTexts[2] = archive.readString();
    extraTexts[3] = archive.readString();
  }
  if (version >= 6) extraTexts[4] = archive.readString();
  if (version >= 7) {
    extraTexts[5] = archive.readString();
    trailerCode = archive.readDword();
  }
}

}  // namespace zelto

/*
 * Reads value maps from an archive. A list keeps its points in stored order, with an index from
 * key to position for lookups, and insert and clear change both together. The list reader turns
 * the four stored layouts into one form of point, while the document reader resets its fields
 * before the field list fills them.
 */
#include "model/map_document.h"

#include <string>
#include <utility>

#include "model/archive_field_reader.h"

namespace zelto {

namespace {

std::shared_ptr<ArchiveObject> CreateIconList() { return std::make_shared<C2dMapIconList>(); }

constexpr std::uint16_t kUnplacedCoordinate = 0x7FFF;

// Older lists kept coordinates on a larger grid; they are scaled down and cut toward zero.
std::int32_t Scale(std::uint16_t stored, double factor) {
  return static_cast<std::int32_t>(static_cast<double>(stored) * factor);
}

}  // namespace

// FindArchiveClass compares this name exactly, so changing it would make existing archives
// unreadable.
const ArchiveClass C2dMapIconList::kArchiveClass{"C2dMapIconList", 0, nullptr, &CreateIconList};

// The pointer leads into the list's own storage, so do not keep it across insert or clear.
const MapPoint* C2dMapIconList::find(std::string_view key) const {
  auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

// A key already present keeps its position and takes the new point: RED, BLUE, RED leaves RED,
// with its second values, before BLUE.
void C2dMapIconList::insert(MapPoint point) {
  auto it = index_.find(point.key);
  if (it != index_.end()) {
    entries_[it->second] = std::move(point);
    return;
  }
  index_.emplace(point.key, entries_.size());
  entries_.push_back(std::move(point));
}

void C2dMapIconList::clear() {
  entries_.clear();
  index_.clear();
}

void C2dMapIconList::readFrom(ArchiveReader& archive) { readFrom(archive, nullptr); }

void C2dMapIconList::readFrom(ArchiveReader& archive, std::vector<std::string>* unplaced) {
  std::uint16_t stored = archive.readWord();
  if (stored < 1 || stored > 4) {
    throw CArchiveException(
        ArchiveCause::kBadIndex,
        "C2dMapIconList version " + std::to_string(stored) + " (1 to 4 are known)");
  }
  version = stored;
  std::uint16_t count = archive.readWord();  // a plain WORD, no escape
  // The smallest entry is a one-byte empty string and two WORDs, plus the flag WORD in version 4.
  // With 20 bytes left, a version-4 list may announce at most 2 entries.
  const std::size_t entryBytes = (version == 4) ? 7 : 5;
  if (count > archive.remaining() / entryBytes) {
    throw CArchiveException(ArchiveCause::kEndOfFile,
                            "value map announces " + std::to_string(count) + " entries but only " +
                                std::to_string(archive.remaining()) + " bytes are left");
  }
  clear();
  for (std::uint16_t i = 0; i < count; ++i) {
    MapPoint point;
    point.key = archive.readString();
    std::uint16_t x = archive.readWord();
    std::uint16_t y = archive.readWord();
    point.listFlag = MapPoint::kDefaultListFlag;
    switch (version) {
      case 1:
        // A stored 101 becomes 70.7 and is cut to 70.
        point.x = Scale(x, 0.7);
        point.y = Scale(y, 0.7);
        break;
      case 2:
        point.x = Scale(x, 0.5714285714285714);
        point.y = Scale(y, 0.5714285714285714);
        break;
      case 3:
        // One such coordinate is enough to leave the point out of the list. Its name goes to the
        // caller's list, or is dropped when there is none. Version 4 keeps 0x7FFF as an ordinary
        // coordinate.
        if (x == kUnplacedCoordinate || y == kUnplacedCoordinate) {
          if (unplaced != nullptr) unplaced->push_back(std::move(point.key));
          continue;
        }
        point.x = x;
        point.y = y;
        break;
      default:
        point.x = x;
        point.y = y;
        point.listFlag = archive.readWord();
        break;
    }
    insert(std::move(point));
  }
}

void CMapDocument::readFrom(ArchiveReader& archive) {
  // Fields that the version does not store keep what a new document holds; a document of a
  // version it does not know holds nothing after its version word and is an empty map.
  const CMapDocument fresh;
  mapTexts = fresh.mapTexts;
  // The list reader only appends to the names it is given, so those of an earlier read must go
  // first.
  unplacedNames.clear();
  points.clear();
  trailerWords = fresh.trailerWords;
  trailerTexts = fresh.trailerTexts;
  trailerEndWords = fresh.trailerEndWords;
  ReadFields(archive, *this);
}

}  // namespace zelto

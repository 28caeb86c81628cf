// Value maps: a file of its own per column that places the column's text values on a plane. The map
// document CMapDocument heads the file; its point list C2dMapIconList holds one entry per key text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/archive_object.h"

namespace zelto {

class ArchiveReader;

// One entry of a value map; never stored as an object of its own.
struct MapPoint {
  std::string key;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Selects the entry for a column's value list. Lists before version 4 do not store it; their
  // entries get kDefaultListFlag.
  std::int32_t listFlag = 0;
  static constexpr std::int32_t kDefaultListFlag = 0;
};

// Entries by exact, case-sensitive key. Iteration follows the order in which keys first arrived; an
// entry whose key is already present replaces the earlier entry in its place.
class C2dMapIconList : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  static constexpr std::uint16_t kNewestVersion = 4;

  std::uint16_t version = kNewestVersion;  // 1 to 4

  // The entry under `key`, or null.
  const MapPoint* find(std::string_view key) const;
  void insert(MapPoint point);
  void clear();
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::vector<MapPoint>::const_iterator begin() const { return entries_.begin(); }
  std::vector<MapPoint>::const_iterator end() const { return entries_.end(); }

  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  // Reads the list, throwing away the keys of unplaced entries.
  void readFrom(ArchiveReader& archive) override;
  // Version word (1 to 4, else bad index), a WORD count without escape, then the entries; version-3
  // entries at 0x7FFF go to `unplaced` (when not null) instead of the map. Read by hand, not by a
  // field list: how an entry is stored (scaled coordinates, the list flag) depends on the list's
  // version; WriteIconList (model/map_document_writer.h) is its mirror.
  void readFrom(ArchiveReader& archive, std::vector<std::string>* unplaced);

 private:
  std::vector<MapPoint> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

class CMapDocument {
 public:
  static constexpr std::uint16_t kNewestVersion = 6;

  std::uint16_t version = kNewestVersion;  // 1 to 6; any other ends the document, empty
  std::array<std::string, 6> mapTexts;     // not interpreted
  std::vector<std::string> unplacedNames;  // not interpreted
  C2dMapIconList points;

  // Trailing fields of versions 4 to 6, not interpreted, kept so the file can be written back:
  // version 4: four words; 5: eleven words, three strings, three words; 6: the same with four.
  // A new document holds what the newest version writes for them (zeros and empty strings).
  std::vector<std::uint16_t> trailerWords = std::vector<std::uint16_t>(11, 0);
  std::vector<std::string> trailerTexts = std::vector<std::string>(3);
  std::vector<std::uint16_t> trailerEndWords = std::vector<std::uint16_t>(4, 0);

  // Reads the document from the first byte of a value-map archive. Throws CArchiveException.
  void readFrom(ArchiveReader& archive);
};

}  // namespace zelto

/*
 * Writes value maps in the form the reader takes back. WriteIconList stores the points as the
 * list's version demands, undoing the reader's scaling for versions 1 and 2, and MapDocumentBytes
 * collects a whole document through WriteFields.
 */
#include "model/map_document_writer.h"

#include <cmath>

#include "model/archive_field_writer.h"

namespace zelto {

namespace {

// The smallest stored 16-bit coordinate that the reader's scaling turns into `value`.
std::uint16_t Unscale(std::int32_t value, double factor) {
  if (value <= 0) return 0;
  // The cut toward zero can put the right value just above the quotient, so its neighbours are
  // tried from below. For 10 at factor 0.7 the guess is 14; 13 and 14 both read back as 9, and 15
  // gives 10.5, so 15 is returned.
  double guess = std::floor(static_cast<double>(value) / factor);
  for (double s = guess - 1; s <= guess + 2; s += 1) {
    if (s < 0 || s > 0xFFFF) continue;
    if (static_cast<std::int32_t>(s * factor) == value) return static_cast<std::uint16_t>(s);
  }
  // No 16-bit value reads back as this one: 50000 at factor 0.7 would need about 71429.
  return 0xFFFF;
}

std::uint16_t Coordinate(std::int32_t value) {
  if (value < 0) return 0;
  if (value > 0xFFFF) return 0xFFFF;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

void WriteIconList(ArchiveWriter& writer, const C2dMapIconList& list) {
  writer.writeWord(list.version);
  std::size_t count = list.size() > 0xFFFF ? 0xFFFF : list.size();
  writer.writeWord(static_cast<std::uint16_t>(count));
  std::size_t written = 0;
  for (const MapPoint& point : list) {
    // Stops after as many entries as the count word announced.
    if (written++ == count) break;
    writer.writeString(point.key);
    switch (list.version) {
      case 1:
        writer.writeWord(Unscale(point.x, 0.7));
        writer.writeWord(Unscale(point.y, 0.7));
        break;
      case 2:
        writer.writeWord(Unscale(point.x, 0.5714285714285714));
        writer.writeWord(Unscale(point.y, 0.5714285714285714));
        break;
      case 3:
        writer.writeWord(Coordinate(point.x));
        writer.writeWord(Coordinate(point.y));
        break;
      default:
        writer.writeWord(Coordinate(point.x));
        writer.writeWord(Coordinate(point.y));
        writer.writeWord(static_cast<std::uint16_t>(point.listFlag));
        break;
    }
  }
}

std::string MapDocumentBytes(const CMapDocument& document) {
  ArchiveWriter writer;
  WriteFields(writer, document);
  return writer.bytes();
}

}  // namespace zelto

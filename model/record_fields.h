// The stored fields of every record of project and value-map files, listed once per record in the
// order the archive holds them, each with its name and how the archive stores it
// (model/field_storage.h): the versions of the record that hold it and, for integers, the stored
// width. A visitor walks a record (const or not) through VisitFields and is told each field:
//
//   v.version(field, rule)                  the version word that starts the record
//   v.integer(name, field, storage)         an integer field
//   v.integerAt(name, array, i, storage)    element i of an integer array whose elements are
//                                           stored apart from each other
//   v.integers(name, field, storage)        a std::array of integers, one after another, or a
//                                           std::vector of words (RunByVersion)
//   v.number(name, field[, versions])       a double
//   v.text(name, field[, versions])         a byte string
//   v.secret(name, field[, versions])       a byte string that is a secret (the connection
//   password) v.texts(name, field[, layout])          std::array (one string each) or std::vector
//   (a string
//                                           list: count and strings) of byte strings, or as the
//                                           layout says (TextsSince, WordCountedTexts,
//                                           RunByVersion)
//   v.record(name, field[, versions])       a record held by value, stored by its own readFrom and
//                                           field list
//   v.optionalRecord(name, flag, field[, versions])        a record stored only when `flag` is
//                                           not 0 (the flag is an earlier entry)
//   v.optionalRecordAt(name, flags, fields, i[, versions]) the same for element i of arrays
//   v.owned(name, field[, versions])        a std::unique_ptr to a record: a BYTE flag and, when it
//                                           is not 0, the record; null: none
//   v.records(name, field, layout)          a vector of owning pointers to records, stored as the
//                                           layout says (TaggedObjects, WordCountedRecords)
//   v.points(name, field, unplaced)         the points of a value map, one per key (the point list
//                                           has a layout of its own, hand-written in
//                                           C2dMapIconList's reader and writer)
//   v.note(name)                            a member that the designer tools write and ignore
//
// Users: the archive reader (model/archive_field_reader.h, called by every readFrom before the
// record's fix-ups), the archive writer (model/archive_field_writer.h), and the JSON dump and build
// of the designer tools (tools/project_json*), which name each member as its field. A field that
// versions store at different places is listed at each place with the versions that store it
// there; an array stored element by element is listed element by element, element 0 first. The
// JSON forms take such a field, or the whole array, at its first listing (and read or write the
// same value again at the others).
#pragma once

#include <concepts>
#include <type_traits>

#include "model/field_storage.h"
#include "model/grades.h"
#include "model/histogram.h"
#include "model/map_document.h"
#include "model/page_info.h"
#include "model/project_info.h"
#include "model/sc_value.h"
#include "model/serial_font.h"
#include "model/z_time.h"
#include "model/zelto_column.h"
#include "model/zelto_connection.h"
#include "model/zelto_doc.h"
#include "model/zelto_grid.h"

namespace zelto {

// R is the record type X, const or not.
template <typename R, typename X>
concept RecordOf = std::same_as<std::remove_const_t<R>, X>;

template <RecordOf<ZTime> R, typename V>
void VisitFields(R& t, V& v) {
  v.version(t.version, {1, 1, "ZTime version ", " (only 1 is known)"});
  v.integer("day", t.day, kDword);
  v.integer("seconds", t.seconds, kDword);
}

template <RecordOf<SCValue> R, typename V>
void VisitFields(R& value, V& v) {
  v.version(value.version, {1, 1, "SCValue version ", " (only 1 is known)"});
  v.integer("storedKind", value.storedKind, kByte);
  v.integer("isNull", value.isNull, kByte);
  v.integer("type", value.type, kByte);
  v.number("number", value.number);
  v.text("text", value.text);
  v.record("time", value.time);
}

// Other versions end the record after its version word.
template <RecordOf<CSerialFont> R, typename V>
void VisitFields(R& font, V& v) {
  v.version(font.version, {1, 1, nullptr});
  v.integer("height", font.height, kDword);
  v.integer("width", font.width, kDword);
  v.integer("escapement", font.escapement, kDword);
  v.integer("orientation", font.orientation, kDword);
  v.integer("weight", font.weight, kDword);
  v.integer("italic", font.italic, kByte);
  v.integer("underline", font.underline, kByte);
  v.integer("strikeOut", font.strikeOut, kByte);
  v.integer("charSet", font.charSet, kByte);
  v.integer("outPrecision", font.outPrecision, kByte);
  v.integer("clipPrecision", font.clipPrecision, kByte);
  v.integer("quality", font.quality, kByte);
  v.integer("pitchAndFamily", font.pitchAndFamily, kByte);
  v.text("faceName", font.faceName);
}

template <RecordOf<CZBucket> R, typename V>
void VisitFields(R& bucket, V& v) {
  v.version(bucket.version, {1, 2, "CZBucket version ", " (1 or 2 are known)"});
  v.integer("sqlType", bucket.sqlType, kSignedWord);
  v.record("low", bucket.low);
  v.record("high", bucket.high);
  v.integer("rowCount", bucket.rowCount, kWord);
  v.integer("kindCode", bucket.kindCode, kSignedWord.since(2));
}

template <RecordOf<CZHistogram> R, typename V>
void VisitFields(R& histogram, V& v) {
  v.version(histogram.version, {1, 1, "CZHistogram version ", " (only 1 is known)"});
  // A remark that init and scan leave for the designer (counts split or capped, values cut).
  v.note("note");
  v.records("buckets", histogram.buckets,
            WordCountedRecords{CZBucket::kMinimumStoredBytes, "histogram", "buckets",
                               "a histogram holds at most 65535 buckets"});
}

template <RecordOf<CZeltoColumn> R, typename V>
void VisitFields(R& c, V& v) {
  v.version(c.version, {1, CZeltoColumn::kNewestVersion, "unsupported CZeltoColumn version "});
  v.text("name", c.name);
  v.text("dataTypeName", c.dataTypeName);
  v.integer("sqlType", c.sqlType, kSignedWord);
  v.text("heading", c.heading);
  v.integer("reservedWidth", c.reservedWidth, kWord);
  v.text("formatName", c.formatName);
  v.integer("alignment", c.alignment, kSignedWord);
  v.text("targetText", c.targetText);
  v.integer("importance", c.importance, kWord);
  v.number("exponent", c.exponent);
  v.text("targetKindName", c.targetKindName);
  v.text("valueMapName", c.valueMapName);
  v.integer("displayFlags", c.displayFlags, kByte);
  v.integer("precision", c.precision, kWord);
  v.integer("reservedValue1", c.reservedValue1, kDword);
  v.integer("reservedValue2", c.reservedValue2, kDword);
  v.integer("headingAlignment", c.headingAlignment, kSignedWord);
  v.integer("reservedValue3", c.reservedValue3, kDword);
  v.integer("inputWidth", c.inputWidth, kWord.since(2));
  v.text("valueMapDirectory", c.valueMapDirectory, Since(6));
  v.integer("fontFlag1", c.fontFlag1, kByte);
  v.optionalRecord("font1", c.fontFlag1, c.font1);
  v.integer("fontFlag2", c.fontFlag2, kByte);
  v.optionalRecord("font2", c.fontFlag2, c.font2);
  v.texts("reservedList", c.reservedList);
  v.record("minimum", c.minimum);
  v.record("maximum", c.maximum);
  v.integer("linkKind", c.linkKind, kLinkKindWord.since(4));
  v.text("linkColumnName", c.linkColumnName, Since(4));
  v.text("linkAddress", c.linkAddress, Since(4));
  v.integer("showTargetInput", c.showTargetInput, kWord.since(5));
  v.owned("histogram", c.histogram, Since(7));
  v.record("reservedMinimum", c.reservedMinimum, Since(8));
  v.record("reservedMaximum", c.reservedMaximum, Since(8));
  v.integer("reservedFlag1", c.reservedFlag1, kByte.since(8));
  v.integer("reservedFlag2", c.reservedFlag2, kByte.since(8));
  v.integer("tableDisplayMode", c.tableDisplayMode, kByte.since(9));
  v.integer("nullScore", c.nullScore, kNullScoreWord.since(10));
  v.text("detailPageName", c.detailPageName, Since(11));
  v.integer("histogramDisabled", c.histogramDisabled, kWord.since(12));
  v.integer("reservedWord", c.reservedWord, kWord.since(13));
  v.text("targetFrame", c.targetFrame, Since(14));
  v.integer("showImportanceInput", c.showImportanceInput, kByte.since(14));
  v.integer("bestOf", c.bestOf, kByte.since(16));
  v.integer("operatorSet", c.operatorSet, kByte.since(17));
  v.integer("operatorCode", c.operatorCode, kWord.since(17));
  v.integer("reservedWord2", c.reservedWord2, kWord.since(18));
  v.integer("valueListFilter", c.valueListFilter, kWord.since(19));
  v.integer("repeated", c.repeated, kByte.since(19));
}

template <RecordOf<CZeltoConnection> R, typename V>
void VisitFields(R& c, V& v) {
  v.version(c.version, {1, 2, "unsupported CZeltoConnection version "});
  v.text("dataSource", c.dataSource);
  v.text("userId", c.userId);
  v.secret("password", c.password);
  v.text("tableName", c.tableName);
  v.text("restriction", c.restriction);
  v.text("orderBy", c.orderBy);
  v.integer("connectOption", c.connectOption, kWord.since(2));
  v.integer("passwordStored", c.passwordStored, kWord.since(2));
}

template <RecordOf<CZeltoGrid> R, typename V>
void VisitFields(R& g, V& v) {
  v.version(g.version, {1, CZeltoGrid::kNewestVersion, "unsupported CZeltoGrid version "});
  v.integerAt("reservedWords", g.reservedWords, 0, kWord);
  v.integerAt("reservedBytes", g.reservedBytes, 0, kByte);
  v.integerAt("reservedBytes", g.reservedBytes, 1, kByte);
  v.integerAt("reservedLongs", g.reservedLongs, 0, kDword);
  v.integerAt("reservedLongs", g.reservedLongs, 1, kDword);
  v.integer("rowLimit", g.rowLimit, kDword);
  v.integerAt("reservedLongs", g.reservedLongs, 2, kDword);
  v.integerAt("reservedWords", g.reservedWords, 1, kWord);
  v.integer("minimumRank", g.minimumRank, kWord);
  v.integerAt("reservedBytes", g.reservedBytes, 2, kByte);
  v.text("reservedGridText", g.reservedGridText);
  v.integerAt("reservedBytes", g.reservedBytes, 3, kByte);
  v.integerAt("reservedBytes", g.reservedBytes, 4, kByte);
  v.integerAt("reservedBytes", g.reservedBytes, 5, kByte);
  v.integerAt("reservedWords", g.reservedWords, 2, kWord);
  // Version 1 stores these two here; later versions store them after the next two.
  v.integer("displayFlagsDefault", g.displayFlagsDefault, kByte.onlyIn(1));
  v.integerAt("reservedLongs", g.reservedLongs, 3, kDword.onlyIn(1));
  v.integer("headingAlignmentDefault", g.headingAlignmentDefault, kSignedWord.since(2));
  v.integerAt("reservedLongs", g.reservedLongs, 4, kDword.since(2));
  v.integer("displayFlagsDefault", g.displayFlagsDefault, kByte.since(2));
  v.integerAt("reservedLongs", g.reservedLongs, 3, kDword.since(2));
  v.integerAt("fontFlags", g.fontFlags, 0, kByte);
  v.optionalRecordAt("fonts", g.fontFlags, g.fonts, 0);
  v.integerAt("fontFlags", g.fontFlags, 1, kByte);
  v.optionalRecordAt("fonts", g.fontFlags, g.fonts, 1);
  v.integerAt("fontFlags", g.fontFlags, 2, kByte.since(2));
  v.optionalRecordAt("fonts", g.fontFlags, g.fonts, 2, Since(2));
  v.record("connection", g.connection);
  v.records("columns", g.columns, TaggedObjects{"null column"});
  v.integer("nullScoreDefault", g.nullScoreDefault, kNullScoreWord.since(3));
  v.integer("reservedByte7", g.reservedByte7, kByte.since(4));
  v.integer("preselectMinimum", g.preselectMinimum, kDword.since(5));
  v.integer("alignmentDefaultNumeric", g.alignmentDefaultNumeric, kSignedWord.since(6));
  v.integer("alignmentDefaultOther", g.alignmentDefaultOther, kSignedWord.since(6));
  v.integers("precisionDefaults", g.precisionDefaults, kWord.since(6));
}

template <RecordOf<CGradeSymbol> R, typename V>
void VisitFields(R& s, V& v) {
  v.version(s.version, {1, 1, "unsupported CGradeSymbol version "});
  v.integer("reservedByte", s.reservedByte, kByte);
  v.integer("reservedLong1", s.reservedLong1, kDword);
  v.integer("reservedLong2", s.reservedLong2, kDword);
  v.integer("threshold", s.threshold, kWord);
  v.integer("reservedWord", s.reservedWord, kWord);
  v.record("font", s.font);
}

template <RecordOf<CGrades> R, typename V>
void VisitFields(R& grades, V& v) {
  v.version(grades.version, {1, 2, "unsupported CGrades version "});
  v.text("symbolBaseName", grades.symbolBaseName, Since(2));
  v.text("symbolExtension", grades.symbolExtension, Since(2));
  v.records("symbols", grades.symbols, TaggedObjects{"null grade symbol"});
}

// Other versions end the record after its version word.
template <RecordOf<CPageInfo> R, typename V>
void VisitFields(R& page, V& v) {
  v.version(page.version, {1, 1, nullptr});
  v.text("pageText", page.pageText);
  v.integer("pageValue", page.pageValue, kDword);
  v.record("font", page.font);
}

template <RecordOf<CProjectInfo> R, typename V>
void VisitFields(R& info, V& v) {
  v.version(info.version, {1, 1, "unsupported CProjectInfo version "});
  v.text("infoText1", info.infoText1);
  v.text("infoText2", info.infoText2);
  v.text("infoText3", info.infoText3);
  v.text("infoText4", info.infoText4);
}

template <RecordOf<CR7zeltoDoc> R, typename V>
void VisitFields(R& p, V& v) {
  v.version(p.version, {1, CR7zeltoDoc::kNewestVersion, "unsupported project document version "});
  v.text("reservedText", p.reservedText);
  v.integer("searchWithoutTargets", p.searchWithoutTargets, kWord);
  v.integer("rowsToSearch", p.rowsToSearch, kDword);
  v.record("grid", p.grid);
  v.record("grades", p.grades);
  v.record("pageInfo", p.pageInfo);
  v.text("pageTitle", p.pageTitle, Since(2));
  v.text("searchHeaderFile", p.searchHeaderFile, Since(2));
  v.text("searchFooterFile", p.searchFooterFile, Since(2));
  v.text("resultsHeaderFile", p.resultsHeaderFile, Since(2));
  v.text("resultsFooterFile", p.resultsFooterFile, Since(2));
  v.record("projectInfo", p.projectInfo, Since(3));
  v.texts("extraTexts", p.extraTexts, TextsSince<6>{{4, 4, 5, 5, 6, 7}});
  v.integer("trailerCode", p.trailerCode, kDword.since(7));
}

// An entry of a value map's point list. Its stored form depends on the list's version (older
// lists scale the coordinates and store no list flag), so C2dMapIconList reads and writes its
// entries by hand; the widths here are those of the newest list.
template <RecordOf<MapPoint> R, typename V>
void VisitFields(R& point, V& v) {
  v.text("key", point.key);
  v.integer("x", point.x, kWord);
  v.integer("y", point.y, kWord);
  v.integer("listFlag", point.listFlag, kWord);
}

// A version the document does not know ends it after its version word: the map is empty.
template <RecordOf<CMapDocument> R, typename V>
void VisitFields(R& map, V& v) {
  v.version(map.version, {1, CMapDocument::kNewestVersion, nullptr});
  v.texts("mapTexts", map.mapTexts);
  v.texts("unplacedNames", map.unplacedNames, WordCountedTexts{"unplaced list", OnlyIn(1)});
  v.texts("unplacedNames", map.unplacedNames, Since(2));
  // The point list's version word heads the list's own layout.
  v.integer("pointsVersion", map.points.version, kStoredWithNext);
  // A version-3 document keeps the keys of the list's unplaced entries.
  v.points("points", map.points, map.version == 3 ? &map.unplacedNames : nullptr);
  v.integers("trailerWords", map.trailerWords, RunByVersion{Since(4), {0, 0, 0, 0, 4, 11, 11, 0}});
  v.texts("trailerTexts", map.trailerTexts, RunByVersion{Since(4), {0, 0, 0, 0, 0, 3, 3, 0}});
  v.integers("trailerEndWords", map.trailerEndWords,
             RunByVersion{Since(4), {0, 0, 0, 0, 0, 3, 4, 0}});
}

}  // namespace zelto

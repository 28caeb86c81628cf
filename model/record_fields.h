// The stored fields of every record of project and value-map files, listed once per record in the
// order the archive holds them, each with its name. A visitor walks a record (const or not) through
// VisitFields and is told each field with what kind of value it is:
//
//   v.integer(name, field)             any integer field
//   v.number(name, field)              a double
//   v.text(name, field)                a byte string
//   v.secret(name, field)              a byte string that is a secret (the connection password)
//   v.integers(name, field)            std::array or std::vector of integers
//   v.texts(name, field)               std::array or std::vector of byte strings
//   v.record(name, field)              a record held by value
//   v.optionalRecord(name, flag, field)   a record stored only when `flag` is not 0
//   v.optionalRecords(name, flags, fields) the same for arrays of flags and records
//   v.owned(name, field)               a std::unique_ptr to a record; null: none
//   v.records(name, field, limit)      a vector of owning pointers to records; `limit`, when not
//                                      null, says that the list holds at most 65535 of them
//   v.points(name, field)              the points of a value map, one per key
//   v.note(name)                       a member that the designer tools write and ignore
//
// The JSON dump and the JSON build of the designer tools (tools/project_json*) are such visitors.
#pragma once

#include <concepts>
#include <type_traits>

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
  v.integer("version", t.version);
  v.integer("day", t.day);
  v.integer("seconds", t.seconds);
}

template <RecordOf<SCValue> R, typename V>
void VisitFields(R& value, V& v) {
  v.integer("version", value.version);
  v.integer("storedKind", value.storedKind);
  v.integer("isNull", value.isNull);
  v.integer("type", value.type);
  v.number("number", value.number);
  v.text("text", value.text);
  v.record("time", value.time);
}

template <RecordOf<CSerialFont> R, typename V>
void VisitFields(R& font, V& v) {
  v.integer("version", font.version);
  v.integer("height", font.height);
  v.integer("width", font.width);
  v.integer("escapement", font.escapement);
  v.integer("orientation", font.orientation);
  v.integer("weight", font.weight);
  v.integer("italic", font.italic);
  v.integer("underline", font.underline);
  v.integer("strikeOut", font.strikeOut);
  v.integer("charSet", font.charSet);
  v.integer("outPrecision", font.outPrecision);
  v.integer("clipPrecision", font.clipPrecision);
  v.integer("quality", font.quality);
  v.integer("pitchAndFamily", font.pitchAndFamily);
  v.text("faceName", font.faceName);
}

template <RecordOf<CZBucket> R, typename V>
void VisitFields(R& bucket, V& v) {
  v.integer("version", bucket.version);
  v.integer("sqlType", bucket.sqlType);
  v.record("low", bucket.low);
  v.record("high", bucket.high);
  v.integer("rowCount", bucket.rowCount);
  v.integer("kindCode", bucket.kindCode);
}

template <RecordOf<CZHistogram> R, typename V>
void VisitFields(R& histogram, V& v) {
  v.integer("version", histogram.version);
  // A remark that init and scan leave for the designer (counts split or capped, values cut).
  v.note("note");
  v.records("buckets", histogram.buckets, "a histogram holds at most 65535 buckets");
}

template <RecordOf<CZeltoColumn> R, typename V>
void VisitFields(R& c, V& v) {
  v.integer("version", c.version);
  v.text("name", c.name);
  v.text("dataTypeName", c.dataTypeName);
  v.integer("sqlType", c.sqlType);
  v.text("heading", c.heading);
  v.integer("reservedWidth", c.reservedWidth);
  v.text("formatName", c.formatName);
  v.integer("alignment", c.alignment);
  v.text("targetText", c.targetText);
  v.integer("importance", c.importance);
  v.number("exponent", c.exponent);
  v.text("targetKindName", c.targetKindName);
  v.text("valueMapName", c.valueMapName);
  v.integer("displayFlags", c.displayFlags);
  v.integer("precision", c.precision);
  v.integer("reservedValue1", c.reservedValue1);
  v.integer("reservedValue2", c.reservedValue2);
  v.integer("headingAlignment", c.headingAlignment);
  v.integer("reservedValue3", c.reservedValue3);
  v.integer("inputWidth", c.inputWidth);
  v.text("valueMapDirectory", c.valueMapDirectory);
  v.integer("fontFlag1", c.fontFlag1);
  v.optionalRecord("font1", c.fontFlag1, c.font1);
  v.integer("fontFlag2", c.fontFlag2);
  v.optionalRecord("font2", c.fontFlag2, c.font2);
  v.texts("reservedList", c.reservedList);
  v.record("minimum", c.minimum);
  v.record("maximum", c.maximum);
  v.integer("linkKind", c.linkKind);
  v.text("linkColumnName", c.linkColumnName);
  v.text("linkAddress", c.linkAddress);
  v.integer("showTargetInput", c.showTargetInput);
  v.owned("histogram", c.histogram);
  v.record("reservedMinimum", c.reservedMinimum);
  v.record("reservedMaximum", c.reservedMaximum);
  v.integer("reservedFlag1", c.reservedFlag1);
  v.integer("reservedFlag2", c.reservedFlag2);
  v.integer("tableDisplayMode", c.tableDisplayMode);
  v.integer("nullScore", c.nullScore);
  v.text("detailPageName", c.detailPageName);
  v.integer("histogramDisabled", c.histogramDisabled);
  v.integer("reservedWord", c.reservedWord);
  v.text("targetFrame", c.targetFrame);
  v.integer("showImportanceInput", c.showImportanceInput);
  v.integer("bestOf", c.bestOf);
  v.integer("operatorSet", c.operatorSet);
  v.integer("operatorCode", c.operatorCode);
  v.integer("reservedWord2", c.reservedWord2);
  v.integer("valueListFilter", c.valueListFilter);
  v.integer("repeated", c.repeated);
}

template <RecordOf<CZeltoConnection> R, typename V>
void VisitFields(R& c, V& v) {
  v.integer("version", c.version);
  v.text("dataSource", c.dataSource);
  v.text("userId", c.userId);
  v.secret("password", c.password);
  v.text("tableName", c.tableName);
  v.text("restriction", c.restriction);
  v.text("orderBy", c.orderBy);
  v.integer("connectOption", c.connectOption);
  v.integer("passwordStored", c.passwordStored);
}

template <RecordOf<CZeltoGrid> R, typename V>
void VisitFields(R& g, V& v) {
  v.integer("version", g.version);
  v.integers("reservedWords", g.reservedWords);
  v.integers("reservedBytes", g.reservedBytes);
  v.integers("reservedLongs", g.reservedLongs);
  v.integer("rowLimit", g.rowLimit);
  v.integer("minimumRank", g.minimumRank);
  v.text("reservedGridText", g.reservedGridText);
  v.integer("displayFlagsDefault", g.displayFlagsDefault);
  v.integer("headingAlignmentDefault", g.headingAlignmentDefault);
  v.integers("fontFlags", g.fontFlags);
  v.optionalRecords("fonts", g.fontFlags, g.fonts);
  v.record("connection", g.connection);
  v.records("columns", g.columns, nullptr);
  v.integer("nullScoreDefault", g.nullScoreDefault);
  v.integer("reservedByte7", g.reservedByte7);
  v.integer("preselectMinimum", g.preselectMinimum);
  v.integer("alignmentDefaultNumeric", g.alignmentDefaultNumeric);
  v.integer("alignmentDefaultOther", g.alignmentDefaultOther);
  v.integers("precisionDefaults", g.precisionDefaults);
}

template <RecordOf<CGradeSymbol> R, typename V>
void VisitFields(R& s, V& v) {
  v.integer("version", s.version);
  v.integer("reservedByte", s.reservedByte);
  v.integer("reservedLong1", s.reservedLong1);
  v.integer("reservedLong2", s.reservedLong2);
  v.integer("threshold", s.threshold);
  v.integer("reservedWord", s.reservedWord);
  v.record("font", s.font);
}

template <RecordOf<CGrades> R, typename V>
void VisitFields(R& grades, V& v) {
  v.integer("version", grades.version);
  v.text("symbolBaseName", grades.symbolBaseName);
  v.text("symbolExtension", grades.symbolExtension);
  v.records("symbols", grades.symbols, nullptr);
}

template <RecordOf<CPageInfo> R, typename V>
void VisitFields(R& page, V& v) {
  v.integer("version", page.version);
  v.text("pageText", page.pageText);
  v.integer("pageValue", page.pageValue);
  v.record("font", page.font);
}

template <RecordOf<CProjectInfo> R, typename V>
void VisitFields(R& info, V& v) {
  v.integer("version", info.version);
  v.text("infoText1", info.infoText1);
  v.text("infoText2", info.infoText2);
  v.text("infoText3", info.infoText3);
  v.text("infoText4", info.infoText4);
}

template <RecordOf<CR7zeltoDoc> R, typename V>
void VisitFields(R& p, V& v) {
  v.integer("version", p.version);
  v.text("reservedText", p.reservedText);
  v.integer("searchWithoutTargets", p.searchWithoutTargets);
  v.integer("rowsToSearch", p.rowsToSearch);
  v.record("grid", p.grid);
  v.record("grades", p.grades);
  v.record("pageInfo", p.pageInfo);
  v.text("pageTitle", p.pageTitle);
  v.text("searchHeaderFile", p.searchHeaderFile);
  v.text("searchFooterFile", p.searchFooterFile);
  v.text("resultsHeaderFile", p.resultsHeaderFile);
  v.text("resultsFooterFile", p.resultsFooterFile);
  v.record("projectInfo", p.projectInfo);
  v.texts("extraTexts", p.extraTexts);
  v.integer("trailerCode", p.trailerCode);
}

template <RecordOf<MapPoint> R, typename V>
void VisitFields(R& point, V& v) {
  v.text("key", point.key);
  v.integer("x", point.x);
  v.integer("y", point.y);
  v.integer("listFlag", point.listFlag);
}

template <RecordOf<CMapDocument> R, typename V>
void VisitFields(R& map, V& v) {
  v.integer("version", map.version);
  v.texts("mapTexts", map.mapTexts);
  v.texts("unplacedNames", map.unplacedNames);
  v.integer("pointsVersion", map.points.version);
  v.points("points", map.points);
  v.integers("trailerWords", map.trailerWords);
  v.texts("trailerTexts", map.trailerTexts);
  v.integers("trailerEndWords", map.trailerEndWords);
}

}  // namespace zelto

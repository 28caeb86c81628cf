/*
 * Builds fonts, columns, grades and a whole project in memory for tests to write, read back or
 * search. Each builder starts from a default-constructed object, overwrites fields and returns a
 * new object, so a test can change its copy freely. FullFont supplies the fonts of FullColumn and
 * SampleProject, and SearchableColumn goes through TestColumn. No builder sets a column's document
 * or loads its value map; LoadProject does that once the project has been written and read.
 */
#include "model/project_fixtures.h"

#include "model/column_names.h"

namespace zelto::testing {

// The negative height shows whether the sign survives storage, and differing numbers in most
// fields expose values read in the wrong order.
CSerialFont FullFont() {
  CSerialFont font;
  font.height = -13;
  font.width = 7;
  font.escapement = 1;
  font.orientation = 2;
  font.weight = 700;
  font.italic = 1;
  font.underline = 1;
  font.strikeOut = 1;
  font.charSet = 2;
  font.outPrecision = 3;
  font.clipPrecision = 4;
  font.quality = 5;
  font.pitchAndFamily = 34;
  font.faceName = "Arial";
  return font;
}

// `version` is only stored in the column; the other fields are filled alike whatever it is.
std::shared_ptr<CZeltoColumn> FullColumn(std::uint16_t version) {
  auto column = std::make_shared<CZeltoColumn>();
  CZeltoColumn& c = *column;
  c.version = version;
  c.name = "Price";
  c.dataTypeName = "NUMERIC";
  c.sqlType = -5;
  c.heading = "Price in EUR";
  c.reservedWidth = 120;
  c.formatName = "Currency";
  c.alignment = 1;
  c.targetText = "1000";
  c.importance = 16;
  c.exponent = 1.5;
  c.targetKindName = "Less is Best";
  c.valueMapName = "prices.zlm";
  c.displayFlags = 3;
  c.precision = 2;
  c.reservedValue1 = 11;
  c.reservedValue2 = 12;
  c.headingAlignment = 2;
  c.reservedValue3 = 13;
  c.inputWidth = 25;
  c.valueMapDirectory = "maps";
  c.fontFlag1 = 1;
  c.font1 = FullFont();
  c.fontFlag2 = 1;
  c.font2 = FullFont();
  // A length of 300 does not fit in one byte (at most 255), so this name needs a longer length
  // form than "Arial" in font1.
  c.font2.faceName = std::string(300, 'F');
  c.reservedList = {"a", "b"};
  c.minimum = SCValue(10.0);
  c.maximum = SCValue(5000.0);
  c.linkKind = kLinkAddressValue;
  c.linkColumnName = "Id";
  c.linkAddress = "http://example.com/?id=";
  c.showTargetInput = 0;
  // The column owns its histogram and the histogram its buckets; `bucket` is null after the move
  // below, so its fields are set first.
  c.histogram = std::make_unique<CZHistogram>();
  auto bucket = std::make_unique<CZBucket>();
  bucket->sqlType = 8;
  bucket->low = SCValue(10.0);
  bucket->high = SCValue(100.0);
  bucket->rowCount = 42;
  c.histogram->buckets.push_back(std::move(bucket));
  // Text here and numbers in `minimum` and `maximum` take both kinds of SCValue through one
  // column.
  c.reservedMinimum = SCValue(std::string("lo"));
  c.reservedMaximum = SCValue(std::string("hi"));
  c.reservedFlag1 = 1;
  c.reservedFlag2 = 0;
  c.tableDisplayMode = 2;
  c.nullScore = 50;
  c.detailPageName = "detail.htm";
  c.histogramDisabled = 0;
  c.reservedWord = 9;
  c.targetFrame = "_blank";
  c.showImportanceInput = 0;
  c.bestOf = 1;
  c.operatorSet = 1;
  c.operatorCode = 3;
  c.reservedWord2 = 77;
  c.valueListFilter = 2;
  c.repeated = 1;
  return column;
}

// The name is assigned even when the spec leaves it empty, and it doubles as the heading: {.name =
// "Price"} gives the heading "Price". Fields that ColumnSpec lacks, such as the value map, are set
// on the returned column.
std::unique_ptr<CZeltoColumn> TestColumn(const ColumnSpec& wanted) {
  auto c = std::make_unique<CZeltoColumn>();
  c->name = wanted.name;
  c->heading = wanted.heading.value_or(wanted.name);
  // Each given field replaces the new column's value.
  auto take = [](auto& field, const auto& given) {
    // The test is whether a value is present, not whether it is non-zero: a given nullScore of 0
    // replaces the default, while one left out does not.
    if (given) field = *given;
  };
  take(c->dataTypeName, wanted.dataTypeName);
  take(c->sqlType, wanted.sqlType);
  take(c->targetKindName, wanted.targetKindName);
  take(c->formatName, wanted.formatName);
  take(c->precision, wanted.precision);
  take(c->importance, wanted.importance);
  take(c->exponent, wanted.exponent);
  take(c->nullScore, wanted.nullScore);
  take(c->displayFlags, wanted.displayFlags);
  take(c->showTargetInput, wanted.showTargetInput);
  take(c->showImportanceInput, wanted.showImportanceInput);
  take(c->minimum, wanted.minimum);
  take(c->maximum, wanted.maximum);
  return c;
}

// Symbols keep the order of the arguments, which is neither sorted nor checked; an empty list
// gives grades without symbols.
CGrades TestGrades(std::initializer_list<std::uint16_t> thresholds) {
  CGrades grades;
  grades.symbolBaseName = "grade";
  grades.symbolExtension = "gif";
  for (std::uint16_t threshold : thresholds) {
    auto symbol = std::make_shared<CGradeSymbol>();
    symbol->threshold = threshold;
    grades.symbols.push_back(symbol);
  }
  return grades;
}

// The heading is left out, so TestColumn takes it from the name. Designated initializers must
// follow the declaration order of ColumnSpec, so moving a member there stops this from compiling.
std::unique_ptr<CZeltoColumn> SearchableColumn(const char* name, const char* dataType, int sqlType,
                                               const char* targetKind) {
  return TestColumn({.name = name,
                     .dataTypeName = dataType,
                     .sqlType = sqlType,
                     .targetKindName = targetKind,
                     .importance = 8,
                     .exponent = 1.0,
                     .nullScore = 0});
}

// Tests address the columns by index: 0 is the rank column, which the loader treats apart, 1 is
// Price and 2 is Colour. A column inserted before these shifts what the tests change and check.
std::unique_ptr<CR7zeltoDoc> SampleProject() {
  auto project = std::make_unique<CR7zeltoDoc>();
  CR7zeltoDoc& p = *project;
  p.reservedText = "reserved";
  p.searchWithoutTargets = 0;
  p.rowsToSearch = 25000;
  p.pageTitle = "Find a car";
  p.searchHeaderFile = "sh.htm";
  p.searchFooterFile = "sf.htm";
  p.resultsHeaderFile = "rh.htm";
  p.resultsFooterFile = "rf.htm";
  p.projectInfo.infoText1 = "Cars";
  p.projectInfo.infoText4 = "Designer";
  p.extraTexts = {"e1", "e2", "e3", "e4", "e5", "e6"};
  p.trailerCode = 0x12345678;
  p.pageInfo.pageText = "page";
  p.pageInfo.pageValue = 3;
  p.pageInfo.font = FullFont();

  CZeltoGrid& g = p.grid;
  g.rowLimit = 50;
  g.minimumRank = 10;
  g.preselectMinimum = 500;
  g.displayFlagsDefault = 3;
  g.nullScoreDefault = 20;
  g.headingAlignmentDefault = 0;
  g.alignmentDefaultNumeric = 1;
  g.alignmentDefaultOther = 2;
  // Each slot holds a different number, so a default taken from the wrong slot shows. The loader
  // test expects 2 for Price, whose format is Currency.
  g.precisionDefaults = {0, 2, 3, 4, 1, 6};
  g.reservedGridText = "grid";
  // The flags match the fonts filled below: slots 0 and 2 are set, and slot 1 keeps a default
  // font.
  g.fontFlags = {1, 0, 1};
  g.fonts[0] = FullFont();
  g.fonts[2] = FullFont();
  g.connection.dataSource = "CarsDSN";
  g.connection.userId = "reader";
  g.connection.password = "secret";
  g.connection.connectOption = 1;
  g.connection.passwordStored = 1;
  g.connection.tableName = "Cars";
  g.connection.restriction = "Make = '%MAKE%'";
  g.connection.orderBy = "Price";

  // Neither this column nor Price sets displayFlags, so both take the grid's default 3 on loading.
  auto rank = std::make_shared<CZeltoColumn>();
  rank->heading = "Rank";
  g.columns.push_back(rank);

  auto price = std::make_shared<CZeltoColumn>();
  price->name = "Price";
  price->dataTypeName = "NUMERIC";
  price->sqlType = 8;
  price->heading = "Price";
  price->formatName = "Currency";
  price->importance = 8;
  price->targetKindName = "Less is Best";
  price->minimum = SCValue(1000.0);
  price->maximum = SCValue(90000.0);
  g.columns.push_back(price);

  auto colour = std::make_shared<CZeltoColumn>();
  colour->name = "Colour";
  colour->dataTypeName = "TEXT";
  colour->sqlType = 12;
  colour->heading = "Colour";
  colour->importance = 4;
  colour->targetKindName = "STRING LOOKUP";
  colour->valueMapName = "colours.zlm";
  // Being set here, this value outlasts loading instead of giving way to the grid's 3.
  colour->displayFlags = 2;
  g.columns.push_back(colour);

  p.grades.symbolBaseName = "grade";
  p.grades.symbolExtension = "gif";
  for (std::uint16_t threshold : {90, 50}) {
    auto symbol = std::make_shared<CGradeSymbol>();
    symbol->threshold = threshold;
    symbol->font = FullFont();
    p.grades.symbols.push_back(symbol);
  }
  return project;
}

}  // namespace zelto::testing

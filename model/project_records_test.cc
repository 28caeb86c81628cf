// Project records: every version read from fixtures that the writer produced, the fix-ups, the
// failures, and the column's own operations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/archive_failure_fixture.h"
#include "model/archive_field_writer.h"
#include "model/archive_reader.h"
#include "model/column_names.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "tests/support/record_dump.h"

namespace zelto {
namespace {

using testing::FullColumn;
using testing::FullFont;
using testing::RecordDump;
using testing::RecordFailure;
using testing::SampleProject;

// The two records hold the same stored fields.
template <typename R>
::testing::AssertionResult SameRecord(const R& a, const R& b) {
  // Comparing the records as text lets a failure print both of them in full. Fields that the dump
  // leaves out take no part in the comparison.
  const std::string first = RecordDump(a), second = RecordDump(b);
  if (first == second) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n" << first << "differs from\n" << second;
}

// Reads a record of type T from bytes and checks that the record used every byte.
template <typename T>
void ReadAll(const std::string& bytes, T& record) {
  // The check for remaining bytes catches a reader that skips a field at the end of a record,
  // which comparing the fields alone could miss when the field holds its default.
  ArchiveReader reader(bytes);
  record.readFrom(reader);
  EXPECT_EQ(reader.remaining(), 0u);
}

// The column's fields alone, without the class reference that stands before each column in a grid.
std::string ColumnBytes(const CZeltoColumn& column) {
  ArchiveWriter writer;
  WriteFields(writer, column);
  return writer.bytes();
}

// The padding makes sure that a failure comes from the version and not from the end of the data.
// The writer test below uses just the first two bytes.
std::string VersionWordAlone(std::uint16_t version) {
  ArchiveWriter writer;
  writer.writeWord(version);
  writer.writeBytes(std::string(64, '\0'));  // enough for any field that would follow
  return writer.bytes();
}

// ---- small records ----

TEST(ProjectInfoTest, ReadsFourTextsOfVersionOne) {
  CProjectInfo info;
  info.infoText1 = "one";
  info.infoText2 = "two";
  info.infoText3 = "three";
  info.infoText4 = "four";
  // Set here but not in the record that is read back. SameRecord still holds below, because the
  // dump covers the stored fields only.
  info.infoText5 = "never stored";
  ArchiveWriter writer;
  WriteFields(writer, info);
  CProjectInfo read;
  ReadAll(writer.bytes(), read);
  EXPECT_TRUE(SameRecord(read, info));
  EXPECT_EQ(read.infoText5, "");
}

// Version 1 stores neither field. Reading sets connectOption to 1, and passwordStored to 1 when
// there is a password and to 0 when it is empty.
TEST(ConnectionTest, VersionOneDerivesConnectOptionAndPasswordFlag) {
  struct Case {
    std::uint16_t version;
    std::string password;
    std::uint16_t connectOption;
    std::uint32_t passwordStored;
  } cases[] = {
      {2, "pw", 7, 5},  // control: version 2 stores both
      {1, "pw", 1, 1},
      {1, "", 1, 0},
  };
  for (const Case& c : cases) {
    CZeltoConnection connection;
    connection.version = c.version;
    connection.dataSource = "dsn";
    connection.userId = "user";
    connection.password = c.password;
    connection.tableName = "T";
    connection.restriction = "R";
    connection.orderBy = "O";
    // The values 7 and 5 differ from those that version 1 derives, so a value that was stored or
    // carried over would be noticed.
    connection.connectOption = 7;
    connection.passwordStored = 5;
    ArchiveWriter writer;
    WriteFields(writer, connection);
    CZeltoConnection read;
    ReadAll(writer.bytes(), read);
    // Starts from the written record, so that the two derived fields are the only differences
    // allowed.
    CZeltoConnection expected = connection;
    expected.connectOption = c.connectOption;
    expected.passwordStored = c.passwordStored;
    EXPECT_TRUE(SameRecord(read, expected)) << "version " << c.version;
  }
}

TEST(GradesTest, ReadsBothVersionsWithTaggedSymbols) {
  for (std::uint16_t version : {1, 2}) {
    CGrades grades;
    grades.version = version;
    grades.symbolBaseName = "g";
    grades.symbolExtension = "png";
    // Three symbols in one array exercise both forms of the class tag: the first carries the class
    // name and the later ones refer back to it.
    for (std::uint16_t threshold : {80, 40, 0}) {
      auto symbol = std::make_shared<CGradeSymbol>();
      symbol->threshold = threshold;
      symbol->reservedByte = 1;
      symbol->reservedLong1 = 2;
      symbol->reservedLong2 = 3;
      symbol->reservedWord = 4;
      symbol->font = FullFont();
      grades.symbols.push_back(symbol);
    }
    ArchiveWriter writer;
    WriteFields(writer, grades);
    CGrades read;
    ReadAll(writer.bytes(), read);
    // Version 1 stores no symbol names.
    if (version == 1) grades.symbolBaseName = grades.symbolExtension = "";
    EXPECT_TRUE(SameRecord(read, grades));
  }
  // A second symbol is tagged with the class index, not the name again.
  CGrades grades;
  grades.symbols = {std::make_shared<CGradeSymbol>(), std::make_shared<CGradeSymbol>()};
  ArchiveWriter writer;
  WriteFields(writer, grades);
  // The first and the last place of the name are the same when it occurs once. A name repeated for
  // the second symbol would move the last place.
  EXPECT_EQ(writer.bytes().find("CGradeSymbol"), writer.bytes().rfind("CGradeSymbol"));
}

// A reference of 0 stands for no object. An array of symbols does not accept it, so the read fails
// instead of leaving a null pointer in the list.
TEST(GradesTest, NullSymbolReferenceFails) {
  ArchiveWriter writer;
  writer.writeWord(1);  // version
  writer.writeCount(1);
  writer.writeWord(0);  // null reference
  EXPECT_EQ(RecordFailure<CGrades>(writer.bytes()), ArchiveCause::kBadIndex);
}

TEST(FontAndPageInfoTest, OtherVersionsEndTheRecordSilently) {
  // Control: version 1 reads every field, a long face name included.
  CSerialFont font = FullFont();
  // A length of 70000 does not fit into 16 bits, whose limit is 65535, so this also covers the
  // longer form of a string's length.
  font.faceName = std::string(70000, 'x');
  ArchiveWriter fontWriter;
  WriteFields(fontWriter, font);
  CSerialFont readFont;
  ReadAll(fontWriter.bytes(), readFont);
  EXPECT_TRUE(SameRecord(readFont, font));

  CPageInfo page;
  page.pageText = "p";
  page.pageValue = 9;
  page.font = FullFont();
  ArchiveWriter pageWriter;
  WriteFields(pageWriter, page);
  CPageInfo readPage;
  ReadAll(pageWriter.bytes(), readPage);
  // The page is compared field by field, and its font through the dump.
  EXPECT_EQ(readPage.pageText, "p");
  EXPECT_EQ(readPage.pageValue, 9u);
  EXPECT_TRUE(SameRecord(readPage.font, FullFont()));

  // Version 2 of either: only the version word is consumed; the next bytes are left.
  ArchiveWriter other;
  other.writeWord(2);
  // A marker that is easy to recognise. Reading it back as the next word proves that the record
  // took the version word and nothing more.
  other.writeWord(0xBEEF);
  for (int which = 0; which < 2; ++which) {
    // A new reader for each record, so both start at the version word.
    ArchiveReader reader(other.bytes());
    if (which == 0) {
      CSerialFont f;
      f.readFrom(reader);
      EXPECT_EQ(f.version, 2);
    } else {
      CPageInfo p;
      p.readFrom(reader);
      EXPECT_EQ(p.version, 2);
    }
    EXPECT_EQ(reader.readWord(), 0xBEEF);
  }
}

// The records listed here reject an unknown version, unlike the font and the page info above,
// which end silently. Most rows come in pairs, version 0 and the one above the newest: 3 for a
// record that knows 1 and 2, or 20 for the column, whose newest is 19.
TEST(RecordVersionTest, UnsupportedVersionsFailWithBadIndex) {
  struct Case {
    const char* record;
    std::uint16_t version;
    // Reads the bytes as the record named in the row and gives the cause of the failure.
    std::function<ArchiveCause(const std::string&)> fail;
  } cases[] = {
      {"CProjectInfo", 0, RecordFailure<CProjectInfo>},
      {"CProjectInfo", 2, RecordFailure<CProjectInfo>},
      {"CZeltoConnection", 0, RecordFailure<CZeltoConnection>},
      {"CZeltoConnection", 3, RecordFailure<CZeltoConnection>},
      {"CGrades", 0, RecordFailure<CGrades>},
      {"CGrades", 3, RecordFailure<CGrades>},
      {"CGradeSymbol", 2, RecordFailure<CGradeSymbol>},
      {"CZeltoGrid", 0, RecordFailure<CZeltoGrid>},
      {"CZeltoGrid", 7, RecordFailure<CZeltoGrid>},
      {"CZeltoColumn", 0, RecordFailure<CZeltoColumn>},
      {"CZeltoColumn", 20, RecordFailure<CZeltoColumn>},
      {"CR7zeltoDoc", 0, RecordFailure<CR7zeltoDoc>},
      {"CR7zeltoDoc", 8, RecordFailure<CR7zeltoDoc>},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fail(VersionWordAlone(c.version)), ArchiveCause::kBadIndex)
        << c.record << " version " << c.version;
  }
}

// What the writer makes of a record of `version` with otherwise default fields.
template <typename R>
std::string WrittenAtVersion(std::uint16_t version) {
  R record;
  record.version = version;
  ArchiveWriter writer;
  WriteFields(writer, record);
  return writer.bytes();
}

// The counterpart of the reading tests: the writer does not fail on an unknown version but stores
// two bytes and no fields. Other tests rely on this to make a project of an unsupported version.
TEST(RecordVersionTest, AVersionTheRecordDoesNotKnowIsWrittenAsItsVersionWordAlone) {
  struct Case {
    const char* record;
    std::uint16_t version;
    std::string (*written)(std::uint16_t);
    // The control takes 10 bytes, two for the version word and eight for its fields. A record cut
    // down to its version word takes 2.
    std::size_t bytes;
  } cases[] = {
      {"ZTime (control: known)", 1, WrittenAtVersion<ZTime>, 10},
      {"ZTime", 0, WrittenAtVersion<ZTime>, 2},
      {"SCValue", 2, WrittenAtVersion<SCValue>, 2},
      {"CSerialFont", 2, WrittenAtVersion<CSerialFont>, 2},
      {"CPageInfo", 0, WrittenAtVersion<CPageInfo>, 2},
      {"CZBucket", 3, WrittenAtVersion<CZBucket>, 2},
      {"CZHistogram", 2, WrittenAtVersion<CZHistogram>, 2},
      {"CZeltoColumn", 20, WrittenAtVersion<CZeltoColumn>, 2},
      {"CZeltoConnection", 3, WrittenAtVersion<CZeltoConnection>, 2},
      {"CZeltoGrid", 7, WrittenAtVersion<CZeltoGrid>, 2},
      {"CGradeSymbol", 2, WrittenAtVersion<CGradeSymbol>, 2},
      {"CGrades", 3, WrittenAtVersion<CGrades>, 2},
      {"CProjectInfo", 0, WrittenAtVersion<CProjectInfo>, 2},
      {"CR7zeltoDoc", 8, WrittenAtVersion<CR7zeltoDoc>, 2},
      {"CMapDocument", 7, WrittenAtVersion<CMapDocument>, 2},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.written(c.version);
    EXPECT_EQ(bytes.size(), c.bytes) << c.record << " version " << c.version;
    // Comparing the two bytes shows that the unknown version itself is stored and not replaced by
    // a known one.
    EXPECT_EQ(bytes.substr(0, 2), VersionWordAlone(c.version).substr(0, 2)) << c.record;
  }
}

// ---- column ----

struct ColumnField {
  const char* name;
  // Below this version the field is not in the archive, and a record that is read keeps the
  // default.
  std::uint16_t since;
  // Compares this one member of two columns, so a single loop can check the whole table and name
  // the field that differs.
  std::function<bool(const CZeltoColumn&, const CZeltoColumn&)> same;
};

// Builds a table entry from a member's name: the name becomes the text for failure messages and
// the lambda compares the member with ==.
#define FIELD(member, since)                                                              \
  ColumnField {                                                                           \
#member, since,                                                                       \
        [](const CZeltoColumn& a, const CZeltoColumn& b) { return a.member == b.member; } \
  }
// For members that are records themselves. They are compared through their dumps, and the result
// is reduced to true or false.
#define VALUE_FIELD(member, since)                                           \
  ColumnField {                                                              \
#member, since,                                                          \
        [](const CZeltoColumn& a,                                            \
           const CZeltoColumn& b) { return SameRecord(a.member, b.member); } \
  }

// Fields without a fix-up, with the first version that stores them.
const std::vector<ColumnField>& PlainColumnFields() {
  // The rows stand in the order in which the fields are stored, so the versions do not rise
  // steadily: inputWidth of version 2 comes before fontFlag1 of version 1. Reading an old column
  // therefore means leaving out fields in the middle, not just stopping early. Fields that reading
  // may change afterwards, such as linkKind or histogramDisabled, are checked separately.
  static const std::vector<ColumnField> fields = {
      FIELD(name, 1),
      FIELD(dataTypeName, 1),
      FIELD(sqlType, 1),
      FIELD(heading, 1),
      FIELD(reservedWidth, 1),
      FIELD(formatName, 1),
      FIELD(alignment, 1),
      FIELD(targetText, 1),
      FIELD(importance, 1),
      FIELD(exponent, 1),
      FIELD(targetKindName, 1),
      FIELD(valueMapName, 1),
      FIELD(displayFlags, 1),
      FIELD(precision, 1),
      FIELD(reservedValue1, 1),
      FIELD(reservedValue2, 1),
      FIELD(headingAlignment, 1),
      FIELD(reservedValue3, 1),
      FIELD(inputWidth, 2),
      FIELD(valueMapDirectory, 6),
      FIELD(fontFlag1, 1),
      FIELD(fontFlag2, 1),
      FIELD(reservedList, 1),
      VALUE_FIELD(minimum, 1),
      VALUE_FIELD(maximum, 1),
      FIELD(linkColumnName, 4),
      FIELD(linkAddress, 4),
      FIELD(showTargetInput, 5),
      FIELD(reservedFlag1, 8),
      FIELD(reservedFlag2, 8),
      FIELD(tableDisplayMode, 9),
      FIELD(nullScore, 10),
      FIELD(detailPageName, 11),
      FIELD(reservedWord, 13),
      FIELD(targetFrame, 14),
      FIELD(bestOf, 16),
      FIELD(operatorSet, 17),
      FIELD(operatorCode, 17),
      FIELD(reservedWord2, 18),
      FIELD(valueListFilter, 19),
      FIELD(repeated, 19),
  };
  return fields;
}

TEST(ColumnTest, EveryVersionReadsTheFieldsItStores) {
  // A column nobody has read into supplies the defaults expected for fields that a version does
  // not store.
  CZeltoColumn fresh;
  for (std::uint16_t version = 1; version <= CZeltoColumn::kNewestVersion; ++version) {
    auto full = FullColumn(version);
    CZeltoColumn read;
    ReadAll(ColumnBytes(*full), read);
    EXPECT_EQ(read.version, version);
    for (const ColumnField& field : PlainColumnFields()) {
      // For example, linkAddress is stored from version 4 on. At version 3 the column must still
      // have the default, and at version 4 the value from the full column.
      const CZeltoColumn& expected = version >= field.since ? *full : fresh;
      EXPECT_TRUE(field.same(read, expected)) << field.name << " at version " << version;
    }
    EXPECT_TRUE(SameRecord(read.font1, full->font1));
    EXPECT_TRUE(SameRecord(read.font2, full->font2));
    // Versions before 4 have no link fields, so the kind has to be kLinkNone whatever the full
    // column held.
    EXPECT_EQ(read.linkKind, version >= 4 ? kLinkAddressValue : kLinkNone) << version;
    // The histogram is stored from version 7 on. This stops the test when its presence is wrong,
    // so the checks below can follow the pointer.
    ASSERT_EQ(read.histogram != nullptr, version >= 7) << version;
    if (read.histogram) {
      ASSERT_EQ(read.histogram->bucketCount(), 1u);
      EXPECT_EQ(read.histogram->bucket(0).rowCount, 42);
    }
    // Fix-ups of older versions.
    EXPECT_TRUE(
        SameRecord(read.reservedMinimum, version >= 8 ? full->reservedMinimum : full->minimum))
        << version;
    // Before version 8 the reserved range is not stored and is filled from minimum and maximum: a
    // version 7 column shows the full column's maximum here.
    EXPECT_TRUE(
        SameRecord(read.reservedMaximum, version >= 8 ? full->reservedMaximum : full->maximum))
        << version;
    // A column of version 7 to 13 has a histogram but is read with it disabled. From version 14 on
    // the stored flag decides.
    EXPECT_EQ(read.histogramDisabled, version >= 14 ? 0 : 1) << version;
    // There are three ranges. From version 15 on the field has its own stored value, versions 5 to
    // 14 copy the target input, and versions 1 to 4 store neither and keep the default.
    EXPECT_EQ(read.showImportanceInput,
              version >= 15 ? full->showImportanceInput
                            : (version >= 5 ? full->showTargetInput : fresh.showTargetInput))
        << version;
  }
}

// Comparing bytes instead of fields also covers the order and the width of what is stored, and
// would show a stored field that the dump leaves out.
TEST(ColumnTest, NewestVersionRewritesTheSameBytes) {
  auto full = FullColumn();
  std::string first = ColumnBytes(*full);
  CZeltoColumn read;
  ReadAll(first, read);
  EXPECT_EQ(ColumnBytes(read), first);
}

// A version-19 column laid out field by field with the archive primitives.
TEST(ColumnTest, ReadsTheStoredLayoutFieldByField) {
  // The fields are written one by one and not with the column writer. If reader and writer swapped
  // the same two fields, the round trips would still pass, but this test would not.
  ArchiveWriter w;
  w.writeWord(19);
  w.writeString("Name");
  w.writeString("TEXT");
  w.writeWord(0xFFFF);  // sqlType -1
  w.writeString("Heading");
  w.writeWord(81);
  w.writeString("Fixed");
  w.writeWord(2);
  w.writeString("red");
  w.writeWord(32);
  w.writeDouble(3.0);
  w.writeString("NUMERIC");
  w.writeString("map.zlm");
  w.writeByte(5);
  w.writeWord(4);
  w.writeDword(1);
  w.writeDword(2);
  w.writeWord(0xFFFF);  // heading alignment -1
  w.writeDword(3);
  w.writeWord(30);          // inputWidth
  w.writeString("mapdir");  // valueMapDirectory
  // A byte of 0 says that no font follows, so the next byte already belongs to the second font.
  w.writeByte(0);           // no first font
  w.writeByte(0);           // no second font
  // The list has "<MIN>" twice to show that just the first of them loses its brackets.
  w.writeCount(3);
  w.writeString("<MIN>");
  w.writeString("<MIN>");
  w.writeString("<MAX>");
  WriteFields(w, SCValue(1.0));
  WriteFields(w, SCValue(9.0));
  // Together with the empty link column on the next line this triggers a fix-up: a detail link
  // without a column takes the column's own name, here "Name".
  w.writeWord(3);  // link kind: detail
  w.writeString("");
  w.writeString("addr");
  w.writeWord(0xFFFF);  // showTargetInput
  // As with the fonts, 0 means that the object is absent and that the reserved range follows at
  // once.
  w.writeByte(0);       // no histogram
  WriteFields(w, SCValue());
  WriteFields(w, SCValue());
  w.writeByte(1);
  w.writeByte(0);
  w.writeByte(0);       // tableDisplayMode
  w.writeWord(0xFFFF);  // nullScore
  w.writeString("detail.htm");
  w.writeWord(1);  // histogramDisabled
  w.writeWord(6);
  w.writeString("frame");
  w.writeByte(0);  // showImportanceInput
  w.writeByte(1);  // bestOf
  w.writeByte(1);  // operatorSet
  w.writeWord(4);  // operatorCode
  w.writeWord(8);  // reservedWord2
  w.writeWord(1);  // valueListFilter
  w.writeByte(1);  // repeated
  CZeltoColumn c;
  ReadAll(w.bytes(), c);
  EXPECT_EQ(c.name, "Name");
  EXPECT_EQ(c.sqlType, -1);
  EXPECT_EQ(c.headingAlignment, -1);
  EXPECT_EQ(c.targetKindName, "Target is Best");
  EXPECT_EQ(c.reservedList, (std::vector<std::string>{"MIN", "<MIN>", "MAX"}));
  EXPECT_EQ(c.linkKind, kLinkDetail);
  EXPECT_EQ(c.linkColumnName, "Name");
  // The same stored word 0xFFFF is read differently from field to field: here it stays 65535,
  // while sqlType, headingAlignment and nullScore turn it into -1.
  EXPECT_EQ(c.showTargetInput, 65535);
  EXPECT_EQ(c.tableDisplayMode, 0);
  EXPECT_EQ(c.nullScore, -1);
  EXPECT_EQ(c.histogramDisabled, 1);
  EXPECT_EQ(c.showImportanceInput, 0);
  EXPECT_EQ(c.operatorCode, 4);
  EXPECT_EQ(c.valueListFilter, 1);
  EXPECT_EQ(c.repeated, 1);
}

// Each case changes a full column, writes it, reads it back and tests the result. Changing the
// version also changes which fields the writer stores, so an old layout comes from the same
// column.
TEST(ColumnTest, FixUpsAfterReading) {
  struct Case {
    const char* what;
    // Edits the column before it is written.
    std::function<void(CZeltoColumn&)> stored;
    // Tells whether the column that was read back has the expected values.
    std::function<bool(const CZeltoColumn&)> holds;
  } cases[] = {
      {"control: newest column keeps its link", [](CZeltoColumn&) {},
       [](const CZeltoColumn& c) {
         return c.linkKind == kLinkAddressValue && c.linkColumnName == "Id";
       }},
      {"version 3 has no link fields", [](CZeltoColumn& c) { c.version = 3; },
       [](const CZeltoColumn& c) { return c.linkKind == kLinkNone && c.linkColumnName.empty(); }},
      {"version 4, link kind 79 without link column takes the name",
       [](CZeltoColumn& c) {
         c.version = 4;
         c.linkColumnName.clear();
       },
       [](const CZeltoColumn& c) { return c.linkKind == 79 && c.linkColumnName == "Price"; }},
      {"link kind 78 without link column stays without one",
       [](CZeltoColumn& c) {
         c.linkKind = kLinkValue;
         c.linkColumnName.clear();
       },
       [](const CZeltoColumn& c) { return c.linkKind == 78 && c.linkColumnName.empty(); }},
      {"stored link kind 5 stays 5", [](CZeltoColumn& c) { c.linkKind = 5; },
       [](const CZeltoColumn& c) { return c.linkKind == 5; }},
      {"version 13 disables its histogram", [](CZeltoColumn& c) { c.version = 13; },
       [](const CZeltoColumn& c) { return c.histogram && c.histogramDisabled == 1; }},
      {"version 14 takes the importance input from the target input",
       [](CZeltoColumn& c) {
         c.version = 14;
         c.showTargetInput = 1;
         c.showImportanceInput = 0;
       },
       [](const CZeltoColumn& c) { return c.showImportanceInput == 1; }},
      {"version 15 keeps its own importance input",
       [](CZeltoColumn& c) {
         c.version = 15;
         c.showTargetInput = 1;
         c.showImportanceInput = 0;
       },
       [](const CZeltoColumn& c) { return c.showImportanceInput == 0; }},
      {"null score 0xFFFE reads as 65534", [](CZeltoColumn& c) { c.nullScore = 0xFFFE; },
       [](const CZeltoColumn& c) { return c.nullScore == 65534; }},
      {"null score -1 round trips through 0xFFFF", [](CZeltoColumn& c) { c.nullScore = -1; },
       [](const CZeltoColumn& c) { return c.nullScore == -1; }},
      {"target kind NUMERIC becomes Target is Best",
       [](CZeltoColumn& c) { c.targetKindName = "NUMERIC"; },
       [](const CZeltoColumn& c) { return c.targetKindName == "Target is Best"; }},
      {"target kind numeric in other case stays",
       [](CZeltoColumn& c) { c.targetKindName = "numeric"; },
       [](const CZeltoColumn& c) { return c.targetKindName == "numeric"; }},
      {"only the first <MIN> and <MAX> lose their brackets",
       [](CZeltoColumn& c) {
         c.reservedList = {"<MAX>", "<MIN>", "<MAX>", "<min>"};
       },
       [](const CZeltoColumn& c) {
         return c.reservedList == std::vector<std::string>{"MAX", "MIN", "<MAX>", "<min>"};
       }},
  };
  for (const Case& c : cases) {
    // A new full column for each case, so that edits do not add up. It has the newest version
    // unless the case sets another one.
    auto column = FullColumn();
    c.stored(*column);
    CZeltoColumn read;
    ReadAll(ColumnBytes(*column), read);
    EXPECT_TRUE(c.holds(read)) << c.what;
  }
}

TEST(ColumnTest, FailuresInsideTheColumnFailTheRead) {
  std::string good = ColumnBytes(*FullColumn());
  {
    // Shows that the uncut bytes can be read, so the failures below are caused by the damage done
    // to them.
    CZeltoColumn control;
    ReadAll(good, control);
  }
  // Ends inside the name string.
  EXPECT_EQ(RecordFailure<CZeltoColumn>(good.substr(0, 4)), ArchiveCause::kEndOfFile);
  // The histogram's version word (the last bytes before the version-8 values) made 2.
  auto column = FullColumn();
  CZeltoColumn read;
  std::string bytes = ColumnBytes(*column);
  // The histogram is also written alone, and its bytes are then searched for in the column. This
  // finds its place without an offset that would change with the fields before it.
  ArchiveWriter histogram;
  WriteFields(histogram, *column->histogram);
  std::size_t at = bytes.find(histogram.bytes());
  ASSERT_NE(at, std::string::npos);
  // A word is stored with its low byte first, so changing this one byte turns the version into 2,
  // which a histogram does not know. The failure inside the histogram has to reach the caller of
  // the column.
  bytes[at] = 2;
  EXPECT_EQ(RecordFailure<CZeltoColumn>(bytes), ArchiveCause::kBadIndex);
}

TEST(ColumnTest, Operations) {
  CR7zeltoDoc project;
  // Six different values, so that a result tells which entry was used: 10 for General Number, 11
  // for Currency, 15 for Scientific.
  project.grid.precisionDefaults = {10, 11, 12, 13, 14, 15};
  project.grid.nullScoreDefault = 33;
  CZeltoColumn c;
  // A column without a name still has a text to display, which is why hasName() is needed to tell
  // the two apart.
  EXPECT_EQ(c.displayName(), "Rank Column");
  EXPECT_FALSE(c.hasName());
  c.name = "Price";
  EXPECT_EQ(c.displayName(), "Price");
  EXPECT_TRUE(c.hasName());

  // The precision 0xFFFE asks for the project's default for the column's format. The lookup needs
  // a document and an exact format name, and gives 0xFFFF when either is missing. Other values are
  // returned as they are: 3 stays 3, and 0xFFFF is not looked up even with a document and a known
  // format.
  struct PrecisionCase {
    std::uint16_t precision;
    const char* format;
    bool owned;
    std::uint16_t expected;
  } precisionCases[] = {
      {3, "Currency", true, 3},                                    // own precision wins
      {0xFFFE, "Currency", true, 11},     {0xFFFE, "", true, 10},  // empty format: General Number
      {0xFFFE, "Scientific", true, 15},   {0xFFFE, "currency", true, 0xFFFF},  // exact names only
      {0xFFFE, "Date", true, 0xFFFF},     {0xFFFE, "Currency", false, 0xFFFF},
      {0xFFFF, "Currency", true, 0xFFFF},
  };
  for (const PrecisionCase& p : precisionCases) {
    c.precision = p.precision;
    c.formatName = p.format;
    // A null document detaches the column from the project, which the rows with false use.
    c.setDocument(p.owned ? &project : nullptr);
    EXPECT_EQ(c.effectivePrecision(), p.expected)
        << p.precision << " " << p.format << " " << p.owned;
  }

  // A null score of -2 asks for the grid's default: 0 without a document and 33 with this project.
  // The value -1 is a score of its own and is not replaced.
  c.nullScore = -2;
  c.setDocument(nullptr);
  EXPECT_EQ(c.effectiveNullScore(), 0);
  c.setDocument(&project);
  EXPECT_EQ(c.effectiveNullScore(), 33);
  c.nullScore = -1;
  EXPECT_EQ(c.effectiveNullScore(), -1);

  c.setImportance(100);
  EXPECT_EQ(c.importance, 100);
  // Importance goes up to 100. The value 101 is not cut to 100 but becomes 0.
  c.setImportance(101);
  EXPECT_EQ(c.importance, 0);
  c.setDisplayFlags(7);
  EXPECT_EQ(c.displayFlags, 7);
  // The highest accepted value is 7. Anything tested above it turns into 255, the mark for "use
  // the grid's default".
  c.setDisplayFlags(8);
  EXPECT_EQ(c.displayFlags, 255);
  // A small exponent is raised to 0.1, while 3.0 is kept.
  c.setExponent(0.05);
  EXPECT_EQ(c.exponent, 0.1);
  c.setExponent(3.0);
  EXPECT_EQ(c.exponent, 3.0);

  // Three names are replaced by the text that is stored for them, and the others are kept as
  // given. The replacement needs the exact spelling: "exact match" is stored unchanged and is then
  // an unknown kind. Finding the kind is less strict, as "more is best" in small letters is
  // recognised.
  struct KindCase {
    const char* given;
    const char* stored;
    TargetKind kind;
  } kinds[] = {
      {"Exact Match", "STRING LOOKUP", TargetKind::kExactMatch},
      {"Partial Match", "SUB STRING LOOKUP", TargetKind::kPartialMatch},
      {"Zip Code", "ZIP CODE", TargetKind::kZipCode},
      {"exact match", "exact match", TargetKind::kUnknown},
      {"more is best", "more is best", TargetKind::kMoreIsBest},
      {"", "", TargetKind::kUnknown},
  };
  for (const KindCase& k : kinds) {
    c.setTargetKind(k.given);
    EXPECT_EQ(c.targetKindName, k.stored);
    EXPECT_EQ(c.targetKind(), k.kind) << k.given;
  }
  // Small letters are accepted here, unlike in the precision lookup above, where "currency" finds
  // nothing. An empty format has the code -1.
  c.formatName = "date & time";
  EXPECT_EQ(c.formatCode(), 6);
  c.formatName = "";
  EXPECT_EQ(c.formatCode(), -1);
  c.dataTypeName = "zip code";
  EXPECT_EQ(c.dataTypeCode(), 6);
  // An empty type name does not give -1 as an empty format does, but the code 7.
  c.dataTypeName = "";
  EXPECT_EQ(c.dataTypeCode(), 7);

  EXPECT_EQ(c.valueMapIcons(), nullptr);
  // The column owns the value-map document, and valueMapIcons() points into it without copying.
  // The pointer is good for as long as the column keeps this document.
  c.valueMapDocument = std::make_unique<CMapDocument>();
  EXPECT_EQ(c.valueMapIcons(), &c.valueMapDocument->points);
}

// ---- grid ----

std::string GridBytes(const CZeltoGrid& grid) {
  // The bytes hold the grid with its connection and columns but nothing of the document around it.
  ArchiveWriter writer;
  WriteFields(writer, grid);
  return writer.bytes();
}

TEST(GridTest, EveryVersionReadsTheFieldsItStores) {
  const CZeltoGrid fresh;
  for (std::uint16_t version = 1; version <= CZeltoGrid::kNewestVersion; ++version) {
    auto sample = SampleProject();
    // A reference into the sample project, so sample has to live for the whole round.
    CZeltoGrid& full = sample->grid;
    full.version = version;
    // Values other than 0, so that a field that is cleared or not stored can be told from one that
    // was read.
    full.reservedWords = {1, 2, 3};
    full.reservedBytes = {1, 2, 3, 4, 5, 6};
    full.reservedByte7 = 9;
    full.reservedLongs = {1, 2, 3, 4, 5};
    CZeltoGrid read;
    ReadAll(GridBytes(full), read);
    EXPECT_EQ(read.rowLimit, 50u);
    EXPECT_EQ(read.minimumRank, 10);
    EXPECT_EQ(read.displayFlagsDefault, 3);
    EXPECT_EQ(read.reservedGridText, "grid");
    EXPECT_EQ(read.reservedWords[1], 0);  // always cleared
    EXPECT_EQ(read.reservedLongs[3], 4u);
    // The first four longs are in each version, and the fifth was added in version 2, so a version
    // 1 grid reads it as 0.
    EXPECT_EQ(read.reservedLongs[4], version >= 2 ? 5u : 0u);
    EXPECT_EQ(read.headingAlignmentDefault, version >= 2 ? 0 : fresh.headingAlignmentDefault);
    EXPECT_EQ(read.fontFlags[2], version >= 2 ? 1 : 0);
    EXPECT_EQ(read.connection.tableName, "Cars");
    ASSERT_EQ(read.columnCount(), 3u);
    EXPECT_EQ(read.column(2).name, "Colour");
    // Before version 3 the grid has no default null score, and columns that ask for it get 0.
    EXPECT_EQ(read.nullScoreDefault, version >= 3 ? 20 : 0);
    // For versions 1 to 3 the byte is not stored and becomes 4, not 0.
    EXPECT_EQ(read.reservedByte7, version >= 4 ? 9 : 4);
    EXPECT_EQ(read.preselectMinimum, version >= 5 ? 500u : fresh.preselectMinimum);
    // Up to version 5 the alignments are fixed at 2 and 0. The sample holds 1 and 2, so a stored
    // value cannot be mistaken for the fixed one.
    EXPECT_EQ(read.alignmentDefaultNumeric, version >= 6 ? 1 : 2);
    EXPECT_EQ(read.alignmentDefaultOther, version >= 6 ? 2 : 0);
    EXPECT_EQ(read.precisionDefaults,
              version >= 6 ? full.precisionDefaults : fresh.precisionDefaults);
  }
}

TEST(GridTest, VersionOneLayoutAndStoredFixUps) {
  // Written by hand like the column layout above, so the positions of the oldest version do not
  // depend on the grid writer.
  ArchiveWriter w;
  w.writeWord(1);
  w.writeWord(1);
  w.writeByte(0);
  w.writeByte(0);
  w.writeDword(0);
  w.writeDword(0);
  w.writeDword(40);  // rowLimit
  w.writeDword(0);
  // Stored as 5 and expected as 0 below: the word takes up its place in the archive, but its value
  // is dropped.
  w.writeWord(5);  // reservedWords 2, cleared
  w.writeWord(7);  // minimumRank
  w.writeByte(0);
  w.writeString("");
  w.writeByte(0);
  w.writeByte(0);
  w.writeByte(0);
  w.writeWord(0);
  w.writeByte(6);    // displayFlagsDefault, right after reservedWords 3
  w.writeDword(99);  // reservedLongs 4
  w.writeByte(0);    // two font flags only
  w.writeByte(0);
  WriteFields(w, CZeltoConnection());
  // No columns are stored, so a column left in the grid after reading can only be the one it held
  // before.
  w.writeCount(0);
  CZeltoGrid grid;
  grid.columns.push_back(std::make_shared<CZeltoColumn>());  // dropped before reading
  ReadAll(w.bytes(), grid);
  EXPECT_EQ(grid.rowLimit, 40u);
  EXPECT_EQ(grid.minimumRank, 7);
  EXPECT_EQ(grid.displayFlagsDefault, 6);
  EXPECT_EQ(grid.reservedLongs[3], 99u);
  EXPECT_EQ(grid.reservedWords[1], 0);
  // Version 1 does not store this field, so the default of a new grid remains.
  EXPECT_EQ(grid.headingAlignmentDefault, 1);
  EXPECT_EQ(grid.columnCount(), 0u);

  // A stored reservedByte7 of 0 reads as 4.
  auto sample = SampleProject();
  // This grid has the newest version, so the 0 really is stored. Reading replaces it with the same
  // 4 that older versions get.
  sample->grid.reservedByte7 = 0;
  CZeltoGrid read;
  ReadAll(GridBytes(sample->grid), read);
  EXPECT_EQ(read.reservedByte7, 4);
}

TEST(GridTest, ColumnReferenceFailures) {
  auto sample = SampleProject();
  std::string good = GridBytes(sample->grid);
  {
    CZeltoGrid control;
    ReadAll(good, control);
  }
  // The class name made unknown, and the schema made 1.
  std::size_t name = good.find("CZeltoColumn");
  ASSERT_NE(name, std::string::npos);
  std::string unknown = good;
  // The name has twelve letters, so offset 11 is the last one. The length stays the same, and only
  // the class becomes unknown.
  unknown[name + 11] = 'X';
  EXPECT_EQ(RecordFailure<CZeltoGrid>(unknown), ArchiveCause::kBadClass);
  std::string schema = good;
  // Two bytes before the name is its length and two bytes before that the schema, so this is the
  // schema's low byte.
  schema[name - 4] = 1;  // WORD 0xFFFF, WORD schema, WORD length, name
  EXPECT_EQ(RecordFailure<CZeltoGrid>(schema), ArchiveCause::kBadSchema);
  // A column tagged with a class index never assigned.
  std::size_t second = good.find(std::string("\x01\x80", 2), name);  // 0x8000 + 1
  ASSERT_NE(second, std::string::npos);
  std::string badIndex = good;
  // The tag 0x8001 is stored as 01 80. With a low byte of 0x60 it asks for class index 96, far
  // more than this archive assigns.
  badIndex[second] = 0x60;
  EXPECT_EQ(RecordFailure<CZeltoGrid>(badIndex), ArchiveCause::kBadIndex);
  // A grade symbol where a column belongs: a version-2 grid ends with its column array.
  CZeltoGrid grid;
  // Ending with the columns allows the test to replace the array at the end of the bytes. The grid
  // has no columns of its own, so its class index is still free when the tail begins.
  grid.version = 2;
  std::string bytes = GridBytes(grid);
  bytes.resize(bytes.size() - 2);  // the count of 0
  ArchiveWriter tail;
  tail.writeCount(1);
  CGradeSymbol symbol;
  // The tail comes from a writer of its own, so the symbol is tagged with its class name and can
  // be read without anything before it.
  tail.writeObject(&symbol, [&](ArchiveWriter& out) { WriteFields(out, symbol); });
  // The class is known to the archive but is not a column, and the cause is the same as for an
  // unknown class.
  EXPECT_EQ(RecordFailure<CZeltoGrid>(bytes + tail.bytes()), ArchiveCause::kBadClass);
  // A null column reference.
  ArchiveWriter nullTail;
  nullTail.writeCount(1);
  // A reference of 0 has the same cause here as in the array of grade symbols.
  nullTail.writeWord(0);
  EXPECT_EQ(RecordFailure<CZeltoGrid>(bytes + nullTail.bytes()), ArchiveCause::kBadIndex);
}

// ---- document ----

TEST(DocumentTest, EveryVersionReadsTheFieldsItStores) {
  for (std::uint16_t version = 1; version <= CR7zeltoDoc::kNewestVersion; ++version) {
    auto full = SampleProject();
    // Sets the version of the document alone. The grid and the other records inside carry versions
    // of their own, so they are read in full at each step.
    full->version = version;
    CR7zeltoDoc read;
    ReadAll(ProjectFileBytes(*full), read);
    EXPECT_EQ(read.reservedText, "reserved");
    EXPECT_EQ(read.searchWithoutTargets, 0);
    EXPECT_EQ(read.rowsToSearch, 25000u);
    EXPECT_EQ(read.columnCount(), 3u);
    EXPECT_EQ(read.grades.gradeCount(), 2u);
    EXPECT_EQ(read.pageInfo.pageText, "page");
    bool v2 = version >= 2;
    EXPECT_EQ(read.pageTitle, v2 ? "Find a car" : "");
    EXPECT_EQ(read.searchHeaderFile, v2 ? "sh.htm" : "");
    EXPECT_EQ(read.searchFooterFile, v2 ? "sf.htm" : "");
    EXPECT_EQ(read.resultsHeaderFile, v2 ? "rh.htm" : "");
    EXPECT_EQ(read.resultsFooterFile, v2 ? "rf.htm" : "");
    // The project info was added in version 3, and older documents leave its texts empty.
    EXPECT_EQ(read.projectInfo.infoText1, version >= 3 ? "Cars" : "");
    const char* extras[] = {"e1", "e2", "e3", "e4", "e5", "e6"};
    // The first version that stores each extra text. A version 5 document has e1 to e4 and leaves
    // the last two empty.
    const int since[] = {4, 4, 5, 5, 6, 7};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(read.extraTexts[i], version >= since[i] ? extras[i] : "") << version << " " << i;
    }
    EXPECT_EQ(read.trailerCode, version >= 7 ? 0x12345678u : 0u);
  }
}

// The other tests find the texts by reading them back, which cannot show a swap made in both
// writer and reader. This one looks at the bytes.
TEST(DocumentTest, PageTextsAreStoredTitleSearchHeaderSearchFooterResultsHeaderFooter) {
  auto project = SampleProject();
  std::string bytes = ProjectFileBytes(*project);
  std::size_t title = bytes.find("Find a car");
  ASSERT_NE(title, std::string::npos);
  // The title has 10 letters, so the search starts right behind it. Each of the four names takes 7
  // bytes, a length byte of 6 and six letters, which makes 28.
  EXPECT_EQ(bytes.substr(title + 10, 7 * 4),
            std::string("\x06sh.htm\x06sf.htm\x06rh.htm\x06rf.htm"));
}

// Covers the document with its nested records, including the class tags of the columns and grade
// symbols, which have to be numbered the same way the second time.
TEST(DocumentTest, NewestVersionsRewriteTheSameBytes) {
  std::string first = ProjectFileBytes(*SampleProject());
  CR7zeltoDoc read;
  ReadAll(first, read);
  EXPECT_EQ(ProjectFileBytes(read), first);
}

TEST(DocumentTest, AnArchiveEndingInsideAStringFails) {
  std::string bytes = ProjectFileBytes(*SampleProject());
  // version word, length byte 8 of "reserved", then three of its bytes
  EXPECT_EQ(RecordFailure<CR7zeltoDoc>(bytes.substr(0, 2 + 1 + 3)), ArchiveCause::kEndOfFile);
  // One byte short of the end, the last field is incomplete. The read has to fail even though the
  // rest of the document is there.
  EXPECT_EQ(RecordFailure<CR7zeltoDoc>(bytes.substr(0, bytes.size() - 1)),
            ArchiveCause::kEndOfFile);
}

}  // namespace
}  // namespace zelto

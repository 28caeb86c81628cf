/*
 * Checks that value maps and histograms read back from archive bytes as expected, and that what is
 * written reads back the same. The map tests mostly assemble their input with RawList and
 * RawDocument, which bypass the map writers, so an error shared by reader and writer cannot hide
 * there; the round-trip test then joins the two. A list's bytes are built first and spliced into a
 * document, so list version and document version vary independently. The histogram tests start
 * from buckets in memory, write them with WriteFields, and damage single bytes of the result to
 * provoke failures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/archive_failure_fixture.h"
#include "model/archive_field_writer.h"
#include "model/archive_reader.h"
#include "model/archive_writer.h"
#include "model/histogram.h"
#include "model/map_document.h"
#include "model/map_document_writer.h"

namespace zelto {
namespace {

using testing::Bytes;
using testing::ReadFailure;

// A point list written by hand: version, WORD count, entries of key, x, y (and flag for 4).
struct RawEntry {
  std::string key;
  // Unsigned 16-bit, as stored, so a row can hold 0x7FFF or 0xFFFF directly. The flag is dropped
  // by RawList unless the list has version 4.
  std::uint16_t x, y, flag;
};
// Accepts any version word without checking it, which lets the failure tests build lists of
// versions 0 and 5.
std::string RawList(std::uint16_t version, const std::vector<RawEntry>& entries) {
  ArchiveWriter w;
  w.writeWord(version);
  w.writeWord(static_cast<std::uint16_t>(entries.size()));
  for (const RawEntry& e : entries) {
    w.writeString(e.key);
    w.writeWord(e.x);
    w.writeWord(e.y);
    if (version == 4) w.writeWord(e.flag);
  }
  return w.bytes();
}

// `list` is inserted as finished bytes, so a broken list can sit inside an otherwise well-formed
// document.
std::string RawDocument(std::uint16_t version, const std::string& list,
                        const std::vector<std::string>& unplaced = {}) {
  ArchiveWriter w;
  w.writeWord(version);
  for (int i = 0; i < 6; ++i) w.writeString("t" + std::to_string(i));
  w.writeCount(static_cast<std::uint32_t>(unplaced.size()));
  for (const auto& name : unplaced) w.writeString(name);
  w.writeBytes(list);
  // Versions below 4 get no trailer. The values differ by position and by group (0 up, 100 up, 200
  // up), so a read that is shifted by a field does not match by chance.
  if (version == 4) {
    for (int i = 0; i < 4; ++i) w.writeWord(static_cast<std::uint16_t>(i));
  } else if (version >= 5) {
    for (int i = 0; i < 11; ++i) w.writeWord(static_cast<std::uint16_t>(100 + i));
    for (int i = 0; i < 3; ++i) w.writeString("x" + std::to_string(i));
    for (int i = 0; i < (version == 5 ? 3 : 4); ++i)
      w.writeWord(static_cast<std::uint16_t>(200 + i));
  }
  return w.bytes();
}

// Also checks that the document used up every byte, so each test calling this verifies the length
// of the trailer too. It does not suit unknown document versions, whose reading stops early.
CMapDocument ReadDocument(const std::string& bytes) {
  ArchiveReader reader(bytes);
  CMapDocument document;
  document.readFrom(reader);
  EXPECT_EQ(reader.remaining(), 0u);
  return document;
}

// Each row stores one entry and states what must come back. The scaled rows pin down truncation:
// in version 1, 15 times 0.7 is 10.5 and gives 10; in version 2, 10 times 4/7 is about 5.71 and
// gives 5, where rounding would give 6. The row with 0xFFFF expects 65535, so coordinates must not
// be sign-extended to -1.
TEST(ValueMapTest, ListVersionsScaleAndPlaceEntries) {
  struct Row {
    const char* label;
    std::uint16_t version;
    std::uint16_t x, y;
    bool present;
    std::int32_t expectX, expectY, expectFlag;
  } rows[] = {
      {"version 4 as stored, flag kept", 4, 100, 15, true, 100, 15, 9},
      {"version 1 times 0.7", 1, 100, 15, true, 70, 10, 0},
      {"version 1 cut toward zero", 1, 1, 1, true, 0, 0, 0},
      {"version 2 times 4/7", 2, 100, 10, true, 57, 5, 0},
      {"version 3 as stored", 3, 100, 10, true, 100, 10, 0},
      {"version 3 at 0x7FFF is unplaced", 3, 0x7FFF, 12, false, 0, 0, 0},
      {"version 3 y at 0x7FFF is unplaced", 3, 12, 0x7FFF, false, 0, 0, 0},
      {"version 4 at 0x7FFF is ordinary", 4, 0x7FFF, 12, true, 0x7FFF, 12, 9},
      {"version 4 full range", 4, 0xFFFF, 0, true, 0xFFFF, 0, 9},
  };
  for (const Row& row : rows) {
    C2dMapIconList list;
    std::vector<std::string> unplaced;
    // The flag is 9 for every row, but RawList writes it for version 4 alone; the older versions
    // must therefore come back with the default 0.
    std::string bytes = RawList(row.version, {{"Red", row.x, row.y, 9}});
    ArchiveReader reader(bytes);
    list.readFrom(reader, &unplaced);
    const MapPoint* point = list.find("Red");
    EXPECT_EQ(point != nullptr, row.present) << row.label;
    if (point != nullptr) {
      EXPECT_EQ(point->x, row.expectX) << row.label;
      EXPECT_EQ(point->y, row.expectY) << row.label;
      EXPECT_EQ(point->listFlag, row.expectFlag) << row.label;
    } else {
      // An entry missing from the map must have handed its key to `unplaced`, once and with
      // nothing else beside it.
      EXPECT_EQ(unplaced, std::vector<std::string>{"Red"}) << row.label;
    }
  }
}

TEST(ValueMapTest, LaterEntryWithTheSameKeyWins) {
  std::string bytes = RawList(4, {{"Red", 1, 2, 0}, {"Blue", 3, 4, 0}, {"Red", 5, 6, 1}});
  ArchiveReader reader(bytes);
  C2dMapIconList list;
  list.readFrom(reader);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.find("Red")->x, 5);
  EXPECT_EQ(list.find("Red")->listFlag, 1);
  EXPECT_EQ(list.find("red"), nullptr);  // keys are exact
  EXPECT_EQ(list.begin()->key, "Red");   // in the place of the first arrival
}

// The same version-3 list is put into two documents, so the difference in outcome comes from the
// document's version and not from the list's.
TEST(ValueMapTest, UnplacedKeysSurviveOnlyInDocumentVersion3) {
  std::string list = RawList(3, {{"Lost", 0x7FFF, 12, 0}, {"Here", 1, 2, 0}});
  CMapDocument three = ReadDocument(RawDocument(3, list, {"Old"}));
  // The stored names come first and the keys from the list are appended, so reading the list must
  // not replace what was read before it.
  EXPECT_EQ(three.unplacedNames, (std::vector<std::string>{"Old", "Lost"}));
  EXPECT_EQ(three.points.size(), 1u);
  CMapDocument four = ReadDocument(RawDocument(4, list, {"Old"}));
  EXPECT_EQ(four.unplacedNames, std::vector<std::string>{"Old"});
  // A new document starts with eleven zero words here; reading version 4 must replace them with
  // the four stored ones, not add to them.
  EXPECT_EQ(four.trailerWords, (std::vector<std::uint16_t>{0, 1, 2, 3}));
}

TEST(ValueMapTest, DocumentVersionsSkipTheirTrailers) {
  std::string list = RawList(4, {{"A", 1, 2, 1}});
  for (std::uint16_t version : {2, 3, 4, 5, 6}) {
    CMapDocument document = ReadDocument(RawDocument(version, list));
    EXPECT_EQ(document.version, version);
    // The last of the six texts is checked because it is right only if the five before it were
    // read in full.
    EXPECT_EQ(document.mapTexts[5], "t5");
    EXPECT_EQ(document.points.size(), 1u) << version;
    if (version >= 5) {
      EXPECT_EQ(document.trailerWords.size(), 11u);
      EXPECT_EQ(document.trailerTexts, (std::vector<std::string>{"x0", "x1", "x2"}));
      EXPECT_EQ(document.trailerEndWords.size(), version == 5 ? 3u : 4u);
    }
  }
  // Version 1 keeps its unplaced names behind a plain WORD count.
  ArchiveWriter w;
  // Built by hand because RawDocument writes the number of names with writeCount. Version 1 has no
  // trailer, so the list ends the file.
  w.writeWord(1);
  for (int i = 0; i < 6; ++i) w.writeString("");
  w.writeWord(2);
  w.writeString("u1");
  w.writeString("u2");
  w.writeBytes(list);
  CMapDocument one = ReadDocument(w.bytes());
  EXPECT_EQ(one.unplacedNames, (std::vector<std::string>{"u1", "u2"}));
}

TEST(ValueMapTest, UnknownDocumentVersionIsAnEmptyMap) {
  // The values lie on both sides of the valid range 1 to 6, plus the largest word.
  for (std::uint16_t version : {0, 7, 0xFFFF}) {
    std::string bytes = RawDocument(version, RawList(4, {{"A", 1, 2, 1}}));
    ArchiveReader reader(bytes);
    CMapDocument document;
    document.readFrom(reader);
    EXPECT_TRUE(document.points.empty()) << version;
    // Just the two bytes of the version word are consumed and the rest stays unread, without an
    // exception.
    EXPECT_EQ(reader.position(), 2u);
  }
}

TEST(ValueMapTest, BrokenFilesFail) {
  auto readDocument = [](ArchiveReader& r) {
    CMapDocument d;
    d.readFrom(r);
  };
  std::string good = RawDocument(6, RawList(4, {{"A", 1, 2, 1}}));
  // Shows that the undamaged form reads, so the failures below come from the change made in each
  // case.
  ASSERT_EQ(ReadDocument(good).points.size(), 1u);  // control
  // Versions 5 and 0 are the nearest values outside 1 to 4. Unlike an unknown document version, an
  // unknown list version is an error.
  EXPECT_EQ(ReadFailure(RawDocument(6, RawList(5, {})), readDocument), ArchiveCause::kBadIndex);
  EXPECT_EQ(ReadFailure(RawDocument(6, RawList(0, {})), readDocument), ArchiveCause::kBadIndex);
  // Cuts the last trailer word in half, so the failure comes at the very end of the document.
  EXPECT_EQ(ReadFailure(good.substr(0, good.size() - 1), readDocument), ArchiveCause::kEndOfFile);
  // A list announcing 65535 entries in a few bytes fails at once.
  EXPECT_EQ(ReadFailure(RawDocument(6, Bytes({4, 0, 0xFF, 0xFF, 1, 'A'})), readDocument),
            ArchiveCause::kEndOfFile);
}

// Runs all 24 pairs of document and list version. For list versions 1 and 2 it depends on the
// writer choosing a stored coordinate that scales back exactly: x = 97 in version 1 is stored as
// 139, since 139 times 0.7 is 97.3 and is cut to 97.
TEST(ValueMapTest, WriterRoundTripsEveryVersion) {
  for (std::uint16_t docVersion = 1; docVersion <= 6; ++docVersion) {
    for (std::uint16_t listVersion = 1; listVersion <= 4; ++listVersion) {
      CMapDocument document;
      document.version = docVersion;
      document.mapTexts[0] = "title";
      document.unplacedNames = {"u"};
      document.points.version = listVersion;
      for (std::int32_t i = 0; i < 40; ++i) {
        // x reaches 3783 and y 507, so no entry hits 0x7FFF, which a version-3 list would read
        // back as unplaced.
        document.points.insert({"k" + std::to_string(i), i * 97 % 30000, i * 13, i % 2});
      }
      // A new document carries the four closing words of version 6, while version 5 has three, so
      // this version needs a trailer of its own.
      if (docVersion == 5) {
        document.trailerWords.assign(11, 7);
        document.trailerTexts = {"a", "b", "c"};
        document.trailerEndWords = {1, 2, 3};
      }
      std::string bytes = MapDocumentBytes(document);
      CMapDocument read = ReadDocument(bytes);
      ASSERT_EQ(read.points.size(), 40u);
      for (const MapPoint& point : document.points) {
        const MapPoint* back = read.points.find(point.key);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->x, point.x) << docVersion << "/" << listVersion << " " << point.key;
        EXPECT_EQ(back->y, point.y);
        EXPECT_EQ(back->listFlag, listVersion == 4 ? point.listFlag : 0);
      }
      EXPECT_EQ(read.unplacedNames, document.unplacedNames);
      // Writing the document that was read must give identical bytes. This is also the check that
      // covers the map texts and trailers, which are not compared one by one.
      EXPECT_EQ(MapDocumentBytes(read), bytes) << docVersion << "/" << listVersion;
    }
  }
}

// The version decides what gets stored: a kind code given to a version-1 bucket stays in memory
// but does not reach the archive.
CZBucket MakeBucket(std::uint16_t version, std::int16_t sqlType, std::int16_t kind, SCValue low,
                    SCValue high, std::uint16_t rows) {
  CZBucket bucket;
  bucket.version = version;
  bucket.sqlType = sqlType;
  bucket.kindCode = kind;
  bucket.low = low;
  bucket.high = high;
  bucket.rowCount = rows;
  return bucket;
}

TEST(HistogramTest, ReadsBucketsOfBothVersions) {
  CZHistogram histogram;
  histogram.buckets.push_back(
      std::make_unique<CZBucket>(MakeBucket(2, 4, 0, SCValue(1.0), SCValue(5.0), 17)));
  histogram.buckets.push_back(std::make_unique<CZBucket>(
      MakeBucket(1, 12, 5, SCValue(std::string("10000")), SCValue(std::string("20000")), 3)));
  ArchiveWriter writer;
  WriteFields(writer, histogram);
  EXPECT_EQ(writer.bytes().find("CZBucket"), std::string::npos);  // buckets carry no tags

  ArchiveReader reader(writer.bytes());
  CZHistogram read;
  read.readFrom(reader);
  EXPECT_EQ(reader.remaining(), 0u);
  ASSERT_EQ(read.bucketCount(), 2u);
  EXPECT_EQ(read.bucket(0).version, 2);
  EXPECT_EQ(read.bucket(0).sqlType, 4);
  EXPECT_EQ(read.bucket(0).rowCount, 17);
  EXPECT_EQ(read.bucket(0).high.numberValue(), 5.0);
  // MakeBucket does not set this field; a bucket fresh from the archive must have -1 in it.
  EXPECT_EQ(read.bucket(0).workingScore, -1);
  EXPECT_EQ(read.bucket(1).kindCode, 0);  // version 1 stores no kind code
  EXPECT_EQ(read.bucket(1).low.textValue(), "10000");

  // Comparing a second writing covers the fields not checked above. The bytes agree although the
  // second bucket's kind code went from 5 to 0, because version 1 never stored it.
  ArchiveWriter again;
  WriteFields(again, read);
  std::string expected = writer.bytes();
  EXPECT_EQ(again.bytes(), expected);
}

TEST(HistogramTest, EmptyHistogramIsTwoWords) {
  // Version 1, then a count of 0, each with its low byte first.
  std::string bytes = Bytes({1, 0, 0, 0});
  ArchiveReader reader(bytes);
  CZHistogram histogram;
  histogram.readFrom(reader);
  EXPECT_EQ(histogram.bucketCount(), 0u);
  EXPECT_EQ(reader.remaining(), 0u);
}

TEST(HistogramTest, BadVersionsAndShortFilesFail) {
  auto readHistogram = [](ArchiveReader& r) {
    CZHistogram h;
    h.readFrom(r);
  };
  CZHistogram histogram;
  histogram.buckets.push_back(
      std::make_unique<CZBucket>(MakeBucket(2, 4, 0, SCValue(1.0), SCValue(2.0), 1)));
  ArchiveWriter good;
  WriteFields(good, histogram);
  std::string bytes = good.bytes();
  {
    ArchiveReader control(bytes);
    CZHistogram h;
    h.readFrom(control);
    EXPECT_EQ(h.bucketCount(), 1u);
  }
  std::string version2 = bytes;
  // Byte 0 is the low byte of the histogram's own version word.
  version2[0] = 2;
  EXPECT_EQ(ReadFailure(version2, readHistogram), ArchiveCause::kBadIndex);
  std::string bucket3 = bytes;
  // After the version and count words, byte 4 begins the first bucket's version word, as no tag
  // comes before it. The values 3 and 0 are the neighbours of the valid versions 1 and 2.
  bucket3[4] = 3;
  EXPECT_EQ(ReadFailure(bucket3, readHistogram), ArchiveCause::kBadIndex);
  std::string bucket0 = bytes;
  bucket0[4] = 0;
  EXPECT_EQ(ReadFailure(bucket0, readHistogram), ArchiveCause::kBadIndex);
  // 0xFFFF buckets (no escape) in a short file: end of file before anything is allocated.
  EXPECT_EQ(ReadFailure(Bytes({1, 0, 0xFF, 0xFF}) + std::string(16, '\0'), readHistogram),
            ArchiveCause::kEndOfFile);
  EXPECT_EQ(ReadFailure(bytes.substr(0, bytes.size() - 1), readHistogram),
            ArchiveCause::kEndOfFile);
}

TEST(HistogramTest, CountOf0xFFFFMeans65535Buckets) {
  CZHistogram histogram;
  for (int i = 0; i < 0xFFFF; ++i) {
    histogram.buckets.push_back(std::make_unique<CZBucket>(
        MakeBucket(2, 4, 0, SCValue(double(i)), SCValue(double(i + 1)), 1)));
  }
  ArchiveWriter writer;
  WriteFields(writer, histogram);
  // The count word holds 0xFFFF as the number itself, not as a mark that a wider count follows.
  // Reading back to the last byte confirms that the reader takes it the same way.
  EXPECT_EQ(writer.bytes().substr(0, 4), Bytes({1, 0, 0xFF, 0xFF}));
  ArchiveReader reader(writer.bytes());
  CZHistogram read;
  read.readFrom(reader);
  EXPECT_EQ(read.bucketCount(), 65535u);
  EXPECT_EQ(reader.remaining(), 0u);
}

// A numeric range includes its low bound and excludes its high one: 10 is held, 20 is not. With
// equal bounds that rule alone would hold nothing, so the bucket from 7 to 7 must still accept 7.
TEST(HistogramTest, BucketHoldsValues) {
  CZBucket range = MakeBucket(2, 4, 0, SCValue(10.0), SCValue(20.0), 5);
  EXPECT_TRUE(range.holds(SCValue(10.0)));
  EXPECT_TRUE(range.holds(SCValue(19.5)));
  EXPECT_FALSE(range.holds(SCValue(20.0)));
  CZBucket point = MakeBucket(2, 4, 0, SCValue(7.0), SCValue(7.0), 5);
  EXPECT_TRUE(point.holds(SCValue(7.0)));
  CZBucket text = MakeBucket(1, 12, 0, SCValue(std::string("b")), SCValue(std::string("d")), 5);
  EXPECT_TRUE(text.holds(SCValue(std::string("b"))));
  EXPECT_FALSE(text.holds(SCValue(std::string("c"))));  // character buckets compare by equality
  CZBucket zip =
      MakeBucket(2, 1, 5, SCValue(std::string("10000")), SCValue(std::string("20000")), 5);
  // The text lies strictly between the bounds, so this bucket, with kind code 5, has to compare as
  // a range, unlike the text bucket above.
  EXPECT_TRUE(zip.holds(SCValue(std::string("15000"))));
}

}  // namespace
}  // namespace zelto

// Histograms as pre-selection reads them: range buckets of about equal counts whose bounds chain
// and end at the maximum, value buckets most frequent first, and the 16-bit count limit (split
// ranges, capped values, cut lists) reported in the note. Also the design merge and the refusals
// shared by init and scan.
#include "tools/zelto_project/histogram_builder.h"

#include <gtest/gtest.h>

#include "tools/project_json.h"
#include "tools/zelto_project/design_merge.h"
#include "tools/zelto_project/project_design.h"

namespace zelto {
namespace {

// Keeps the given order, so the pairs must be listed in ascending value order as the range builder
// requires.
std::vector<ValueRun> NumberRuns(const std::vector<std::pair<double, std::uint64_t>>& runs) {
  std::vector<ValueRun> out;
  for (auto [value, count] : runs) out.push_back(ValueRun{SCValue(value), count});
  return out;
}

// Adds up the stored 16-bit counts in 64 bits. A count capped at 65535 therefore lowers this sum,
// while rowsInBuckets keeps the full rows.
std::uint64_t Sum(const CZHistogram& h) {
  std::uint64_t sum = 0;
  for (const auto& b : h.buckets) sum += b->rowCount;
  return sum;
}

// Bounds in order: low <= high in each bucket, each high is the next bucket's low (a bucket of one
// value alone ends at that value), the last high is the largest value.
void ExpectChainedNumbers(const CZHistogram& h, double maximum) {
  // Leaves this helper on an empty histogram, before back() below is called on an empty vector.
  // The calling test goes on.
  ASSERT_GT(h.bucketCount(), 0u);
  for (std::size_t i = 0; i < h.bucketCount(); ++i) {
    const CZBucket& b = h.bucket(i);
    EXPECT_LE(b.low.number, b.high.number) << i;
    EXPECT_EQ(b.low.type, kTypeNumeric);
    if (i + 1 < h.bucketCount()) {
      const CZBucket& next = h.bucket(i + 1);
      EXPECT_LE(b.high.number, next.low.number) << i;
      // Pieces of a split value have low = high, and the bucket after them may start at a larger
      // value, so only real ranges must touch the next one.
      if (b.low.number != b.high.number) {
        EXPECT_EQ(b.high.number, next.low.number) << i;
      }
    }
  }
  EXPECT_EQ(h.buckets.back()->high.number, maximum);
}

// 3000 rows over 10 buckets make a target of 300, which 100 values of 3 rows fill exactly. The
// first bucket holds 0.5 to 50, so the second must start at the 101st value, 50.5.
TEST(RangeHistogram, EqualCountsChainedBoundsAndTheMaximumLast) {
  std::vector<std::pair<double, std::uint64_t>> runs;
  for (int v = 1; v <= 1000; ++v) runs.push_back({v * 0.5, 3});
  BuiltHistogram built = BuildRangeHistogram(NumberRuns(runs), 8, 0, 10);
  const CZHistogram& h = *built.histogram;
  EXPECT_EQ(h.bucketCount(), 10u);
  EXPECT_EQ(Sum(h), 3000u);
  for (const auto& b : h.buckets) {
    EXPECT_EQ(b->rowCount, 300);
    EXPECT_EQ(b->sqlType, 8);
    EXPECT_EQ(b->kindCode, 0);
  }
  ExpectChainedNumbers(h, 500.0);
  EXPECT_EQ(h.bucket(0).low.number, 0.5);
  EXPECT_EQ(h.bucket(1).low.number, 50.5);
  EXPECT_TRUE(built.note.empty());
}

// The target is 10 rows a bucket. The values 1, 2, 5 and 7 each reach it alone and close their
// bucket, so 5 keeps its 50 rows together. The value 9 leaves 2 rows; 2 * 2 is below 10 and 28 + 2
// fits, so Finish merges them.
TEST(RangeHistogram, AValueIsNeverSplitAndASmallRemainderJoinsTheBucketBefore) {
  // 10 buckets wanted over 100 rows: the value 5 alone holds 50 rows.
  BuiltHistogram built =
      BuildRangeHistogram(NumberRuns({{1, 10}, {2, 10}, {5, 50}, {7, 28}, {9, 2}}), 4, 0, 10);
  const CZHistogram& h = *built.histogram;
  EXPECT_EQ(Sum(h), 100u);
  ExpectChainedNumbers(h, 9);
  ASSERT_EQ(h.bucketCount(), 4u);
  EXPECT_EQ(h.bucket(2).low.number, 5);
  EXPECT_EQ(h.bucket(2).rowCount, 50);
  EXPECT_EQ(h.bucket(3).rowCount, 30);  // 28 + the remainder of 2
}

// The target is 2002 rows. The value 2 closes the open bucket of value 1 and becomes four pieces.
// The 100 rows of value 3 are a small remainder, but they keep their own bucket because the one
// before is a piece of a split value.
TEST(RangeHistogram, ValuesWithMoreThan65535RowsAreSplitIntoBucketsOfTheirOwn) {
  BuiltHistogram built =
      BuildRangeHistogram(NumberRuns({{1, 100}, {2, 200000}, {3, 100}}), 4, 0, 100);
  const CZHistogram& h = *built.histogram;
  EXPECT_EQ(Sum(h), 200200u);
  EXPECT_EQ(built.rowsInBuckets, 200200u);
  int ofTwo = 0;
  for (const auto& b : h.buckets) {
    EXPECT_LE(b->rowCount, 65535);
    if (b->low.number == 2) {
      EXPECT_EQ(b->high.number, 2);
      ++ofTwo;
    }
  }
  EXPECT_EQ(ofTwo, 4);  // 200000 rows in four shares of 50000
  EXPECT_EQ(h.bucket(0).high.number, 2);
  EXPECT_EQ(h.buckets.back()->high.number, 3);
  EXPECT_NE(built.note.find("split"), std::string::npos);
}

// Five buckets would need 200000 rows each, so the target is clamped to 65535. A bucket takes 65
// values, as a 66th would make 66000 rows. That gives 15 buckets of 65000 and a last one of 25000,
// which is below half the target but does not fit into the bucket before.
TEST(RangeHistogram, ManyRowsGiveMoreBucketsThanAskedRatherThanOverflow) {
  std::vector<std::pair<double, std::uint64_t>> runs;
  for (int v = 0; v < 1000; ++v) runs.push_back({static_cast<double>(v), 1000});
  BuiltHistogram built = BuildRangeHistogram(NumberRuns(runs), 4, 0, 5);  // 1,000,000 rows
  EXPECT_EQ(Sum(*built.histogram), 1000000u);
  EXPECT_GE(built.histogram->bucketCount(), 16u);
  for (const auto& b : built.histogram->buckets) EXPECT_LE(b->rowCount, 65535);
  EXPECT_TRUE(built.note.empty());
}

// 60 rows over 6 buckets give 10 rows, or five days, a bucket. Low and high therefore fall on
// different days even in the last bucket, which runs from 26 to 30 January.
TEST(RangeHistogram, DateTimesChainByDayAndTime) {
  std::vector<ValueRun> runs;
  for (int d = 0; d < 30; ++d)
    runs.push_back(ValueRun{SCValue(ZTime::FromDateCell(2024, 1, d + 1)), 2});
  BuiltHistogram built = BuildRangeHistogram(runs, 9, 0, 6);
  const CZHistogram& h = *built.histogram;
  ASSERT_EQ(h.bucketCount(), 6u);
  for (std::size_t i = 0; i + 1 < h.bucketCount(); ++i) {
    EXPECT_LT(h.bucket(i).low.time.day, h.bucket(i).high.time.day);
    EXPECT_EQ(h.bucket(i).high.time.day, h.bucket(i + 1).low.time.day);
  }
  EXPECT_EQ(h.buckets.back()->high.time.day, ZTime::JulianDay(1, 30, 2024));
  EXPECT_EQ(Sum(h), 60u);
}

// A total of 0 still gives a target of 1 row, and Finish returns before it looks at any planned
// bucket. The result is an empty histogram, not a null pointer.
TEST(RangeHistogram, NoValuesGiveNoBuckets) {
  BuiltHistogram built = BuildRangeHistogram({}, 4, 0);
  ASSERT_NE(built.histogram, nullptr);
  EXPECT_EQ(built.histogram->bucketCount(), 0u);
}

// The first four runs fill the heap. Its front is Red, which ties with Blue at 5 rows and loses on
// byte order. Zinc, with 1 row, is weaker still, so it is only counted as left out.
TEST(ValueHistogram, MostFrequentFirstCutAtTheLimitAndCappedCounts) {
  std::vector<ValueRun> runs = {{SCValue(std::string("Blue")), 5},
                                {SCValue(std::string("O'Hara")), 70000},
                                {SCValue(std::string("Red")), 5},
                                {SCValue(std::string("White")), 9},
                                {SCValue(std::string("Zinc")), 1}};
  BuiltHistogram built = BuildValueHistogram(runs, 12, 4, 4);
  const CZHistogram& h = *built.histogram;
  ASSERT_EQ(h.bucketCount(), 4u);
  const char* expected[] = {"O'Hara", "White", "Blue", "Red"};  // equal counts keep value order
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(h.bucket(i).low.text, expected[i]);
    EXPECT_EQ(h.bucket(i).high.text, expected[i]);
    EXPECT_EQ(h.bucket(i).sqlType, 12);
    EXPECT_EQ(h.bucket(i).kindCode, 4);
  }
  // The cap is applied when the bucket is made; the order was decided by the full 70000.
  EXPECT_EQ(h.bucket(0).rowCount, 65535);
  EXPECT_NE(built.note.find("65535"), std::string::npos);
  EXPECT_NE(built.note.find("4 most frequent of 5"), std::string::npos);
  EXPECT_NE(built.note.find("1 rows are in no bucket"), std::string::npos);
}

// Values streamed in any order (as a database groups them) give the buckets of the same runs in
// ascending order: the most frequent first, equal counts in byte order, the rest counted.
TEST(ValueHistogram, StreamedInAnyOrderGivesTheSameBuckets) {
  // Here Zinc is among the first four and is kept until Blue arrives and pushes it out of the
  // heap. The test above, with Zinc last, does not take that path; the evicted row must still
  // reach the note.
  const std::vector<std::pair<const char*, std::uint64_t>> streamed = {
      {"Zinc", 1}, {"Red", 5}, {"O'Hara", 70000}, {"White", 9}, {"Blue", 5}};
  ValueHistogramBuilder builder(12, 4, 4);
  for (const auto& [text, count] : streamed) builder.Add(SCValue(std::string(text)), count);
  BuiltHistogram built = builder.Finish();
  const CZHistogram& h = *built.histogram;
  ASSERT_EQ(h.bucketCount(), 4u);
  const char* expected[] = {"O'Hara", "White", "Blue", "Red"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(h.bucket(i).low.text, expected[i]);
  EXPECT_NE(built.note.find("4 most frequent of 5"), std::string::npos) << built.note;
  EXPECT_NE(built.note.find("1 rows are in no bucket"), std::string::npos) << built.note;
}

// Reading stops at the first character that is no digit, so 02134-1234 also gives 2134 and its row
// joins the 2 of 02134. The text n/a has no digit at its start, and its 3 rows go to leftOut.
TEST(ZipCodes, LeadingNumbersMergedInOrderAndTextsWithoutOneLeftOut) {
  std::vector<ValueRun> texts = {{SCValue(std::string("02134")), 2},
                                 {SCValue(std::string("02134-1234")), 1},
                                 {SCValue(std::string("10001")), 4},
                                 {SCValue(std::string("n/a")), 3}};
  std::uint64_t leftOut = 0;
  std::vector<ValueRun> runs = ZipCodeRuns(texts, &leftOut);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].value.number, 2134);
  EXPECT_EQ(runs[0].count, 3u);
  EXPECT_EQ(runs[1].value.number, 10001);
  EXPECT_EQ(leftOut, 3u);
}

// The note travels as an extra member of the histogram's JSON. One value with 70000 rows passes
// the 16-bit limit, which produces the note, and BuildFileBytes must accept the description with
// it.
TEST(HistogramNote, TheDescriptionWithANoteStillBuilds) {
  TableSurvey survey;
  survey.tableName = "T";
  survey.rowCount = 70000;
  ColumnSurvey column;
  column.name = "Colour";
  column.sqlType = 12;
  column.columnClass = ColumnClass::kText;
  column.valueCount = 70000;
  column.minimum = column.maximum = SCValue(std::string("RED"));
  BuiltHistogram values = BuildValueHistogram({{column.minimum, 70000}}, 12, 0);
  column.values = {std::shared_ptr<const CZHistogram>(std::move(values.histogram)), values.note};
  survey.columns = {column};
  DesignNotes notes;
  auto project = DesignProject(survey, DesignSettings{"DSN", "", "", 100, 1000}, notes);
  ASSERT_EQ(notes.histogramNotes.count("Colour"), 1u);
  project_json::Json json = project_json::ProjectToJson(*project, true);
  json["grid"]["columns"][1]["histogram"]["note"] = notes.histogramNotes["Colour"];
  std::string bytes, error;
  std::vector<std::string> warnings;
  EXPECT_TRUE(project_json::BuildFileBytes(json, bytes, error, warnings)) << error;
}

// The design lists its columns in another order than the project and writes YEAR in capitals, so
// the match must go by name without case. The project's own spelling has to survive the merge.
// Nested objects are merged as well: minimum takes the new number and keeps its type.
TEST(DesignMerge, ColumnsByNameObjectsByMemberRemarksSkipped) {
  auto project = project_json::Json::parse(R"({
    "pageTitle": "Old", "grid": {"rowLimit": 25, "columns": [
      {"name": "", "heading": "Rank"},
      {"name": "Year", "importance": 8, "minimum": {"type": 0, "number": 2000}}]}})");
  auto design = project_json::Json::parse(R"({
    "_about": "remark", "pageTitle": "New", "grid": {"columns": [
      {"name": "YEAR", "targetKindName": "More is Best", "minimum": {"number": 1990}},
      {"name": "", "linkKind": 80}]}})");
  std::string error;
  ASSERT_TRUE(MergeDesign(project, design, error)) << error;
  EXPECT_EQ(project["pageTitle"], "New");
  EXPECT_FALSE(project.contains("_about"));
  EXPECT_EQ(project["grid"]["rowLimit"], 25);
  const auto& year = project["grid"]["columns"][1];
  EXPECT_EQ(year["name"], "Year");
  EXPECT_EQ(year["importance"], 8);
  EXPECT_EQ(year["targetKindName"], "More is Best");
  EXPECT_EQ(year["minimum"]["type"], 0);
  EXPECT_EQ(year["minimum"]["number"], 1990);
  EXPECT_EQ(project["grid"]["columns"][0]["linkKind"], 80);
}

// The first refusal is for a name that matches nothing, the second for an entry without a name,
// which the message identifies by its position in the array.
TEST(DesignMerge, RefusesColumnsTheProjectDoesNotHave) {
  auto project = project_json::Json::parse(R"({"grid": {"columns": [{"name": "Year"}]}})");
  std::string error;
  EXPECT_FALSE(MergeDesign(
      project, project_json::Json::parse(R"({"grid": {"columns": [{"name": "Milage"}]}})"), error));
  EXPECT_NE(error.find("no column named \"Milage\""), std::string::npos) << error;
  EXPECT_FALSE(MergeDesign(
      project, project_json::Json::parse(R"({"grid": {"columns": [{"importance": 1}]}})"), error));
  EXPECT_NE(error.find("grid.columns[0]"), std::string::npos) << error;
}

TEST(SurveyProblems, EmptyTablesUnsupportedTypesAndNullOnlyColumns) {
  TableSurvey survey;
  survey.tableName = "T";
  survey.rowCount = 2;
  ColumnSurvey good;
  good.name = "Good";
  good.columnClass = ColumnClass::kNumber;
  good.valueCount = 2;
  ColumnSurvey picture;
  picture.name = "Picture";
  picture.columnClass = ColumnClass::kBinary;
  survey.columns = {good, picture};
  EXPECT_TRUE(SurveyProblems(survey).empty());  // control: binary columns need no values

  ColumnSurvey odd;
  odd.name = "Odd";
  odd.reportedType = -11;
  odd.columnClass = ColumnClass::kUnsupported;
  ColumnSurvey empty;
  empty.name = "Empty";
  empty.columnClass = ColumnClass::kText;
  empty.nullCount = 2;
  survey.columns.push_back(odd);
  survey.columns.push_back(empty);
  auto problems = SurveyProblems(survey);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0],
            "column Odd of table T has SQL type -11, which the search can neither "
            "search nor show");
  EXPECT_EQ(problems[1],
            "column Empty of table T holds only NULL values: it has no range or "
            "histogram");
  // The list limits the check to the named columns, matched without regard to case, so the
  // problems of Odd and Empty no longer count.
  std::vector<std::string> only = {"good"};
  EXPECT_TRUE(SurveyProblems(survey, &only).empty());

  // Odd and Empty are still in the survey, yet one problem is expected: an empty table is reported
  // alone.
  survey.rowCount = 0;
  problems = SurveyProblems(survey);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("table T has no rows"), std::string::npos);
}

}  // namespace
}  // namespace zelto

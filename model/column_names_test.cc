/*
 * Checks the name tables in both directions, from word to code and from code or weight back to
 * word. Unknown input is covered for each lookup style: an empty optional from Find, and a
 * sentinel code from the wrappers around it.
 */
#include "model/column_names.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TEST(ColumnNamesTest, LookupsIgnoreCaseAndSayWhatIsUnknown) {
  EXPECT_EQ(kTargetKindNames.Find("more is best"), TargetKind::kMoreIsBest);
  EXPECT_EQ(kTargetKindNames.Find("ZIP CODE"), TargetKind::kZipCode);
  EXPECT_EQ(kTargetKindNames.Find("Closest"), std::nullopt);
  EXPECT_EQ(kTargetKindNames.Find(""), std::nullopt);
  EXPECT_EQ(TargetKindOf("Closest"), TargetKind::kUnknown);
  EXPECT_EQ(kTargetKindNames.Name(TargetKind::kExactMatch), "STRING LOOKUP");
  // The code -1 lies outside the table, so the name is empty.
  EXPECT_EQ(kTargetKindNames.Name(TargetKind::kUnknown), "");
  EXPECT_EQ(kTargetKindNames.names().size(), 7u);

  EXPECT_EQ(FormatNameCode("General Number"), kFormatGeneralNumber);
  EXPECT_EQ(FormatNameCode("currency"), kFormatCurrency);
  EXPECT_EQ(FormatNameCode("SCIENTIFIC"), kFormatScientific);
  EXPECT_EQ(FormatNameCode("Date & Time"), kFormatDateTime);
  EXPECT_EQ(FormatNameCode("Time"), kFormatTime);
  EXPECT_EQ(FormatNameCode(""), kFormatNone);
  EXPECT_EQ(FormatNameCode("Money"), kFormatNone);
  EXPECT_EQ(kFormatNames.Name(kFormatPercent), "Percent");

  EXPECT_EQ(ImportanceWeightOf("very"), 16);
  EXPECT_EQ(ImportanceWeightOf("Least"), 1);
  // Weights are looked up by word, so the digits of a valid weight are unknown.
  EXPECT_EQ(ImportanceWeightOf("8"), std::nullopt);
}

// Weight 2 is the position of "Some" but not a listed weight; it gets that name through the
// fallback, as -1 does.
TEST(ColumnNamesTest, ImportanceNameOfAWeight) {
  const struct {
    std::int16_t weight;
    const char* name;
  } cases[] = {{1, "Least"}, {4, "Little"}, {8, "Some"}, {16, "Very"},
               {32, "Most"}, {2, "Some"},   {-1, "Some"}};
  for (const auto& c : cases) EXPECT_STREQ(ImportanceName(c.weight), c.name) << c.weight;
}

}  // namespace
}  // namespace zelto

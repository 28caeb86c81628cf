/*
 * Holds the number readers to tables of expected values and to strtod, and the writers to
 * snprintf, which serves as the reference while LC_NUMERIC is "C". Printf and SameNumber help with
 * these comparisons. The last test turns a comma locale on and compares with fixed values instead,
 * because there the C library no longer writes a point.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "text/comma_locale_guard.h"

namespace zelto {
namespace {

// `precision` fills the '*' in `pattern`, so the pattern must hold one '*' in a conversion for a
// double.
std::string Printf(const char* pattern, int precision, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern, precision, value);
  return buffer;
}

// Plain == would call 0 and -0 equal and NaN different from itself, so both cases are tested
// apart.
bool SameNumber(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST(NumberTextTest, NumberDecorationIsStripped) {
  // Only the four decoration characters go: the blank in "9 000" and the letter in "9k" stay.
  const struct {
    const char* text;
    const char* kept;
  } cases[] = {
      {"9000", "9000"}, {"$9,000", "9000"}, {"($12.50)", "12.50"}, {"9 000", "9 000"},
      {"9k", "9k"},     {"", ""},           {"$,()", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripNumberDecoration(c.text), c.kept) << c.text;
}

TEST(NumberTextTest, PlainDecimal) {
  // The two columns part where ParseDecimal trims blanks, as in " 3\t", and where it refuses
  // values out of range: "1e400" is infinity in one and nothing in the other.
  const struct {
    const char* text;
    std::optional<double> whole;   // ReadPlainDecimal
    std::optional<double> parsed;  // ParseDecimal
  } cases[] = {
      {"12", 12.0, 12.0},
      {"-12.5", -12.5, -12.5},
      {"+7", 7.0, 7.0},
      {"1.", 1.0, 1.0},
      {".5", 0.5, 0.5},
      {"1e3", 1000.0, 1000.0},
      {"2.5E-2", 0.025, 0.025},
      {" 3\t", std::nullopt, 3.0},
      {"1e400", std::numeric_limits<double>::infinity(), std::nullopt},
      {"-1e400", -std::numeric_limits<double>::infinity(), std::nullopt},
      {"1e-400", 0.0, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"1e", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"1 2", std::nullopt, std::nullopt},
      {"--1", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // IsPlainDecimal has no column, as it must agree with ReadPlainDecimal on which texts are
    // numbers.
    EXPECT_EQ(IsPlainDecimal(c.text), c.whole.has_value()) << c.text;
    EXPECT_EQ(ReadPlainDecimal(c.text), c.whole) << c.text;
    EXPECT_EQ(ParseDecimal(c.text), c.parsed) << c.text;
  }
}

TEST(NumberTextTest, PlainDecimalWithoutExponent) {
  // A point with no digit after it is still a number; a sign with no digit is not.
  EXPECT_TRUE(IsPlainDecimal("-12.5", false));
  EXPECT_TRUE(IsPlainDecimal("7.", false));
  EXPECT_FALSE(IsPlainDecimal("1e3", false));
  EXPECT_FALSE(IsPlainDecimal("", false));
  EXPECT_FALSE(IsPlainDecimal("+", false));
}

TEST(NumberTextTest, LeadingNumbersReadExponentsDifferently) {
  // Reading stops at the first character outside the grammar: "0x10" gives its leading 0 and "1,5"
  // gives 1. A vertical tab is no blank here, so "\v7" gives 0.
  const struct {
    const char* text;
    double decimal;  // LeadingDecimal
  } cases[] = {
      {"1e3", 1.0},     {"  02134-1234", 2134.0},
      {"-4.5kg", -4.5}, {"+.5", 0.5},
      {"abc", 0.0},     {"", 0.0},
      {"\n\r\t7", 7.0}, {"\v7", 0.0},
      {"0x10", 0.0},    {"inf", 0.0},
      {"1,5", 1.0},     {"-", 0.0},
  };
  for (const auto& c : cases) EXPECT_TRUE(SameNumber(LeadingDecimal(c.text), c.decimal)) << c.text;
}

// LeadingCNumber reads what strtod reads in the "C" locale, whatever the text.
TEST(NumberTextTest, LeadingCNumberIsStrtodInTheCLocale) {
  for (const char* text : {"1e3",
                           "  -2.5e-1x",
                           "\v\f7",
                           "+.5",
                           ".",
                           "-",
                           "",
                           "abc",
                           "0x10",
                           "0X1p4",
                           "0x",
                           "0x.8",
                           "0xg",
                           "-0x1P-2",
                           "inf",
                           "-Infinity",
                           "nan",
                           "nan(1)",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4.9e-324",
                           "0x1p99999",
                           "12,5",
                           "1e+",
                           "007",
                           "-0",
                           "1.5e3.2",
                           "99999999999999999999"}) {
    // strtod follows LC_NUMERIC, so this comparison needs the "C" locale, which CommaLocaleGuard
    // puts back when it ends.
    EXPECT_TRUE(SameNumber(LeadingCNumber(text), std::strtod(text, nullptr))) << text;
  }
}

TEST(NumberTextTest, WritingIsPrintfInTheCLocale) {
  // Some values show rounding: 2.675 is stored slightly below that, so two decimals give "2.67".
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           1.0 / 3,
                           2.675,
                           -1234567.891,
                           1e-7,
                           1e21,
                           123456789012.5,
                           5e-324,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::nan("")};
  for (double v : values) {
    for (int decimals : {0, 1, 2, 6, 15}) {
      EXPECT_EQ(FixedText(v, decimals), Printf("%.*f", decimals, v)) << v << " " << decimals;
      EXPECT_EQ(ScientificText(v, decimals), Printf("%.*e", decimals, v)) << v << " " << decimals;
    }
    char padded[512];
    std::snprintf(padded, sizeof padded, "%*.*f", 12, 2, v);
    EXPECT_EQ(PaddedFixedText(v, 12, 2), padded) << v;
    // A negative width asks for blanks on the right, as the '-' flag does.
    std::snprintf(padded, sizeof padded, "%*.*f", -12, 2, v);
    EXPECT_EQ(PaddedFixedText(v, -12, 2), padded) << v;
  }
  // A negative precision means six decimals.
  EXPECT_EQ(FixedText(0.5, -1), "0.500000");
  EXPECT_EQ(NumberText(100), "100");
  EXPECT_EQ(NumberText(0.5), "0.5");
  EXPECT_EQ(NumberText(-1200), "-1200");
  EXPECT_EQ(NumberText(-0.0), "0");
  EXPECT_EQ(NumberText(1e21), "1000000000000000000000");
}

// A comma locale changes what printf and strtod do, and nothing of this module.
TEST(NumberTextTest, CommaLocaleChangesNothing) {
  CommaLocaleGuard guard;
  // Checked first, since without a comma in effect the lines below would prove nothing.
  if (!guard.active()) GTEST_SKIP() << "no comma locale on this system";
  EXPECT_EQ(Printf("%.*f", 1, 2.5), "2,5");  // the guard is in effect
  EXPECT_EQ(FixedText(2.5, 1), "2.5");
  // 12345.678 is 1.2345678 times ten to the fourth, and three decimals round it up to 1.235.
  EXPECT_EQ(ScientificText(12345.678, 3), "1.235e+04");
  EXPECT_EQ(PaddedFixedText(-1.25, 8, 2), "   -1.25");
  EXPECT_EQ(NumberText(0.25), "0.25");
  EXPECT_EQ(ParseDecimal("2.5"), 2.5);
  EXPECT_EQ(ParseDecimal("2,5"), std::nullopt);
  EXPECT_EQ(ReadPlainDecimal("-0.125"), -0.125);
  // The same text reads as 2.5 here and as 25 below, since LeadingDecimal stops before an exponent
  // and LeadingCNumber takes it.
  EXPECT_EQ(LeadingDecimal("2.5e1"), 2.5);
  EXPECT_EQ(LeadingCNumber("2.5e1"), 25.0);
}

}  // namespace
}  // namespace zelto

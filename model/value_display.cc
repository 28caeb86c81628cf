/*
 * Picks the text by the value's type first and by the format code second: numbers go to
 * FormatNumber, date-times are joined from a date part and a time part, and stored texts pass
 * straight through. Both parts fill a tm and share one strftime helper.
 */
#include "model/value_display.h"

#include <locale.h>
#include <ctime>
#include <string>

namespace zelto {

namespace {

constexpr std::size_t kScratchTextLimit = 511;

// Built on the first call and kept for the life of the process.
locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

std::string Strftime(const char* pattern, const std::tm& tm) {
  char buffer[128];
  std::size_t n = strftime_l(buffer, sizeof buffer, pattern, &tm, CLocale());
  return std::string(buffer, n);
}

std::string DatePart(const ZTime& value) {
  int year, month, day;
  if (!value.calendarDate(year, month, day)) return std::string();
  // tm counts years from 1900 and months from 0: 31 December 1999 is 99, 11, 31 and gives
  // "12/31/99".
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  return Strftime("%x", tm);
}

std::string TimePart(const ZTime& value) {
  std::tm tm{};
  value.localClock(tm.tm_hour, tm.tm_min, tm.tm_sec);
  return Strftime("%X", tm);
}

}  // namespace

std::string FormatDateTime(const ZTime& value, int code) {
  switch (code) {
    case kFormatDate:
      return value.hasDate() ? DatePart(value) : std::string();
    case kFormatTime:
      return value.hasTime() ? TimePart(value) : std::string();
    case kFormatGeneralNumber:
    case kFormatCurrency:
    case kFormatFixed:
    case kFormatStandard:
    case kFormatPercent:
    case kFormatScientific:
      return std::string();
    default: {
      std::string out;
      // A date without a time keeps the trailing space.
      if (value.hasDate()) out = DatePart(value) + " ";
      if (value.hasTime()) out += TimePart(value);
      return out;
    }
  }
}

std::optional<std::string> DisplayText(const SCValue& value, int code, int precision) {
  // Checked before the type, because a null value can still carry an old type and number.
  if (value.isNull != 0) return std::nullopt;
  std::string text;
  switch (value.type) {
    case kTypeNumeric:
      text = FormatNumber(value.number, code, precision);
      break;
    case kTypeDateTime:
    case kTypeTime:
    case kTypeDate:
      text = FormatDateTime(value.time, code);
      break;
    case kTypeText:
    case kTypeMemo:
    case kTypeZipCode:
      return value.text;
    default:
      return std::nullopt;
  }
  // Stored texts have returned above, so they are not cut.
  if (text.size() > kScratchTextLimit) text.resize(kScratchTextLimit);
  return text;
}

}  // namespace zelto

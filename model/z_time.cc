#include "model/z_time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "model/archive_field_reader.h"
#include "platform/environment.h"
#include "platform/local_time.h"

namespace zelto {

namespace {

std::shared_ptr<ArchiveObject> CreateZTime() { return std::make_shared<ZTime>(); }

// Text handed to the parser is cut to what the 512-byte scratch buffer of the design tool holds.
constexpr std::size_t kScratchTextLimit = 511;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must already be 1 to 12; JulianDay checks this before
// calling.
int DaysInMonth(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// Parses "n<sep>n<sep>n" (or only the first `minimum` numbers) covering the whole text. Returns
// how many numbers were read, or 0 when the text is not of that form.
int ParseNumbers(std::string_view text, char separator, int minimum, int maximum, int* out) {
  int count = 0;
  std::size_t i = 0;
  while (count < maximum) {
    std::size_t start = i;
    long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Once the value has reached 1000000, further digits are skipped, so it stays at or below
      // 9999999 and cannot overflow. A number that large still fails the range checks made on
      // dates and clock times.
      if (value < 1000000) value = value * 10 + (text[i] - '0');
      ++i;
    }
    // A number without digits, as in "12::30" or "10:", makes the whole text invalid.
    if (i == start) return 0;
    out[count++] = static_cast<int>(value);
    if (i == text.size()) break;
    if (text[i] != separator) return 0;
    ++i;
  }
  // Text left over after the last allowed number, as in "1/2/3/4", is refused, and so are too few
  // numbers.
  if (i != text.size() || count < minimum) return 0;
  return count;
}

// Whether `text` is an ISO 8601 calendar date "YYYY-MM-DD" (four-digit year, month and day of one
// or two digits); its year, month and day go to `out` when given. The form cannot be read as
// any other order, so it is read whatever the locale's order.
bool IsoDate(std::string_view text, int* out) {
  int numbers[3] = {0, 0, 0};
  if (text.size() < 8 || text.size() > 10 || text[4] != '-' ||
      ParseNumbers(text, '-', 3, 3, numbers) != 3) {
    return false;
  }
  // Four digits, then month and day of one or two digits each.
  const std::size_t second = text.find('-', 5);
  if (second == std::string_view::npos || second - 5 > 2 || text.size() - second - 1 > 2) {
    return false;
  }
  if (out != nullptr) std::copy(numbers, numbers + 3, out);
  return true;
}

// The pieces are views into `text` and stay valid as long as its characters do. Runs of spaces
// give no empty pieces, so a text of spaces alone gives an empty list.
std::vector<std::string_view> SplitAtSpaces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) pieces.push_back(text.substr(start, i - start));
  }
  return pieces;
}

}  // namespace

const ArchiveClass ZTime::kArchiveClass{"ZTime", 0, nullptr, &CreateZTime};

std::uint32_t ZTime::JulianDay(int month, int dayOfMonth, int year) {
  if (year < 100) year += 1900;
  if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
  if (dayOfMonth < 1 || dayOfMonth > DaysInMonth(month, year)) return 0;
  std::int64_t y, m;
  if (month > 2) {
    y = year;
    m = month - 3;
  } else {
    y = year - 1;
    m = month + 9;
  }
  std::int64_t jdn =
      (153 * m + 2) / 5 + dayOfMonth + 1461 * (y % 100) / 4 + 146097 * (y / 100) / 4 + 1721119;
  int backYear, backMonth, backDay;
  CalendarDate(static_cast<std::uint32_t>(jdn), backYear, backMonth, backDay);
  if (backYear != year) return 0;
  return static_cast<std::uint32_t>(jdn);
}

void ZTime::CalendarDate(std::uint32_t julianDay, int& year, int& month, int& dayOfMonth) {
  // Takes off centuries, years and months in turn, again counted from March. Day 2451544 gives
  // century 19, year 99 and day 306 of that year, then month 9 and day 31, which is 31 December
  // 1999.
  std::int64_t j = static_cast<std::int64_t>(julianDay) - 1721119;
  std::int64_t y = (4 * j - 1) / 146097;
  j = 4 * j - 1 - 146097 * y;
  std::int64_t d = j / 4;
  j = (4 * d + 3) / 1461;
  d = 4 * d + 3 - 1461 * j;
  d = (d + 4) / 4;
  std::int64_t m = (5 * d - 3) / 153;
  d = 5 * d - 3 - 153 * m;
  d = (d + 5) / 5;
  y = 100 * y + j;
  // Months 0 to 9 are March to December; 10 and 11 are January and February of the following
  // calendar year.
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    ++y;
  }
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  dayOfMonth = static_cast<int>(d);
}

std::uint32_t ZTime::LocalInstant(std::uint32_t julianDay, int hour, int minute, int second) {
  // West of UTC, the evening of 31 December 1900 already lies in 1901 by UTC: 19:00 in New York is
  // midnight UTC. One day before kEpochDay is therefore let through, and the range check below
  // decides.
  if (julianDay < kEpochDay - 1) return 0;
  int year, month, dayOfMonth;
  CalendarDate(julianDay, year, month, dayOfMonth);
  const std::int64_t instant =
      LocalInstantOf(LocalClock{year, month, dayOfMonth, hour, minute, second}) + kUnixEpochOffset;
  if (instant < 0 || instant > 0xFFFFFFFFLL) return 0;
  return static_cast<std::uint32_t>(instant);
}

std::uint32_t ZTime::TodayJulianDay() {
  const LocalClock today = LocalClockOf(env::Now()).value_or(LocalClock{});
  return JulianDay(today.month, today.day, today.year);
}

ZTime ZTime::FromTimestampCell(int year, int month, int dayOfMonth, int hour, int minute,
                               int second) {
  // The instant does not lie on the cell's own date, so the two fields must not be added up to one
  // moment.
  return ZTime(JulianDay(month, dayOfMonth, year),
               LocalInstant(TodayJulianDay(), hour, minute, second));
}

ZTime ZTime::FromTimeCell(int hour, int minute, int second) {
  return ZTime(0, LocalInstant(TodayJulianDay(), hour, minute, second));
}

ZTime ZTime::FromDateCell(int year, int month, int dayOfMonth) {
  return ZTime(JulianDay(month, dayOfMonth, year), 0);
}

void ZTime::setFromText(std::string_view text) {
  if (text.size() > kScratchTextLimit) text = text.substr(0, kScratchTextLimit);
  std::vector<std::string_view> pieces = SplitAtSpaces(text);
  if (pieces.empty()) return;
  std::string_view dateText = pieces[0];
  std::string_view timeText = pieces.size() > 1 ? pieces[1] : std::string_view();
  bool timeAfterDate = pieces.size() > 1;
  // "2014-07-15T10:30": the time follows the ISO date directly.
  if (const std::size_t t = dateText.find('T');
      t != std::string_view::npos && !timeAfterDate && IsoDate(dateText.substr(0, t), nullptr)) {
    timeText = dateText.substr(t + 1);
    dateText = dateText.substr(0, t);
    timeAfterDate = true;
  }

  int date[3] = {0, 0, 0};
  std::uint32_t dayNumber = 0;
  if (dateText.find('/') != std::string_view::npos &&
      ParseNumbers(dateText, '/', 3, 3, date) == 3) {
    dayNumber = JulianDay(date[0], date[1], date[2]);
  } else if (IsoDate(dateText, date)) {
    dayNumber = JulianDay(date[1], date[2], date[0]);
  }
  day = dayNumber;
  if (dayNumber == 0 && !timeAfterDate) timeText = dateText;

  if (timeText.find(':') == std::string_view::npos) return;
  int clock[3] = {0, 0, 0};
  if (ParseNumbers(timeText, ':', 2, 3, clock) == 0) return;
  if (clock[0] > 23 || clock[1] > 59 || clock[2] > 59) return;
  // East of UTC an early clock time on 1 January 1901 falls before the start of the count; the
  // next day carries the same clock time, and only the clock time of `seconds` has a meaning.
  std::uint32_t instant = LocalInstant(kEpochDay, clock[0], clock[1], clock[2]);
  if (instant == 0) instant = LocalInstant(kEpochDay + 1, clock[0], clock[1], clock[2]);
  seconds = instant;
}

bool ZTime::calendarDate(int& year, int& month, int& dayOfMonth) const {
  if (day == 0) return false;
  CalendarDate(day, year, month, dayOfMonth);
  return true;
}

void ZTime::localClock(int& hour, int& minute, int& second) const {
  const LocalClock local =
      LocalClockOf(static_cast<std::int64_t>(seconds) - kUnixEpochOffset).value_or(LocalClock{});
  hour = local.hour;
  minute = local.minute;
  second = local.second;
}

double ZTime::clockSeconds() const {
  // Without this check a missing time would be read as midnight UTC, which is 09:00 or 32400
  // seconds in Tokyo.
  if (seconds == 0) return 0.0;
  int hour = 0, minute = 0, second = 0;
  localClock(hour, minute, second);
  return hour * 3600.0 + minute * 60.0 + second;
}

std::string ZTime::sqlDateText() const {
  int year, month, dayOfMonth;
  if (!calendarDate(year, month, dayOfMonth)) return std::string();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, dayOfMonth);
  return buffer;
}

// A missing time is not caught here: `seconds` of 0 gives the local clock at midnight UTC, so
// hasTime() has to tell whether the text means anything.
std::string ZTime::sqlTimeText() const {
  int hour, minute, second;
  localClock(hour, minute, second);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour, minute, second);
  return buffer;
}

void ZTime::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

}  // namespace zelto

// ZTime, the date-time of the project model: a calendar date as a Julian Day Number and a time of
// day kept as an instant whose clock time in the local time zone (TZ respected) is the value's
// time. Built from database cells and from request text; gives the SQL text forms of its date and
// time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/archive_object.h"

namespace zelto {

class ArchiveReader;

class ZTime : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;

  // Julian Day Number of 1 January 1901, the start of the instants in `seconds`.
  static constexpr std::uint32_t kEpochDay = 2415386;
  // Seconds from 1 January 1901 00:00:00 UTC to the Unix epoch.
  static constexpr std::int64_t kUnixEpochOffset = 2177452800;

  std::uint16_t version = 1;  // the archived version word; only 1 exists
  std::uint32_t day = 0;      // Julian Day Number of the date; 0 when there is no date
  std::uint32_t seconds = 0;  // instant whose local clock time is the time of day; 0: no time

  ZTime() = default;
  ZTime(std::uint32_t dayNumber, std::uint32_t instant) : day(dayNumber), seconds(instant) {}

  // From the fields of the ODBC timestamp, time and date cells. The timestamp's fraction is
  // ignored; a time of day is placed on today's local date.
  static ZTime FromTimestampCell(int year, int month, int dayOfMonth, int hour, int minute,
                                 int second);
  static ZTime FromTimeCell(int hour, int minute, int second);
  static ZTime FromDateCell(int year, int month, int dayOfMonth);

  // Parses request text "m/d/y[ h:m[:s]]", "h:m[:s]" or an ISO 8601 date "YYYY-MM-DD[ h:m[:s]]"
  // (also with "T" before the time) into this value. An empty text leaves the value unchanged; a
  // time that is absent leaves `seconds` unchanged.
  void setFromText(std::string_view text);

  bool hasDate() const { return day != 0; }
  bool hasTime() const { return seconds != 0; }

  // "YYYY-MM-DD" of `day` and "HH:MM:SS" of the local clock time of `seconds`.
  std::string sqlDateText() const;
  std::string sqlTimeText() const;

  // Calendar date of `day`. False (fields untouched) when there is no valid date.
  bool calendarDate(int& year, int& month, int& dayOfMonth) const;
  // Local clock time of `seconds`.
  void localClock(int& hour, int& minute, int& second) const;
  // Seconds since local midnight of the clock time of `seconds`; 0 when the value has no time.
  double clockSeconds() const;

  // Julian Day Number of a Gregorian date, or 0 when the date is invalid. A year below 100 is
  // taken as 1900 + year.
  static std::uint32_t JulianDay(int month, int dayOfMonth, int year);
  // The calendar date of a Julian Day Number.
  static void CalendarDate(std::uint32_t julianDay, int& year, int& month, int& dayOfMonth);
  // The instant of a local clock time on a date (Julian Day Number), shifted to UTC by the local
  // zone's rules for that date; 0 for dates before 31 December 1900 (and for instants the 32-bit
  // field cannot hold).
  static std::uint32_t LocalInstant(std::uint32_t julianDay, int hour, int minute, int second);
  // Today's date in the local zone, as a Julian Day Number, by env::Now() (the one reading of a
  // request while its env::ClockReading is alive).
  static std::uint32_t TodayJulianDay();

  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  // Version word (must be 1, else bad index), then `day` and `seconds` as DWORDs.
  void readFrom(ArchiveReader& archive) override;
};

}  // namespace zelto

#pragma once
// The runtime library's date-time: days since 1899-12-30 as a double, the
// fraction being the time of day (0.5 = noon). Values before the epoch are
// negative, with the fraction still counted forward (-1.25 is 1899-12-29 06:00).
// Times are local wall-clock times without a zone, as the suite always held them.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Classes/Exception.h"

using TDateTime = double;

// Days between 0001-01-01 and 1899-12-30.
inline constexpr int DateDelta = 693594;
inline constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
// Raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// Out-of-range values (outside years 1..9999) decode as 0 fields.
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime date);

// The date part (time 00:00) / the time part.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Local wall-clock time now (the real time, not the suite's tick clock).
TDateTime Now();
TDateTime Date();

// Seconds since 1970-01-01 00:00 UTC <-> date-time, without zone conversion.
TDateTime UnixToDateTime(int64_t unixSeconds);
int64_t DateTimeToUnix(TDateTime value);
// Seconds since 1970-01-01 UTC as the local wall-clock date-time of this
// machine's time zone (file times shown to the user).
TDateTime UnixToLocalDateTime(int64_t unixSeconds);
// A Windows file time (100 ns units since 1601-01-01) <-> date-time, without
// zone conversion.
TDateTime FileTimeToDateTimeValue(int64_t fileTime);
int64_t DateTimeToFileTimeValue(TDateTime value);

// Settings the formats use. English names; '/' and ':' as separators.
struct TFormatSettings {
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dddd, d mmmm yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
    std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                   "Thursday", "Friday", "Saturday"};
};

// The process's settings (read-only after start-up).
const TFormatSettings& DefaultFormatSettings();

// The runtime library's format specifiers: c d dd ddd dddd ddddd dddddd m mm
// mmm mmmm yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : and quoted
// text ('...' or "..."). "m" after "h"/"hh" means minutes. Other characters
// are copied.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
// "c" / "ddddd" / "tt".
std::string DateTimeToStr(TDateTime value);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);

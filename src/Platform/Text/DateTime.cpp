#include "Platform/Text/DateTime.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
const int64_t EpochDays = DaysFromCivil(1899, 12, 30);
const int64_t WholeMSecsPerDay = 86400000;

// Splits a date-time into a day number (since 1899-12-30) and milliseconds
// of the day, rounding to the millisecond as the runtime library does.
bool Split(TDateTime value, int64_t& day, int64_t& msec) {
    if (!std::isfinite(value) || value > 2958466.0 || value < -693594.0)
        return false;
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    day = static_cast<int64_t>(whole);
    msec = std::llround(frac * MSecsPerDay);
    if (msec >= WholeMSecsPerDay) {
        // Rounded up to the next midnight.
        msec -= WholeMSecsPerDay;
        day += value >= 0 ? 1 : -1;
    }
    return true;
}

std::string Pad(int value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", digits, value);
    return buf;
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view what) {
    if (pos + what.size() > s.size())
        return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (Upper(s[pos + i]) != Upper(what[i]))
            return false;
    return true;
}

// True when the format asks for a 12-hour clock (am/pm, a/p or ampm outside quotes).
bool UsesTwelveHours(std::string_view f) {
    char quote = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
            StartsWithNoCase(f, i, "ampm"))
            return true;
    }
    return false;
}

void FormatInto(std::string& out, std::string_view f, TDateTime value, const TFormatSettings& fs, int depth) {
    if (depth > 2)
        return;  // "ddddd" inside ShortDateFormat would recurse forever
    int64_t day = 0, ms = 0;
    int year = 0, month = 0, dom = 0, hour = 0, minute = 0, second = 0, msec = 0, dow = 0;
    if (Split(value, day, ms)) {
        CivilFromDays(day + EpochDays, year, month, dom);
        hour = static_cast<int>(ms / 3600000);
        minute = static_cast<int>(ms / 60000 % 60);
        second = static_cast<int>(ms / 1000 % 60);
        msec = static_cast<int>(ms % 1000);
        int64_t w = (day + 6) % 7;  // 1899-12-30 was a Saturday
        if (w < 0)
            w += 7;
        dow = static_cast<int>(w);  // 0 = Sunday
    }
    const bool twelve = UsesTwelveHours(f);
    bool lastWasHour = false;
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        char u = Upper(c);
        size_t run = 1;
        while (i + run < f.size() && Upper(f[i + run]) == u) ++run;
        switch (u) {
            case '"':
            case '\'': {
                size_t end = f.find(c, i + 1);
                if (end == std::string_view::npos)
                    end = f.size();
                out.append(f.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            case 'C':
                FormatInto(out, fs.ShortDateFormat, value, fs, depth + 1);
                if (ms != 0) {
                    out += ' ';
                    FormatInto(out, fs.LongTimeFormat, value, fs, depth + 1);
                }
                i += 1;
                lastWasHour = false;
                continue;
            case 'Y':
                out += run <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
                lastWasHour = false;
                break;
            case 'D':
                if (run == 1)
                    out += std::to_string(dom);
                else if (run == 2)
                    out += Pad(dom, 2);
                else if (run == 3)
                    out += fs.ShortDayNames[dow];
                else if (run == 4)
                    out += fs.LongDayNames[dow];
                else if (run == 5)
                    FormatInto(out, fs.ShortDateFormat, value, fs, depth + 1);
                else
                    FormatInto(out, fs.LongDateFormat, value, fs, depth + 1);
                lastWasHour = false;
                break;
            case 'M':
                if (lastWasHour && run <= 2) {
                    out += run == 1 ? std::to_string(minute) : Pad(minute, 2);
                } else if (month >= 1 && month <= 12) {
                    if (run == 1)
                        out += std::to_string(month);
                    else if (run == 2)
                        out += Pad(month, 2);
                    else if (run == 3)
                        out += fs.ShortMonthNames[month - 1];
                    else
                        out += fs.LongMonthNames[month - 1];
                } else {
                    out += "0";
                }
                lastWasHour = false;
                break;
            case 'H': {
                int h = hour;
                if (twelve) {
                    h = hour % 12;
                    if (h == 0)
                        h = 12;
                }
                out += run == 1 ? std::to_string(h) : Pad(h, 2);
                lastWasHour = true;
                i += run;
                continue;
            }
            case 'N':
                out += run == 1 ? std::to_string(minute) : Pad(minute, 2);
                lastWasHour = false;
                break;
            case 'S':
                out += run == 1 ? std::to_string(second) : Pad(second, 2);
                lastWasHour = false;
                break;
            case 'Z':
                out += run < 3 ? std::to_string(msec) : Pad(msec, 3);
                lastWasHour = false;
                break;
            case 'T':
                FormatInto(out, run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs, depth + 1);
                lastWasHour = false;
                break;
            case 'A':
                if (StartsWithNoCase(f, i, "am/pm")) {
                    // Shown in the case the format writes it.
                    out.append(f.substr(hour < 12 ? i : i + 3, 2));
                    i += 5;
                } else if (StartsWithNoCase(f, i, "a/p")) {
                    bool lower = f[i] == 'a';
                    out += hour < 12 ? (lower ? "a" : "A") : (lower ? "p" : "P");
                    i += 3;
                } else if (StartsWithNoCase(f, i, "ampm")) {
                    out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
                    i += 4;
                } else {
                    out += c;
                    i += 1;
                }
                continue;
            case '/':
                out.append(run, fs.DateSeparator);
                break;
            case ':':
                out.append(run, fs.TimeSeparator);
                break;
            default:
                out.append(f.substr(i, run));
                break;
        }
        i += run;
    }
}

}  // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    date = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                               EpochDays);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    time = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError("Invalid argument to date encode");
    return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError("Invalid argument to time encode");
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    TDateTime d = EncodeDate(year, month, day);
    TDateTime t = EncodeTime(hour, min, sec, msec);
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    int64_t d, ms;
    year = month = day = 0;
    if (!Split(date, d, ms))
        return;
    CivilFromDays(d + EpochDays, year, month, day);
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
    int64_t d, ms;
    hour = min = sec = msec = 0;
    if (!Split(time, d, ms))
        return;
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime date) {
    int64_t d, ms;
    if (!Split(date, d, ms))
        return 0;
    int64_t w = (d + 6) % 7;
    if (w < 0)
        w += 7;
    return static_cast<int>(w) + 1;
}

TDateTime DateOf(TDateTime value) {
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value) {
    return std::fabs(value - std::trunc(value));
}

TDateTime Now() {
    auto now = std::chrono::system_clock::now();
    int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    time_t secs = static_cast<time_t>(us / 1000000);
    struct tm local {};
    localtime_r(&secs, &local);
    TDateTime d =
        static_cast<double>(DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                          static_cast<unsigned>(local.tm_mday)) -
                            EpochDays);
    double msOfDay =
        ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) * 1000.0 + (us % 1000000) / 1000;
    return d + msOfDay / MSecsPerDay;
}

TDateTime Date() {
    return DateOf(Now());
}

TDateTime UnixToDateTime(int64_t unixSeconds) {
    int64_t days = unixSeconds / 86400;
    int64_t rest = unixSeconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    double d = static_cast<double>(days - EpochDays);
    double t = rest / 86400.0;
    return d >= 0 ? d + t : d - t;
}

int64_t DateTimeToUnix(TDateTime value) {
    int64_t d, ms;
    if (!Split(value, d, ms))
        return 0;
    return (d + EpochDays) * 86400 + ms / 1000;
}

TDateTime UnixToLocalDateTime(int64_t unixSeconds) {
    time_t secs = static_cast<time_t>(unixSeconds);
    struct tm local {};
    if (!localtime_r(&secs, &local))
        return UnixToDateTime(unixSeconds);
    TDateTime d = 0;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d))
        return UnixToDateTime(unixSeconds);
    double t = ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + std::min(local.tm_sec, 59)) / 86400.0;
    return d >= 0 ? d + t : d - t;
}

TDateTime FileTimeToDateTimeValue(int64_t fileTime) {
    // 1601-01-01 to 1970-01-01: 11644473600 s.
    const int64_t unix100ns = fileTime - 116444736000000000LL;
    int64_t secs = unix100ns / 10000000;
    int64_t rest = unix100ns % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --secs;
    }
    TDateTime base = UnixToDateTime(secs);
    double frac = rest / 10000000.0 / 86400.0;
    return base >= 0 ? base + frac : base - frac;
}

int64_t DateTimeToFileTimeValue(TDateTime value) {
    int64_t d, ms;
    if (!Split(value, d, ms))
        return 0;
    return ((d + EpochDays) * WholeMSecsPerDay + ms) * 10000 + 116444736000000000LL;
}

const TFormatSettings& DefaultFormatSettings() {
    static const TFormatSettings settings;
    return settings;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
    return FormatDateTime(format, value, DefaultFormatSettings());
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
    std::string out;
    FormatInto(out, format.empty() ? std::string_view("c") : format, value, settings, 0);
    return out;
}

std::string DateTimeToStr(TDateTime value) {
    return FormatDateTime("c", value);
}
std::string DateToStr(TDateTime value) {
    return FormatDateTime("ddddd", value);
}
std::string TimeToStr(TDateTime value) {
    return FormatDateTime("tt", value);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CivilTime.h"

#include <chrono>
#include <ctime>

namespace {

using namespace std::chrono;

// The civil time is laid on the system clock as if it were UTC, so no zone or daylight shift ever
// enters the arithmetic.
sys_seconds ToSysSeconds(const CivilDateTime& t) {
    const year_month_day ymd{year{t.year}, month{static_cast<unsigned>(t.month)},
                             day{static_cast<unsigned>(t.day)}};
    return sys_days{ymd} + hours{t.hour} + minutes{t.minute} + seconds{t.second};
}

} // namespace

bool IsValid(const CivilDateTime& t) {
    // Checked before building the date, so the casts to unsigned never see a negative value.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) {
        return false;
    }
    const year_month_day ymd{year{t.year}, month{static_cast<unsigned>(t.month)},
                             day{static_cast<unsigned>(t.day)}};
    // ok() rejects days that the month lacks, such as 30 February or 29 February in a common year.
    return ymd.ok() && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
           t.second >= 0 && t.second <= 59;
}

std::int64_t SecondsSinceEpoch(const CivilDateTime& t) {
    return ToSysSeconds(t).time_since_epoch().count();
}

CivilDateTime AddSeconds(const CivilDateTime& t, std::int64_t secs) {
    const sys_seconds moved = ToSysSeconds(t) + seconds{secs};
    // floor keeps the time of day non-negative before the epoch too: 1970-01-01 00:00:10 minus 20
    // seconds gives 1969-12-31 and 86390 seconds, that is 23:59:50.
    const sys_days date = floor<days>(moved);
    // Carries across months and leap days: 2024-02-28 23:59:30 plus 45 seconds gives 2024-02-29
    // 00:00:15.
    const year_month_day ymd{date};
    const hh_mm_ss<seconds> tod{moved - date};
    return {static_cast<int>(ymd.year()),
            static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(tod.hours().count()),
            static_cast<int>(tod.minutes().count()),
            static_cast<int>(tod.seconds().count())};
}

CivilDateTime SystemClock::Now() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

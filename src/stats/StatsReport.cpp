// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/StatsReport.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Writes a time as a quoted ISO 8601 string for JSON, or the bare literal null when it is absent,
// so callers append it as a value without adding quotes.
std::string Iso(const std::optional<CivilDateTime>& t) {
    if (!t) {
        return "null";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", t->year, t->month, t->day,
                  t->hour, t->minute, t->second);
    return buf;
}

// Turns a value in tenths into degrees with one decimal: -5 gives "-0.5", 253 gives "25.3".
std::string Tenths(int tenths) {
    return OneDecimalText(tenths / 10.0);
}

// A figure that may have no value: null, as JSON says "none".
std::string JsonDecimal(const std::optional<double>& degrees) {
    // A missing or non-finite figure must become null here, because OneDecimalText would write
    // "--", which is no JSON value.
    return degrees && std::isfinite(*degrees) ? OneDecimalText(*degrees) : "null";
}

// A share of 0 ... 1 as a percentage with one decimal: 0.125 becomes "12.5 %".
std::string Percent(double share) {
    return OneDecimalText(share * 100.0) + " %";
}

} // namespace

// Rounds to tenths half away from zero with std::round and prints with std::to_chars, which
// ignores the locale, so the decimal sign is always a point; infinities and NaN come out as "--".
std::string OneDecimalText(double degrees) {
    if (!std::isfinite(degrees)) {
        return "--";
    }
    // Example: 2.25 gives round(22.5) = 23, so "2.3"; -0.04 gives round(-0.4), a negative zero.
    const double rounded = std::round(degrees * 10.0) / 10.0;
    char buf[64];
    // The comparison is also true for -0.0, so a value that rounds to zero from below prints as
    // "0.0", not "-0.0".
    const auto r = std::to_chars(buf, buf + sizeof buf, rounded == 0.0 ? 0.0 : rounded,
                                 std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

// Day first, then month and four-digit year, every field zero-padded.
std::string StampText(const std::optional<CivilDateTime>& t) {
    if (!t) {
        return "--";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", t->day, t->month, t->year,
                  t->hour, t->minute, t->second);
    return buf;
}

// Shows the largest non-zero unit and the one or two below it, dropping seconds once there are
// hours: 97500 s gives 1 day, 11100 s left is 3 h, 300 s left is 5 min, written "1 сут 3 ч 05
// мин".
std::string DurationText(std::int64_t seconds) {
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds % 86400 / 3600;
    // The remainder by 3600 gives the minutes within the current hour directly, whatever the days
    // and hours.
    const std::int64_t minutes = seconds % 3600 / 60;
    const std::int64_t rest = seconds % 60;
    char buf[96];
    if (days > 0) {
        std::snprintf(buf, sizeof buf, "%lld сут %lld ч %02lld мин", static_cast<long long>(days),
                      static_cast<long long>(hours), static_cast<long long>(minutes));
    } else if (hours > 0) {
        std::snprintf(buf, sizeof buf, "%lld ч %02lld мин", static_cast<long long>(hours),
                      static_cast<long long>(minutes));
    } else if (minutes > 0) {
        std::snprintf(buf, sizeof buf, "%lld мин %02lld с", static_cast<long long>(minutes),
                      static_cast<long long>(rest));
    } else {
        std::snprintf(buf, sizeof buf, "%lld с", static_cast<long long>(rest));
    }
    return buf;
}

// Builds the reader's summary line by line; limit values come from config, counts and times from
// stats, and each limit line appears only when stats reports that limit as set.
std::string StatsText(const RecordingStats& s, const LoggerConfig& config,
                      double activationEnergy) {
    // The unit suffix follows the recording's scale and is appended to every temperature below.
    const std::string unit = IsFahrenheit(config) ? " °F" : " °C";
    std::string out;
    out += "Значений: " + std::to_string(s.count) + " (с " + std::to_string(s.first) + " по " +
           std::to_string(s.last) + ")\n";
    out += "Минимум: " + Tenths(s.minTenths) + unit + ", " + StampText(s.minTime) + "\n";
    out += "Максимум: " + Tenths(s.maxTenths) + unit + ", " + StampText(s.maxTime) + "\n";
    out += "Среднее: " + OneDecimalText(s.mean) + unit + "\n";
    out += "Стандартное отклонение: " + OneDecimalText(s.stdDev) + unit + "\n";
    // Room for the widest double in fixed notation.
    char energy[400];
    // Fixed notation writes every integer digit of the largest double plus three decimals, hence
    // the 400-character buffer; a failed conversion or an infinity or NaN shows "--".
    const auto written = std::to_chars(energy, energy + sizeof energy, activationEnergy,
                                       std::chars_format::fixed, 3);
    const std::string energyText = std::isfinite(activationEnergy) && written.ec == std::errc{}
                                       ? std::string(energy, written.ptr)
                                       : std::string("--");
    out += "Средняя кинетическая температура (ΔH = " + energyText +
           " кДж/моль): " + (s.mkt ? OneDecimalText(*s.mkt) + unit : std::string("--")) + "\n";
    // The printed limit is config.tempHighAlarm, while count, time and share come from stats.
    if (s.hasHighLimit) {
        out += "Выше верхней границы (" + OneDecimalText(config.tempHighAlarm) + unit +
               "): " + std::to_string(s.samplesAboveHigh) + " знач., " +
               DurationText(s.timeAboveHighSec) + ", " + Percent(s.shareAboveHigh) + "\n";
    }
    if (s.hasLowLimit) {
        out += "Ниже нижней границы (" + OneDecimalText(config.tempLowAlarm) + unit +
               "): " + std::to_string(s.samplesBelowLow) + " знач., " +
               DurationText(s.timeBelowLowSec) + ", " + Percent(s.shareBelowLow) + "\n";
    }
    // Without a first alarm sample the line says "нет"; firstAlarmTenths is read only when that
    // sample is set.
    out += "Первый выход за границы: " +
           (s.firstAlarmSample
                ? StampText(s.firstAlarm) + " (значение № " + std::to_string(*s.firstAlarmSample) +
                      ": " + Tenths(s.firstAlarmTenths) + unit + ")"
                : std::string("нет")) +
           "\n";
    out += "Выходов за границы: " + std::to_string(s.excursions.size()) + "\n";
    // The longest line is skipped when stats names no longest excursion.
    if (s.longest) {
        const Excursion& e = s.excursions[*s.longest];
        out += "Самый долгий: " + StampText(e.start) + " — " + StampText(e.end) + ", " +
               DurationText(e.durationSec) + "\n";
    }
    // Then every excursion in order, with its side, start and end, length and peak.
    for (const Excursion& e : s.excursions) {
        out += std::string(e.kind == Excursion::Kind::High ? "  выше  " : "  ниже  ") +
               StampText(e.start) + " — " + StampText(e.end) + "  " + DurationText(e.durationSec) +
               "  пик " + Tenths(e.peakTenths) + unit + "\n";
    }
    return out;
}

// One JSON object on a single line plus a newline: temperatures are bare numbers with one decimal,
// times ISO strings or null, and the MKT null when it has no value; first, last and the extreme
// times are left out.
std::string StatsJson(const RecordingStats& s) {
    std::string out = "{";
    out += "\"count\":" + std::to_string(s.count);
    out += ",\"min\":" + Tenths(s.minTenths);
    out += ",\"max\":" + Tenths(s.maxTenths);
    out += ",\"mean\":" + OneDecimalText(s.mean);
    out += ",\"stdDev\":" + OneDecimalText(s.stdDev);
    out += ",\"mkt\":" + JsonDecimal(s.mkt);
    out += ",\"samplesAboveHigh\":" + std::to_string(s.samplesAboveHigh);
    out += ",\"samplesBelowLow\":" + std::to_string(s.samplesBelowLow);
    out += ",\"timeAboveHighSec\":" + std::to_string(s.timeAboveHighSec);
    out += ",\"timeBelowLowSec\":" + std::to_string(s.timeBelowLowSec);
    out += ",\"firstAlarm\":" + Iso(s.firstAlarm);
    // The first alarm's value is null when no sample left the limits.
    out += ",\"firstAlarmValue\":" +
           (s.firstAlarmSample ? Tenths(s.firstAlarmTenths) : std::string("null"));
    out += ",\"excursions\":[";
    for (std::size_t i = 0; i < s.excursions.size(); ++i) {
        const Excursion& e = s.excursions[i];
        // A comma precedes every excursion object but the first, so no excursions give an empty
        // array.
        out += i == 0 ? "{" : ",{";
        out +=
            std::string("\"kind\":\"") + (e.kind == Excursion::Kind::High ? "high" : "low") + "\"";
        out += ",\"start\":" + Iso(e.start);
        out += ",\"end\":" + Iso(e.end);
        out += ",\"durationSec\":" + std::to_string(e.durationSec);
        out += ",\"peak\":" + Tenths(e.peakTenths);
        out += "}";
    }
    return out + "]}\n";
}

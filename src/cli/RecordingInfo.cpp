// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/RecordingInfo.h"

#include "document/DataLoggerDoc.h"
#include "platform/JsonText.h"
#include "platform/TerminalText.h"
#include "stats/StatsReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Shortest text that reads back as the same float; JSON has no NaN or infinity.
std::string FloatText(float v, const char* notFinite) {
    // Values that are not finite print as the caller's text: "-" in the text output, null in JSON.
    if (!std::isfinite(v)) {
        return notFinite;
    }
    char buf[32];
    // to_chars gives the shortest form that reads back as the same float, with a point whatever
    // the locale, e.g. 25.5f gives "25.5"; 32 bytes hold any float.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Degrees with one decimal and a point whatever the locale.
std::string Tenths(int v) {
    // v counts tenths of a degree, e.g. 253 gives "25.3" and -5 gives "-0.5".
    return OneDecimalText(v / 10.0);
}

std::string StampText(const CivilDateTime& t, const char* format) {
    char buf[64];
    // The arguments go in the order day, month, year, hour, minute, second, so every format passed
    // in must expect the day first.
    std::snprintf(buf, sizeof buf, format, t.day, t.month, t.year, t.hour, t.minute, t.second);
    return buf;
}

std::string IsoStamp(const CivilDateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

struct MinMax {
    int min = 0;
    int max = 0;
};

MinMax Extremes(const CDataLoggerDoc& doc) {
    const auto& s = doc.Samples();
    // An empty recording reports 0 as both minimum and maximum, which prints as "0.0".
    if (s.empty()) {
        return {};
    }
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    return {*lo, *hi};
}

} // namespace

bool HasValidStart(const LoggerConfig& config) {
    // The year is capped at 9999 before the calendar check, so a valid stamp always fits the
    // four-digit year of IsoStamp.
    return config.year <= 9999 && IsValid(ClockStamp(config));
}

std::vector<std::string> RecordingInfoWarnings(const CDataLoggerDoc& doc) {
    const LoggerConfig& c = doc.m_config;
    std::vector<std::string> warnings;
    if (!HasValidStart(c)) {
        warnings.push_back("Внимание: время начала записи в файле не является датой (" +
                           StampText(ClockStamp(c), "%02d-%02d-%04d %02d:%02d:%02d") +
                           "); время значений не вычисляется.");
    }
    if (c.periodSec == 0) {
        warnings.push_back(
            "Внимание: период регистрации в файле равен 0 с; у всех значений одно время.");
    }
    return warnings;
}

std::optional<std::string> InvertedLimitsWarning(const LoggerConfig& c) {
    // Written as a negated comparison, so equal limits, and limits that are NaN, are not reported
    // as inverted.
    if (!(c.tempLowAlarm > c.tempHighAlarm)) {
        return std::nullopt;
    }
    const std::string unit = IsFahrenheit(c) ? " °F" : " °C";
    return "Внимание: в записи нижняя аварийная граница (" + OneDecimalText(c.tempLowAlarm) + unit +
           ") выше верхней (" + OneDecimalText(c.tempHighAlarm) + unit +
           "); выходы за границы посчитаны по ним как есть.";
}

std::string RecordingInfoText(const CDataLoggerDoc& doc) {
    const LoggerConfig& c = doc.m_config;
    const std::string unit = IsFahrenheit(c) ? " °F" : " °C";
    const MinMax m = Extremes(doc);
    std::string out;
    out += "Имя логгера: " + TerminalText(LoggerName(c)) + "\n";
    // The stamp is printed even when it is not a date, with a remark, so the reader sees what the
    // file holds.
    out += "Начало записи: " + StampText(ClockStamp(c), "%02d-%02d-%04d %02d:%02d:%02d") +
           (HasValidStart(c) ? "" : " (некорректная дата)") + "\n";
    out += "Период регистрации: " + std::to_string(c.periodSec) + " с\n";
    out += "Количество значений: " + std::to_string(doc.Count()) + "\n";
    out += "Единицы измерения:" + unit + "\n";
    out += "Нижняя аварийная граница: " + FloatText(c.tempLowAlarm, "-") + unit + "\n";
    out += "Верхняя аварийная граница: " + FloatText(c.tempHighAlarm, "-") + unit + "\n";
    out += "Минимум: " + Tenths(m.min) + unit + "\n";
    out += "Максимум: " + Tenths(m.max) + unit + "\n";
    out += "Верх оси: " + Tenths(doc.Window().top) + unit + "\n";
    out += "Низ оси: " + Tenths(doc.Window().bottom) + unit + "\n";
    return out;
}

std::string RecordingInfoJson(const CDataLoggerDoc& doc) {
    const LoggerConfig& c = doc.m_config;
    const MinMax m = Extremes(doc);
    std::string out = "{";
    out += "\"name\":" + JsonString(LoggerName(c));
    if (HasValidStart(c)) {
        out += ",\"start\":\"" + IsoStamp(ClockStamp(c)) + "\"";
    } else {
        // Without a valid date, "start" is null and the raw clock fields go under "rawStart" as
        // plain numbers.
        const CivilDateTime t = ClockStamp(c);
        out += ",\"start\":null,\"rawStart\":{\"year\":" + std::to_string(c.year) +
               ",\"month\":" + std::to_string(t.month) + ",\"day\":" + std::to_string(t.day) +
               ",\"hour\":" + std::to_string(t.hour) + ",\"minute\":" + std::to_string(t.minute) +
               ",\"second\":" + std::to_string(t.second) + "}";
    }
    out += ",\"periodSec\":" + std::to_string(c.periodSec);
    out += ",\"count\":" + std::to_string(doc.Count());
    out += std::string(",\"unit\":\"") + (IsFahrenheit(c) ? "F" : "C") + "\"";
    out += ",\"lowAlarm\":" + FloatText(c.tempLowAlarm, "null");
    out += ",\"highAlarm\":" + FloatText(c.tempHighAlarm, "null");
    // Tenths prints a number with one decimal, such as 25.3, which is valid as a JSON number.
    out += ",\"min\":" + Tenths(m.min);
    out += ",\"max\":" + Tenths(m.max);
    out += ",\"axisTop\":" + Tenths(doc.Window().top);
    out += ",\"axisBottom\":" + Tenths(doc.Window().bottom);
    return out + "}\n";
}

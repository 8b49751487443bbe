// SPDX-License-Identifier: GPL-3.0-or-later
#include "compareui/StudyTableText.h"

#include "stats/StatsReport.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// One title per column, in the enum's order: StudyColumnTitle indexes this array by the column's
// value, so a column added to StudyColumn needs its title at the same position here.
constexpr std::array<const char*, kStudyColumnCount> kTitles = {
    "№",     "Логгер",  "Место", "Начало",       "Конец",        "Значений", "Мин.",
    "Макс.", "Среднее", "MKT",   "Выше границы", "Ниже границы", "Выходы",   "Отметки",
};

// Shown in a cell whose run has no value for that column in the shown window.
constexpr const char* kNone = "--";

// Dividing by 10.0 keeps the fraction, so 75 tenths passes 7.5 to OneDecimalText and -3 passes
// -0.3.
std::string TenthsText(int tenths) {
    return OneDecimalText(tenths / 10.0);
}

// Degrees as typed: optional sign, digits, one point or comma. Nothing for anything else.
std::optional<double> ParseDegrees(std::string text) {
    // The comma becomes a point before parsing, so "-2,5" and "-2.5" give the same value.
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    // Only spaces are trimmed here; a tab or any other character left around the number makes the
    // parse below fail.
    const auto begin = text.find_first_not_of(' ');
    const auto end = text.find_last_not_of(' ');
    if (begin == std::string::npos)
        return std::nullopt;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // from_chars does not take a leading plus, so one is skipped by hand before the call.
    if (*first == '+')
        ++first;
    double value = 0;
    // The fixed format takes no exponent, so "1e3" stops at the 'e' and is refused by the end
    // check below.
    const auto [stop, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    // The end check refuses trailing text such as "5°" or "5 C"; isfinite refuses the infinities
    // and NaN that from_chars can parse.
    if (ec != std::errc() || stop != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Beyond any logger's range in either unit; keeps tenths well inside int.
constexpr double kLimitMagnitude = 1000.0;

} // namespace

// The column must lie in 0 … kStudyColumnCount - 1; the value is used as an index without a check.
std::string StudyColumnTitle(StudyColumn column) {
    return kTitles[static_cast<std::size_t>(column)];
}

std::string StudyUnitText(const Study& study) {
    return study.fahrenheit ? "°F" : "°C";
}

// A run can hold several marks, joined by ", " in the fixed order max, MKT, min; a run that is
// hottest by both max and MKT gets "▲ макс., ▲ MKT", and a run with no mark gets an empty string.
std::string StudyMarksText(const StudyTable& table, int run) {
    std::string text;
    const auto add = [&text](const char* mark) {
        if (!text.empty())
            text += ", ";
        text += mark;
    };
    if (table.hottestByMax == run)
        add("▲ макс.");
    if (table.hottestByMkt == run)
        add("▲ MKT");
    if (table.coldestByMin == run)
        add("▼ мин.");
    return text;
}

std::string StudyCellText(const Study& study, const StudyTable& table, int row,
                          StudyColumn column) {
    // row indexes table.rows, the table's display order, while r.run indexes study.runs; each is
    // checked, and either out of range gives an empty cell.
    if (row < 0 || row >= static_cast<int>(table.rows.size()))
        return {};
    const StudyRow& r = table.rows[static_cast<std::size_t>(row)];
    if (r.run < 0 || r.run >= static_cast<int>(study.runs.size()))
        return {};
    const StudyRun& run = study.runs[static_cast<std::size_t>(r.run)];
    const std::optional<RecordingStats>& stats = r.stats;
    switch (column) {
    case StudyColumn::Shown:
        // The number is the run's place in the study plus one, so it stays the same however the
        // rows are ordered.
        return std::to_string(r.run + 1);
    case StudyColumn::Logger:
        return run.loggerName;
    case StudyColumn::Place:
        return run.place;
    case StudyColumn::Start:
        return r.start ? StampText(r.start) : kNone;
    case StudyColumn::End:
        return r.end ? StampText(r.end) : kNone;
    case StudyColumn::Samples:
        // A run without stats shows a count of "0", not "--".
        return stats ? std::to_string(stats->count) : "0";
    case StudyColumn::Min:
        return stats ? TenthsText(stats->minTenths) : kNone;
    case StudyColumn::Max:
        return stats ? TenthsText(stats->maxTenths) : kNone;
    case StudyColumn::Mean:
        return stats ? OneDecimalText(stats->mean) : kNone;
    case StudyColumn::Mkt:
        // MKT needs both stats and a computed value; stats alone are not enough.
        return stats && stats->mkt ? OneDecimalText(*stats->mkt) : kNone;
    case StudyColumn::Above:
        // Each time column appears only when its own limit exists; the other limit being set does
        // not matter.
        return stats && stats->hasHighLimit ? DurationText(stats->timeAboveHighSec) : kNone;
    case StudyColumn::Below:
        return stats && stats->hasLowLimit ? DurationText(stats->timeBelowLowSec) : kNone;
    case StudyColumn::Excursions:
        // The excursion count is shown when either limit exists.
        return stats && (stats->hasLowLimit || stats->hasHighLimit)
                   ? std::to_string(stats->excursions.size())
                   : kNone;
    case StudyColumn::Marks:
        return StudyMarksText(table, r.run);
    }
    // Reached only for a value outside the enum.
    return {};
}

std::string StudySpreadText(const Study& study, const StudyTable& table) {
    // With no spread there was nothing to measure in the shown window, and the line says so
    // instead of showing a number.
    if (!table.spreadTenths)
        return "Разброс: -- (в показанном отрезке нет значений)";
    return "Разброс: " + TenthsText(*table.spreadTenths) + " " + StudyUnitText(study) +
           " (наибольший максимум − наименьший минимум)";
}

std::variant<TypedLimits, std::string> ParseTypedLimits(const std::string& low,
                                                        const std::string& high) {
    // A field that is empty or holds only spaces counts as empty.
    const bool lowEmpty = low.find_first_not_of(' ') == std::string::npos;
    const bool highEmpty = high.find_first_not_of(' ') == std::string::npos;
    if (lowEmpty && highEmpty)
        return TypedLimits{};
    // Exactly one filled field is refused, since the limits are taken only as a pair.
    if (lowEmpty || highEmpty)
        return std::string("Задайте обе границы или оставьте обе пустыми.");
    const std::optional<double> l = ParseDegrees(low);
    // A value beyond kLimitMagnitude is refused like text that is not a number: "1500" gives the
    // same message as "abc", and the message quotes the field exactly as typed.
    if (!l || std::abs(*l) > kLimitMagnitude)
        return "Нижняя граница «" + low + "» не число градусов.";
    const std::optional<double> h = ParseDegrees(high);
    if (!h || std::abs(*h) > kLimitMagnitude)
        return "Верхняя граница «" + high + "» не число градусов.";
    // Equal limits are refused as well: "5" and "5,0" fail because 5 < 5 is false.
    if (!(*l < *h))
        return std::string("Нижняя граница должна быть ниже верхней.");
    return TypedLimits{l, h};
}

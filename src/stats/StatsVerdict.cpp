// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/StatsVerdict.h"

#include "platform/CountText.h"
#include "stats/StatsReport.h"

namespace {

// The phrase for the side of the limits an excursion lies on, used for the described excursion and
// for the closing remark.
std::string Side(Excursion::Kind kind) {
    return kind == Excursion::Kind::High ? "выше верхней границы" : "ниже нижней границы";
}

} // namespace

// Picks the noun form for the count through CountText, which gets the singular, the few and the
// many form.
std::string ExcursionCount(std::size_t n) {
    return CountText(n, "выход", "выхода", "выходов");
}

// Adds up durationSec of all excursions; zero when there are none.
std::int64_t TotalExcursionSec(const RecordingStats& stats) {
    std::int64_t total = 0;
    for (const Excursion& e : stats.excursions) {
        total += e.durationSec;
    }
    return total;
}

// Returns early without limits or without excursions; otherwise names the count and the total
// time, describes the longest excursion when there are several and stats names one, or else the
// first, and adds a remark when the last excursion reaches the window's end.
std::string VerdictText(const RecordingStats& s, const LoggerConfig& config) {
    if (!s.hasLowLimit && !s.hasHighLimit) {
        return "Заключение: границы не заданы, сравнивать не с чем.";
    }
    if (s.excursions.empty()) {
        return "Заключение: все значения в пределах границ.";
    }
    const std::int64_t total = TotalExcursionSec(s);
    const std::string unit = IsFahrenheit(config) ? " °F" : " °C";
    std::string text = "Заключение: " + ExcursionCount(s.excursions.size()) +
                       " за границы общей длительностью " + DurationText(total);
    if (s.excursions.size() > 1 && s.longest) {
        const Excursion& e = s.excursions[*s.longest];
        text += ", самый долгий " + DurationText(e.durationSec) + " (" + StampText(e.start) +
                " — " + StampText(e.end) + ", " + Side(e.kind) + ", пик " +
                OneDecimalText(e.peakTenths / 10.0) + unit + ")";
    } else {
        const Excursion& e = s.excursions.front();
        text += " (" + StampText(e.start) + " — " + StampText(e.end) + ", " + Side(e.kind) +
                ", пик " + OneDecimalText(e.peakTenths / 10.0) + unit + ")";
    }
    // An excursion ending on s.last means the window's final sample is still outside the limit.
    if (s.excursions.back().lastSample == s.last) {
        text += "; последнее значение всё ещё " + Side(s.excursions.back().kind);
    }
    return text + ".";
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/StudyTable.h"

#include "export/CsvCell.h"
#include "platform/JsonText.h"
#include "platform/TerminalText.h"
#include "stats/StatsReport.h"
#include "stats/StatsVerdict.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace {

// The run's block with the study's limits in place of its own. ComputeStats counts a value
// outside when its tenths lie beyond ten times the float; half a tenth outwards keeps a value
// exactly on the limit inside whatever the float's rounding. No limit: infinity, which
// ComputeStats treats as none.
LoggerConfig WithStudyLimits(LoggerConfig config, const StudyLimits& limits) {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    // Worked through: a low limit of 20 tenths gives 1.95, so the boundary sits at 19.5 tenths. A
    // sample of 20 stays inside and 19 falls outside, however 1.95 rounds as a float.
    config.tempLowAlarm =
        limits.lowTenths ? static_cast<float>((*limits.lowTenths - 0.5) / 10.0) : kNone;
    // Mirrored on the high side: 80 tenths gives 8.05, so the boundary is 80.5, 80 is inside and
    // 81 outside.
    config.tempHighAlarm =
        limits.highTenths ? static_cast<float>((*limits.highTenths + 0.5) / 10.0) : kNone;
    return config;
}

// No time when SampleTime yields an invalid date, so the JSON writes null for it.
std::optional<CivilDateTime> TimeOf(const LoggerConfig& config, int sample) {
    const CivilDateTime t = SampleTime(config, sample);
    return IsValid(t) ? std::optional(t) : std::nullopt;
}

// Tenths as "-12.3": integer digits, so no locale changes the point.
std::string TenthsText(int tenths) {
    // The sign is written on its own because integer division drops it for small values: -5
    // becomes "-" + "0" + "." + "5" = "-0.5", where -5 / 10 alone would give "0".
    const int magnitude = tenths < 0 ? -tenths : tenths;
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
           std::to_string(magnitude % 10);
}

std::string RunName(const StudyRun& run) {
    const std::string name = run.loggerName.empty() ? run.label : run.loggerName;
    return run.place.empty() ? name : name + " (" + run.place + ")";
}

std::string IsoText(const CivilDateTime& t) {
    // Date and time are joined by T with no zone, the year padded to four digits and the other
    // fields to two.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string JsonTime(const std::optional<CivilDateTime>& t) {
    return t ? "\"" + IsoText(*t) + "\"" : std::string("null");
}

std::string JsonIndex(const std::optional<int>& run) {
    // Run indexes count from 0 inside the table but from 1 in the JSON, matching its "run" field.
    return run ? std::to_string(*run + 1) : std::string("null");
}

std::string JsonDegrees(const std::optional<double>& degrees) {
    return degrees ? OneDecimalText(*degrees) : std::string("null");
}

std::string JsonTenths(const std::optional<int>& tenths) {
    return tenths ? TenthsText(*tenths) : std::string("null");
}

// Differing breaks out to the shared return below. That return also gives any value outside the
// three cases a string.
const char* SourceText(StudyLimits::Source source) {
    switch (source) {
    case StudyLimits::Source::Shared:
        return "shared";
    case StudyLimits::Source::Typed:
        return "typed";
    case StudyLimits::Source::Differing:
        break;
    }
    return "differing";
}

} // namespace

// Works in two passes. The first makes one row per run, in run order and kept even when empty, so
// rows[i].run == i. The second picks the hot and cold spots and relies on that equality to find a
// row by its run index.
StudyTable MakeStudyTable(const Study& study, const ChartWindow& window, double activationEnergy) {
    StudyTable table;
    std::optional<int> lowestMin;
    std::optional<int> highestMax;
    for (std::size_t i = 0; i < study.runs.size(); ++i) {
        const StudyRun& run = study.runs[i];
        StudyRow row;
        row.run = static_cast<int>(i);
        // SamplesWithin gives the first and last sample numbers inside the window, or nothing.
        // With nothing, the row keeps no stats and no times.
        if (const auto within = SamplesWithin(run, window.first, window.last)) {
            // Only the limit fields of a copy change, so the run's own config still gives the
            // sample times below.
            const LoggerConfig config = WithStudyLimits(run.recording.config, study.limits);
            row.stats = ComputeStats(config, run.recording.samples, within->first, within->second,
                                     activationEnergy);
            row.start = TimeOf(run.recording.config, within->first);
            row.end = TimeOf(run.recording.config, within->second);
        }
        table.rows.push_back(std::move(row));
    }
    // The first of equals wins each mark: only a strictly greater (smaller) value takes it.
    for (const StudyRow& row : table.rows) {
        if (!row.stats) {
            continue;
        }
        const RecordingStats& s = *row.stats;
        // hottestByMax and highestMax are always set together, so the first test guards the
        // dereference on the first row with stats. Example: maxima 250, 250, 260 in runs 0, 1, 2
        // go to run 0, stay there on the tie, then move to run 2.
        if (!table.hottestByMax || s.maxTenths > *highestMax) {
            table.hottestByMax = row.run;
            highestMax = s.maxTenths;
        }
        if (!table.coldestByMin || s.minTenths < *lowestMin) {
            table.coldestByMin = row.run;
            lowestMin = s.minTenths;
        }
        // Rows without MKT are skipped. The holder's MKT is read back from its own row, which had
        // stats and an MKT when it took the mark.
        if (s.mkt &&
            (!table.hottestByMkt ||
             *s.mkt > *table.rows[static_cast<std::size_t>(*table.hottestByMkt)].stats->mkt)) {
            table.hottestByMkt = row.run;
        }
    }
    if (highestMax && lowestMin) {
        // Both come from the same rows, so both are set or neither is. Example: a highest maximum
        // of 312 and a lowest minimum of 18 give 294 tenths.
        table.spreadTenths = *highestMax - *lowestMin;
    }
    return table;
}

std::string StudyRowVerdict(const Study& study, const StudyRow& row) {
    // The order of checks matters. An empty row reports "no values in the shown span" even when
    // limits are set. A row with values but no limits says so rather than claiming to be within
    // them.
    if (!row.stats) {
        return "нет значений в показанном промежутке";
    }
    const RecordingStats& s = *row.stats;
    if (!study.limits.lowTenths && !study.limits.highTenths) {
        return "границы не заданы";
    }
    if (s.excursions.empty()) {
        return "в пределах границ";
    }
    return ExcursionCount(s.excursions.size()) + " за границы, всего " +
           DurationText(TotalExcursionSec(s));
}

StudyReadout ReadStudyAt(const Study& study, std::int64_t atSec, const std::vector<bool>& hidden) {
    StudyReadout readout;
    readout.atSec = atSec;
    for (std::size_t i = 0; i < study.runs.size(); ++i) {
        if (i < hidden.size() && hidden[i]) {
            continue;
        }
        const StudyRun& run = study.runs[i];
        ReadoutValue value;
        value.run = static_cast<int>(i);
        const std::int64_t count = static_cast<std::int64_t>(run.recording.samples.size());
        // periodSec > 0 guards the division and count > 0 guards the sample access. Outside the
        // run's span the value stays empty.
        if (run.periodSec > 0 && count > 0 && atSec >= run.startSec && atSec <= run.EndSec()) {
            const std::int64_t offset = atSec - run.startSec;
            // Example with start 0 and period 60. At 95 the offset is 95, the index 1 and the
            // remainder 35, and 70 > 60 rounds up to index 2. At 90 the remainder is 30, 60 > 60
            // fails, and index 1 is kept.
            std::int64_t index = offset / run.periodSec;
            // Halfway between two samples reads the earlier one.
            if (2 * (offset % run.periodSec) > run.periodSec) {
                ++index;
            }
            // Rounding up near the end of the span could reach count; the clamp keeps the index on
            // the last sample.
            index = std::min(index, count - 1);
            value.tenths = run.recording.samples[static_cast<std::size_t>(index)];
        }
        readout.values.push_back(value);
    }
    // Values run from highest to lowest, and runs without a value go last. The comparator returns
    // false for two empty values, and stable_sort keeps ties in run order.
    std::stable_sort(readout.values.begin(), readout.values.end(),
                     [](const ReadoutValue& a, const ReadoutValue& b) {
                         if (a.tenths && b.tenths) {
                             return *a.tenths > *b.tenths;
                         }
                         return a.tenths.has_value() && !b.tenths.has_value();
                     });
    return readout;
}

std::string StudyReadoutText(const Study& study, const StudyReadout& readout) {
    std::string text = StudyTimeText(study, readout.atSec);
    for (const ReadoutValue& v : readout.values) {
        text += "\n" + RunName(study.runs[static_cast<std::size_t>(v.run)]) + ": " +
                (v.tenths ? TenthsText(*v.tenths) : std::string("--"));
    }
    return text;
}

std::string StudyCsvBytes(const Study& study, const ChartWindow& window) {
    std::string out = study.fahrenheit ? "run,logger,place,index,time,temperature_F\n"
                                       : "run,logger,place,index,time,temperature_C\n";
    for (std::size_t i = 0; i < study.runs.size(); ++i) {
        const StudyRun& run = study.runs[i];
        const auto within = SamplesWithin(run, window.first, window.last);
        // A run with no sample in the window writes no lines at all.
        if (!within) {
            continue;
        }
        const std::string prefix = std::to_string(i + 1) + "," + CsvTextCell(run.loggerName) + "," +
                                   CsvTextCell(run.place) + ",";
        // Reserves room for all of the run's lines up front: the prefix plus about 32 bytes for
        // index, time and value.
        out.reserve(out.size() + static_cast<std::size_t>(within->second - within->first + 1) *
                                     (prefix.size() + 32));
        for (int k = within->first; k <= within->second; ++k) {
            out += prefix;
            out += std::to_string(k);
            out += ',';
            // Aligned studies write elapsed seconds such as "+3600". Otherwise the cell holds the
            // logger's clock, and it stays empty when that time is invalid.
            if (study.alignStarts) {
                out += "+" + std::to_string(run.SampleSec(k));
            } else if (const CivilDateTime t = SampleTime(run.recording.config, k); IsValid(t)) {
                out += IsoText(t);
            }
            out += ',';
            out += TenthsText(run.recording.samples[static_cast<std::size_t>(k - 1)]);
            out += '\n';
        }
    }
    return out;
}

std::string StudyTableJson(const Study& study, const StudyTable& table) {
    // Built by hand with a fixed key order. Text goes through JsonString; numbers, booleans and
    // null are written bare.
    std::string out = "{\"unit\":";
    out += study.fahrenheit ? "\"F\"" : "\"C\"";
    out += ",\"alignStarts\":";
    out += study.alignStarts ? "true" : "false";
    out += ",\"limits\":{\"source\":\"";
    out += SourceText(study.limits.source);
    out += "\",\"low\":" + JsonTenths(study.limits.lowTenths);
    out += ",\"high\":" + JsonTenths(study.limits.highTenths) + "}";
    out += ",\"runs\":[";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const StudyRow& row = table.rows[i];
        const StudyRun& run = study.runs[static_cast<std::size_t>(row.run)];
        out += i == 0 ? "{" : ",{";
        out += "\"run\":" + std::to_string(row.run + 1);
        out += ",\"source\":" + JsonString(run.label);
        out += ",\"logger\":" + JsonString(run.loggerName);
        out += ",\"place\":" + JsonString(run.place);
        out += ",\"sha256\":" + JsonString(run.sha256);
        out += ",\"convertedUnit\":";
        out += run.convertedUnit ? "true" : "false";
        out += ",\"start\":" + JsonTime(row.start);
        out += ",\"end\":" + JsonTime(row.end);
        // A row without stats still gets an object, with zero counts and durations and null min,
        // max, mean and MKT.
        const RecordingStats* s = row.stats ? &*row.stats : nullptr;
        out += ",\"samples\":" + std::to_string(s ? s->count : 0);
        out += ",\"min\":" + JsonTenths(s ? std::optional(s->minTenths) : std::nullopt);
        out += ",\"max\":" + JsonTenths(s ? std::optional(s->maxTenths) : std::nullopt);
        out += ",\"mean\":" + JsonDegrees(s ? std::optional(s->mean) : std::nullopt);
        out += ",\"mkt\":" + JsonDegrees(s ? s->mkt : std::nullopt);
        out += ",\"timeAboveHighSec\":" + std::to_string(s ? s->timeAboveHighSec : 0);
        out += ",\"timeBelowLowSec\":" + std::to_string(s ? s->timeBelowLowSec : 0);
        out += ",\"excursions\":" + std::to_string(s ? s->excursions.size() : 0);
        out += ",\"verdict\":" + JsonString(StudyRowVerdict(study, row));
        out += "}";
    }
    // Marks and spread are null when no run had a sample in the window.
    out += "],\"hottestByMax\":" + JsonIndex(table.hottestByMax);
    out += ",\"hottestByMkt\":" + JsonIndex(table.hottestByMkt);
    out += ",\"coldestByMin\":" + JsonIndex(table.coldestByMin);
    out += ",\"spread\":" + JsonTenths(table.spreadTenths);
    return out + "}\n";
}

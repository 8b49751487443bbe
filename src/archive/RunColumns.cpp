// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RunColumns.h"

#include "stats/RecordingStats.h"

#include <QString>
#include <cmath>
#include <cstdio>

namespace {

// Samples are numbered from 1. A time that SampleTime gives and that is not valid becomes nothing,
// and so NULL in the row.
std::optional<std::string> TimeOfSample(const LoggerConfig& config, int sample) {
    const CivilDateTime t = SampleTime(config, sample);
    return IsValid(t) ? std::optional(SampleTimeText(t)) : std::nullopt;
}

ColumnValue Text(const std::optional<std::string>& text) {
    return text ? ColumnValue(*text) : ColumnValue();
}

ColumnValue Real(const std::optional<double>& value) {
    return value ? ColumnValue(*value) : ColumnValue();
}

// A non-finite alarm limit becomes nothing, so its column is NULL rather than a NaN or an
// infinity.
std::optional<double> Limit(float value) {
    return std::isfinite(value) ? std::optional(static_cast<double>(value)) : std::nullopt;
}

} // namespace

std::string SampleTimeText(const CivilDateTime& t) {
    // The year is zero-padded to four digits and the rest to two. snprintf cuts the text at 31
    // characters rather than overrun the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string FoldedForSearch(const std::string& text) {
    return QString::fromStdString(text).toCaseFolded().toStdString();
}

ArchivedRun RunColumns(const Recording& recording) {
    const LoggerConfig& config = recording.config;
    const int count = static_cast<int>(recording.samples.size());
    ArchivedRun run;
    run.loggerName = LoggerName(config);
    run.periodSec = static_cast<int>(config.periodSec);
    run.sampleCount = count;
    run.unit = IsFahrenheit(config) ? 1 : 0;
    run.lowLimit = Limit(config.tempLowAlarm);
    run.highLimit = Limit(config.tempHighAlarm);
    // With no samples, only the figures from the configuration are set; the times and every
    // statistic stay empty.
    if (count == 0) {
        return run;
    }
    run.firstSampleTime = TimeOfSample(config, 1);
    run.lastSampleTime = TimeOfSample(config, count);
    // Statistics over samples 1 to count, the whole run. If they cannot be computed, the two times
    // are kept and the statistics stay empty.
    const auto stats = ComputeStats(config, recording.samples, 1, count);
    if (!stats) {
        return run;
    }
    // The extremes come in tenths of a degree, so 235 becomes 23.5.
    run.min = stats->minTenths / 10.0;
    run.max = stats->maxTenths / 10.0;
    run.mean = stats->mean;
    run.mkt = stats->mkt;
    run.timeAboveSec = stats->timeAboveHighSec;
    run.timeBelowSec = stats->timeBelowLowSec;
    run.excursionCount = static_cast<int>(stats->excursions.size());
    if (stats->firstAlarm) {
        run.firstAlarmTime = SampleTimeText(*stats->firstAlarm);
    }
    return run;
}

std::optional<ArchivedRun> RunColumnsByRules(const Recording& recording, int rulesVersion) {
    // Only the current version's rules are known here, so any other version gives nothing.
    if (rulesVersion == kStatsRulesVersion) {
        return RunColumns(recording);
    }
    return std::nullopt;
}

std::vector<DerivedColumn> DerivedColumns(const ArchivedRun& run) {
    // Names must match the runs table's columns. Absent optionals become NULL through Text and
    // Real, and logger_fold is the only value not taken straight from the run.
    return {
        {"logger_name", run.loggerName},
        {"logger_fold", FoldedForSearch(run.loggerName)},
        {"first_sample_time", Text(run.firstSampleTime)},
        {"last_sample_time", Text(run.lastSampleTime)},
        {"period_sec", std::int64_t{run.periodSec}},
        {"sample_count", std::int64_t{run.sampleCount}},
        {"unit", std::int64_t{run.unit}},
        {"low_limit", Real(run.lowLimit)},
        {"high_limit", Real(run.highLimit)},
        {"min_temp", Real(run.min)},
        {"max_temp", Real(run.max)},
        {"mean_temp", Real(run.mean)},
        {"mkt", Real(run.mkt)},
        {"time_above_sec", run.timeAboveSec},
        {"time_below_sec", run.timeBelowSec},
        {"excursion_count", std::int64_t{run.excursionCount}},
        {"first_alarm_time", Text(run.firstAlarmTime)},
    };
}

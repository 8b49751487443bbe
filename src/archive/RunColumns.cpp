// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RunColumns.h"

#include "stats/RecordingStats.h"

#include <QString>
#include <cmath>
#include <cstdio>

namespace {

std::optional<std::string> TimeOfSample(const LoggerConfig& config, int sample) {
    const CivilDateTime t = SampleTime(config, sample);
    return IsValid(t) ? std::optional(SampleTimeText(t)) : std::nullopt;
}

std::optional<double> Limit(float value) {
    return std::isfinite(value) ? std::optional(static_cast<double>(value)) : std::nullopt;
}

} // namespace

std::string SampleTimeText(const CivilDateTime& t) {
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
    if (count == 0) {
        return run;
    }
    run.firstSampleTime = TimeOfSample(config, 1);
    run.lastSampleTime = TimeOfSample(config, count);
    const auto stats = ComputeStats(config, recording.samples, 1, count);
    if (!stats) {
        return run;
    }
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

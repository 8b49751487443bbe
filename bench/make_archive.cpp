// SPDX-License-Identifier: GPL-3.0-or-later
// Fills an archive with COUNT runs for timing what a user waits for on a large archive:
//   make_archive ARCHIVE COUNT [SAMPLES]
// Forty loggers "Камера 1" ... "Камера 40", a run of SAMPLES samples (default 288, a day at
// 5 minutes; 32767 fills a logger) each, starting a day apart per logger, every tenth with an
// excursion and every logger with a place.
#include "archive/Archive.h"
#include "archive/ArchiveSettings.h"
#include "recording/RecordingFile.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE COUNT [SAMPLES]\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const auto where = ParseArchiveLocation(argv[1]);
    const int count = std::atoi(argv[2]);
    const int samples = argc == 4 ? std::atoi(argv[3]) : 288;
    // The excursion sample below must be inside every run.
    constexpr int kFewestSamples = 101;
    if (!where || count < 1 || samples < kFewestSamples ||
        samples > static_cast<int>(kMaxRecordingSamples)) {
        std::fprintf(stderr, "bad archive, count or samples (%d to %u)\n", kFewestSamples,
                     kMaxRecordingSamples);
        return 2;
    }
    auto opened = Archive::Open(*where, CurrentActor(), ArchiveOpenMode::CreateIfMissing);
    if (!opened.Ok()) {
        std::fprintf(stderr, "%s\n", opened.error->message.c_str());
        return 1;
    }
    Archive& archive = **opened.value;
    constexpr int kLoggers = 40;
    for (int i = 0; i < count; ++i) {
        const int logger = i % kLoggers + 1;
        Recording run;
        run.config.samplePoints = std::max<std::uint32_t>(32000, samples);
        run.config.recordedCount = static_cast<std::uint32_t>(samples);
        run.config.periodSec = 300;
        run.config.tempLowAlarm = 2;
        run.config.tempHighAlarm = 8;
        SetLoggerName(run.config, "Камера " + std::to_string(logger));
        const CivilDateTime start =
            AddSeconds({2022, 1, 1, 8, 0, 0}, std::int64_t{86400} * (i / kLoggers));
        SetClockStamp(run.config, start);
        for (int s = 0; s < samples; ++s) {
            run.samples.push_back(static_cast<std::int16_t>(40 + (s * 7 + i) % 30));
        }
        // Every run its own bytes, all within the limits but the excursions below.
        run.samples[0] = static_cast<std::int16_t>(40 + i % 30);
        run.samples[1] = static_cast<std::int16_t>(40 + i / 30 % 30);
        run.samples[2] = static_cast<std::int16_t>(40 + i / 900);
        if (i % 10 == 0) {
            run.samples[100] = 95; // 9.5 °C: above the upper limit
        }
        const auto added = archive.Add(EncodeRecording(run), "/bench/run-" + std::to_string(i));
        if (!added.Ok()) {
            std::fprintf(stderr, "%s\n", added.error->message.c_str());
            return 1;
        }
        if (i < kLoggers) {
            archive.SetPlace(added.value->runId, "Склад " + std::to_string(logger % 4 + 1));
        }
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/Study.h"

#include <optional>
#include <string>
#include <vector>

// The study's table, readout and data files for the part of the axis a window shows.

struct StudyRow {
    int run = 0; // index into Study::runs
    // The run's samples inside the window, counted against the study's limits; none when the
    // run has no sample there.
    std::optional<RecordingStats> stats;
    std::optional<CivilDateTime> start; // its first and last sample inside the window
    std::optional<CivilDateTime> end;
};

struct StudyTable {
    std::vector<StudyRow> rows; // one per run, in the study's order
    // Hot and cold spots; the first of equals. None when no run has a sample in the window.
    std::optional<int> hottestByMax; // run index: highest maximum
    std::optional<int> hottestByMkt; // highest MKT
    std::optional<int> coldestByMin; // lowest minimum
    std::optional<int> spreadTenths; // highest maximum - lowest minimum
};
StudyTable MakeStudyTable(const Study& study, const ChartWindow& window,
                          double activationEnergy = kDefaultActivationEnergy);

// Each run's one-line verdict: within limits, or N excursions lasting T in all.
std::string StudyRowVerdict(const Study& study, const StudyRow& row);

// The values under the cursor: each run's nearest sample to the second, none outside the run
// (before its first sample or after its last), hidden runs left out.
struct ReadoutValue {
    int run = 0;
    std::optional<int> tenths;
};
struct StudyReadout {
    std::int64_t atSec = 0;
    std::vector<ReadoutValue> values; // highest first, then the runs with none
};
StudyReadout ReadStudyAt(const Study& study, std::int64_t atSec,
                         const std::vector<bool>& hidden = {});
// "dd-mm-yyyy hh:mm:ss" then one "name: 12.3" per run, "--" for none.
std::string StudyReadoutText(const Study& study, const StudyReadout& readout);

// Long form for data tools: UTF-8, LF, header "run,logger,place,index,time,temperature_C" (or
// "_F"), then every sample inside the window: run number from 1, logger, place (quoted as CSV
// needs), sample number, the logger's clock in ISO 8601 (elapsed "+seconds" when aligned),
// value with one decimal and a point.
std::string StudyCsvBytes(const Study& study, const ChartWindow& window);

// The table as JSON (degrees, with "unit"), for termix-cli compare --json.
std::string StudyTableJson(const Study& study, const StudyTable& table);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/OverlayChart.h"
#include "compare/Study.h"
#include "platform/CivilTime.h"

#include <string>

// What the report says of its making.
struct StudyReportSource {
    CivilDateTime madeAt; // the PC's clock
};

// The study report: A4 pages of vector text, in reading order: the study's span and runs with
// each file's SHA-256, the overlay chart scaled to the data and the limits, the table with hot
// and cold spots named, each run's verdict, a sign-off block, page numbers, program version.
std::string StudyReportPdfBytes(const Study& study, const OverlayView& view,
                                const StudyReportSource& source);

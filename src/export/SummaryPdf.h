// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CivilTime.h"

#include <filesystem>
#include <optional>
#include <string>

class CDataLoggerDoc;
struct ViewSettings;

// Where the recording came from and when the summary was made.
struct SummarySource {
    std::string fileName; // without folder; empty for a recording not yet saved
    std::string sha256;   // lower-case hex of the file's bytes; empty when it cannot be read
    CivilDateTime madeAt; // the PC's clock
};

// The SHA-256 of a file's bytes as lower-case hex; empty when it cannot be read.
std::string FileSha256Hex(const std::filesystem::path& path);

// The source of the document's recording: its file's name and hash, and the time given.
SummarySource SummarySourceOf(const CDataLoggerDoc& doc, const CivilDateTime& now);

// The 20 longest excursions are listed; the rest are counted.
inline constexpr std::size_t kSummaryExcursionLines = 20;

// One A4 portrait page of vector PDF about the document's window: the recording's header,
// the figures, the chart as the paper drawing draws it, the longest excursions, and the
// program's name, version and the time it was made at the foot. Text stays text, Cyrillic
// included.
std::string SummaryPdfBytes(const CDataLoggerDoc& doc, const ViewSettings& settings,
                            const SummarySource& source);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CivilTime.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class CDataLoggerDoc;

// Where the recording came from and when the summary was made.
struct SummarySource {
    std::string fileName; // without folder; empty for a recording not yet saved
    std::string sha256;   // lower-case hex of the file's bytes; empty when it cannot be read
    CivilDateTime madeAt; // the PC's clock
    // A run opened from the archive is named by the archive and its number there, in place of
    // a file; sha256 is then the run's.
    std::string archive;
    std::optional<std::int64_t> archivedRunId;
};

// The SHA-256 of a file's bytes as lower-case hex; empty when it cannot be read.
std::string FileSha256Hex(const std::filesystem::path& path);

// The source of the document's recording: its archived run, else its file's name and hash;
// and the time given.
SummarySource SummarySourceOf(const CDataLoggerDoc& doc, const CivilDateTime& now);

// The 20 longest excursions are listed; the rest are counted.
inline constexpr std::size_t kSummaryExcursionLines = 20;

// What the page says the times are.
inline constexpr const char* kSummaryTimeBasis =
    "Время: местное, по часам логгера, выставленным по часам ПК при его настройке";

// One A4 portrait page of vector PDF about the document's window: the recording's header with
// the basis of its times, the figures, the verdict on the limits, the page's own chart scaled
// to the samples and the limits, the longest excursions, lines for who prepared and who checked
// it, and the program's name, version, the time it was made at and the page number at the foot.
// Text stays text, Cyrillic included.
std::string SummaryPdfBytes(const CDataLoggerDoc& doc, const SummarySource& source);

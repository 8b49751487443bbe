// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AtomicFile.h"
#include "platform/ByteSink.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

class CDataLoggerDoc;
struct LoggerConfig;

// The seven language identifiers whose users write a decimal comma; compared whole, so other
// variants of the same languages keep the point.
bool ReportUsesDecimalComma(int languageId);

// The text report of samples first ... last (numbers from 1): UTF-16LE with byte-order mark,
// CR LF after every line, eight header lines, then one tab-separated row per sample. Only the
// rows' values follow the language's decimal separator. A time that cannot be told (the
// recording's clock stamp is no date) is "--". Control characters in the logger's name become
// spaces, so that the name stays one cell of its line in a spreadsheet. Written into the sink
// a line at a time.
void StreamTextReport(ByteSink& sink, const LoggerConfig& config,
                      std::span<const std::int16_t> samples, int first, int last, int languageId);

// The same report as bytes in memory.
std::string TextReportBytes(const LoggerConfig& config, std::span<const std::int16_t> samples,
                            int first, int last, int languageId);

// The report of what the document's chart shows.
std::string TextReport(const CDataLoggerDoc& doc, int languageId);

// Writes the report line by line into a new file that replaces the old one only when whole:
// a failure leaves no partial file and an older file of that name whole.
FileWriteResult WriteTextReport(const std::filesystem::path& path, const CDataLoggerDoc& doc,
                                int languageId);

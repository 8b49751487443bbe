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

// Whether every row of a CSV has its time.
enum class CsvTimes {
    AllTold,
    SomeUnknown, // the recording's clock stamp is no date: those rows' time cells are empty
};

// Samples first ... last (numbers from 1) as CSV for data tools: UTF-8 without byte-order
// mark, LF line ends, the header "index,time,temperature_C" (or "_F"), then one row per
// sample: the index from 1 as in the text report, the recording's clock in ISO 8601 (empty
// when it cannot be told), the value with one decimal and a point whatever the locale.
// Written into the sink a row at a time.
CsvTimes StreamCsvReport(ByteSink& sink, const LoggerConfig& config,
                         std::span<const std::int16_t> samples, int first, int last);

// The same CSV as bytes in memory.
std::string CsvReportBytes(const LoggerConfig& config, std::span<const std::int16_t> samples,
                           int first, int last);

// The CSV of what the document's chart shows.
std::string CsvReport(const CDataLoggerDoc& doc);

struct CsvWriteResult {
    FileWriteResult file;
    CsvTimes times = CsvTimes::AllTold; // for one warning to whoever wrote it
};

// Writes the CSV row by row into a new file that replaces the old one only when whole, as the
// text report does.
CsvWriteResult WriteCsvReport(const std::filesystem::path& path, const CDataLoggerDoc& doc);

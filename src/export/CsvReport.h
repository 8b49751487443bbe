#pragma once

#include "platform/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

class CDataLoggerDoc;
struct LoggerConfig;

// Samples first ... last (numbers from 1) as CSV for data tools: UTF-8 without byte-order
// mark, LF line ends, the header "index,time,temperature_C" (or "_F"), then one row per
// sample: the index from 1 as in the text report, the recording's clock in ISO 8601, the
// value with one decimal and a point whatever the locale.
std::string CsvReportBytes(const LoggerConfig& config, std::span<const std::int16_t> samples,
                           int first, int last);

// The CSV of what the document's chart shows.
std::string CsvReport(const CDataLoggerDoc& doc);

// Builds the CSV in memory and writes it in one go, as the text report does.
FileWriteResult WriteCsvReport(const std::filesystem::path& path, const CDataLoggerDoc& doc);

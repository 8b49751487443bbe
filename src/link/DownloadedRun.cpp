// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/DownloadedRun.h"

#include <cstdio>

namespace {

// Prints the fields as they stand, with no validity check, because its only use here is to show a
// stamp that is no calendar date.
std::string StampText(const CivilDateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return buf;
}

} // namespace

bool MoveStampToFirstSample(LoggerConfig& config) {
    const auto start = RecordingStart(config);
    // No start means the stamp cannot be moved on, so the config is left exactly as the logger
    // sent it.
    if (!start) {
        return false;
    }
    SetClockStamp(config, *start);
    return true;
}

std::string InvalidStampText(const LoggerConfig& config) {
    return "Внимание: логгер передал некорректное время " + StampText(ClockStamp(config)) +
           "; время начала записи сохранено без изменений.";
}

// counted is what the block claims and held is how many samples actually arrived, so for example
// 500 and 480 gives "Логгер сообщил о 500 значениях, но передал только 480".
std::string ShortDataText(std::uint32_t counted, std::size_t held) {
    return "Логгер сообщил о " + std::to_string(counted) + " значениях, но передал только " +
           std::to_string(held) + ". Файл не записан.";
}

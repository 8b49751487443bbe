// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ArchiveOutput.h"

#include "platform/JsonText.h"
#include "platform/TerminalText.h"
#include "stats/StatsReport.h"

namespace {

// A unit of 1 means Fahrenheit and any other value Celsius; RunJson applies the same rule.
std::string Unit(const ArchivedRun& run) {
    return run.unit == 1 ? " °F" : " °C";
}

// A missing value prints as "-". A present one has one decimal and the unit, as in "4.5 °C".
std::string Degrees(const std::optional<double>& v, const ArchivedRun& run) {
    return v ? OneDecimalText(*v) + Unit(run) : "-";
}

std::string Text(const std::optional<std::string>& s) {
    return s ? TerminalText(*s) : "-";
}

// A missing value becomes JSON null, not the "-" the text output shows.
std::string JsonNumber(const std::optional<double>& v) {
    return v ? OneDecimalText(*v) : "null";
}

// A missing text becomes null; a present one is quoted and escaped by JsonString.
std::string JsonText(const std::optional<std::string>& s) {
    return s ? JsonString(*s) : "null";
}

// What a reader sees of an event's kind.
const char* EventKindText(ArchiveEventKind kind) {
    switch (kind) {
    case ArchiveEventKind::Added:
        return "добавлена";
    case ArchiveEventKind::PlaceChanged:
        return "место";
    case ArchiveEventKind::Exported:
        return "экспорт";
    case ArchiveEventKind::Printed:
        return "печать";
    case ArchiveEventKind::Restored:
        return "восстановлена";
    }
    return "?";
}

} // namespace

// These are the JSON "kind" values that scripts match on. A value outside the enum gives
// "unknown".
const char* EventKindName(ArchiveEventKind kind) {
    switch (kind) {
    case ArchiveEventKind::Added:
        return "added";
    case ArchiveEventKind::PlaceChanged:
        return "placeChanged";
    case ArchiveEventKind::Exported:
        return "exported";
    case ArchiveEventKind::Printed:
        return "printed";
    case ArchiveEventKind::Restored:
        return "restored";
    }
    return "unknown";
}

// Text fields pass through TerminalText so control characters cannot break the tab columns.
// Numbers are printed as they are.
std::string RunListText(const std::vector<ArchivedRun>& runs) {
    if (runs.empty()) {
        return "Записей не найдено.\n";
    }
    std::string out = "ID\tЛоггер\tМесто\tНачало\tКонец\tЗначений\tМинимум\tМаксимум\tMKT\t"
                      "Выходов\n";
    for (const ArchivedRun& r : runs) {
        // The fields follow the heading's column order; any change must be made to both.
        out += std::to_string(r.id) + "\t" + TerminalText(r.loggerName) + "\t" +
               TerminalText(r.place) + "\t" + Text(r.firstSampleTime) + "\t" +
               Text(r.lastSampleTime) + "\t" + std::to_string(r.sampleCount) + "\t" +
               Degrees(r.min, r) + "\t" + Degrees(r.max, r) + "\t" + Degrees(r.mkt, r) + "\t" +
               std::to_string(r.excursionCount) + "\n";
    }
    return out;
}

// A single object with no trailing newline. Missing numbers and times become null, so every key is
// always present.
std::string RunJson(const ArchivedRun& r) {
    std::string out = "{";
    out += "\"id\":" + std::to_string(r.id);
    out += ",\"sha256\":" + JsonString(r.sha256);
    out += ",\"logger\":" + JsonString(r.loggerName);
    out += ",\"place\":" + JsonString(r.place);
    out += ",\"start\":" + JsonText(r.firstSampleTime);
    out += ",\"end\":" + JsonText(r.lastSampleTime);
    out += ",\"periodSec\":" + std::to_string(r.periodSec);
    out += ",\"count\":" + std::to_string(r.sampleCount);
    out += std::string(",\"unit\":\"") + (r.unit == 1 ? "F" : "C") + "\"";
    out += ",\"lowAlarm\":" + JsonNumber(r.lowLimit);
    out += ",\"highAlarm\":" + JsonNumber(r.highLimit);
    out += ",\"min\":" + JsonNumber(r.min);
    out += ",\"max\":" + JsonNumber(r.max);
    out += ",\"mean\":" + JsonNumber(r.mean);
    out += ",\"mkt\":" + JsonNumber(r.mkt);
    out += ",\"timeAboveSec\":" + std::to_string(r.timeAboveSec);
    out += ",\"timeBelowSec\":" + std::to_string(r.timeBelowSec);
    out += ",\"excursions\":" + std::to_string(r.excursionCount);
    out += ",\"firstAlarm\":" + JsonText(r.firstAlarmTime);
    out += ",\"addedAt\":" + JsonString(r.addedAtUtc);
    out += ",\"addedBy\":" + JsonString(r.addedBy);
    out += ",\"addedOnHost\":" + JsonString(r.addedOnHost);
    out += ",\"sourcePath\":" + JsonString(r.sourcePath);
    return out + "}";
}

// Objects are separated by ",\n" and the array ends with "]\n". An empty list gives "[]\n", unlike
// the text output's sentence.
std::string RunListJson(const std::vector<ArchivedRun>& runs) {
    std::string out = "[";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        out += (i == 0 ? "" : ",\n") + RunJson(runs[i]);
    }
    return out + "]\n";
}

// Durations are formatted by DurationText here, while RunJson gives them as plain seconds.
std::string RunText(const ArchivedRun& r) {
    std::string out;
    out += "Запись: " + std::to_string(r.id) + "\n";
    out += "SHA-256: " + TerminalText(r.sha256) + "\n";
    out += "Имя логгера: " + TerminalText(r.loggerName) + "\n";
    out += "Место: " + TerminalText(r.place) + "\n";
    out += "Первое значение: " + Text(r.firstSampleTime) + "\n";
    out += "Последнее значение: " + Text(r.lastSampleTime) + "\n";
    out += "Период регистрации: " + std::to_string(r.periodSec) + " с\n";
    out += "Количество значений: " + std::to_string(r.sampleCount) + "\n";
    out += "Нижняя аварийная граница: " + Degrees(r.lowLimit, r) + "\n";
    out += "Верхняя аварийная граница: " + Degrees(r.highLimit, r) + "\n";
    out += "Минимум: " + Degrees(r.min, r) + "\n";
    out += "Максимум: " + Degrees(r.max, r) + "\n";
    out += "Среднее: " + Degrees(r.mean, r) + "\n";
    out += "Средняя кинетическая температура: " + Degrees(r.mkt, r) + "\n";
    out += "Выше верхней границы: " + DurationText(r.timeAboveSec) + "\n";
    out += "Ниже нижней границы: " + DurationText(r.timeBelowSec) + "\n";
    out += "Выходов за границы: " + std::to_string(r.excursionCount) + "\n";
    out += "Первая тревога: " + Text(r.firstAlarmTime) + "\n";
    out += "Добавлена: " + TerminalText(r.addedAtUtc) + ", " + TerminalText(r.addedBy) + "@" +
           TerminalText(r.addedOnHost) + "\n";
    out += "Исходный файл: " + TerminalText(r.sourcePath) + "\n";
    return out;
}

// A "-" in the run column marks an event that belongs to no run.
std::string EventLogText(const std::vector<ArchiveEvent>& events) {
    if (events.empty()) {
        return "Событий нет.\n";
    }
    std::string out = "ID\tВремя (UTC)\tКто\tЗапись\tСобытие\tПодробности\n";
    for (const ArchiveEvent& e : events) {
        out += std::to_string(e.id) + "\t" + TerminalText(e.timeUtc) + "\t" + TerminalText(e.user) +
               "@" + TerminalText(e.host) + "\t" + (e.runId ? std::to_string(*e.runId) : "-") +
               "\t" + EventKindText(e.kind) + "\t" + TerminalText(e.detail) + "\n";
    }
    return out;
}

// Each event's previousHash and hash are included here, though the text table leaves them out.
std::string EventLogJson(const std::vector<ArchiveEvent>& events) {
    std::string out = "[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ArchiveEvent& e = events[i];
        out += i == 0 ? "" : ",\n";
        out += "{\"id\":" + std::to_string(e.id);
        out += ",\"time\":" + JsonString(e.timeUtc);
        out += ",\"user\":" + JsonString(e.user);
        out += ",\"host\":" + JsonString(e.host);
        out += ",\"run\":" + (e.runId ? std::to_string(*e.runId) : std::string("null"));
        out += std::string(",\"kind\":\"") + EventKindName(e.kind) + "\"";
        out += ",\"detail\":" + JsonString(e.detail);
        out += ",\"previousHash\":" + JsonString(e.previousHash);
        out += ",\"hash\":" + JsonString(e.hash) + "}";
    }
    return out + "]\n";
}

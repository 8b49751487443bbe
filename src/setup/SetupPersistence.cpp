// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/SetupPersistence.h"

#include "platform/IniFile.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

// The file is Windows-1251, one byte per character; inside it is UTF-8, so count code points.
std::string First15(const std::string& utf8) {
    // Code points are counted by skipping UTF-8 continuation bytes (10xxxxxx). The cut falls at
    // the lead byte of the 16th character, so a multi-byte character is never split. For example,
    // 16 Cyrillic letters take 32 bytes; at i = 30 the count reaches 16 and the first 30 bytes, 15
    // letters, are returned.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) != 0x80 && ++chars > 15) {
            return utf8.substr(0, i);
        }
    }
    return utf8;
}

} // namespace

SetupSettings LoadSetupSettings(const IniFile& ini) {
    // The defaults of SetupSettings supply the value for each key that the file lacks.
    const SetupSettings d;
    const auto text = [&](const char* key, const std::string& def) {
        // Texts are cut when they are read as well as when they are written, so a hand-edited long
        // value never reaches the dialog's state with more than 15 characters.
        return First15(ini.ReadString(kLoggerConfigSection, key, def));
    };
    const auto number = [&](const char* key, int def) {
        return ini.ReadInt(kLoggerConfigSection, key, def);
    };
    SetupSettings s;
    s.loggerName = text("LOGGER NAME", d.loggerName);
    s.rhHigh = text("RHHIGHALARM", d.rhHigh);
    s.rhLow = text("RHLOWALARM", d.rhLow);
    s.tempLow = text("TEMPLOWALARM", d.tempLow);
    s.tempHigh = text("TEMPHIGHALARM", d.tempHigh);
    s.ledAlarm = number("LEDALARMBOOL", d.ledAlarm);
    s.flashCycle = number("FLASHCYCLE", d.flashCycle);
    s.startMode = number("STARTMODE", d.startMode);
    s.tempUnit = number("TEMPUNIT", d.tempUnit);
    s.samplePoint = number("SAMPLEPOINT", d.samplePoint);
    s.sampleRate = number("SAMPLERATE", d.sampleRate);
    return s;
}

// Eleven keys in one write, so the section is never half old, half new.
bool SaveSetupSettings(IniFile& ini, const SetupSettings& s) {
    // Numbers are written in decimal so that ReadInt reads back the same value.
    const auto number = [](int value) { return std::to_string(value); };
    const std::vector<std::pair<std::string, std::string>> entries{
        {"LOGGER NAME", First15(s.loggerName)}, {"RHHIGHALARM", First15(s.rhHigh)},
        {"RHLOWALARM", First15(s.rhLow)},       {"TEMPLOWALARM", First15(s.tempLow)},
        {"TEMPHIGHALARM", First15(s.tempHigh)}, {"LEDALARMBOOL", number(s.ledAlarm)},
        {"FLASHCYCLE", number(s.flashCycle)},   {"STARTMODE", number(s.startMode)},
        {"TEMPUNIT", number(s.tempUnit)},       {"SAMPLEPOINT", number(s.samplePoint)},
        {"SAMPLERATE", number(s.sampleRate)},
    };
    // All eleven pairs go to WriteStrings in one call, and its result is returned unchanged.
    return ini.WriteStrings(kLoggerConfigSection, entries);
}

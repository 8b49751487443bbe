// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/SetupRules.h"

#include "platform/Cp1251.h"
#include "setup/SetupTables.h"

#include <climits>
#include <cstdio>

namespace {

// Every block field is set here except the clock stamp and the LED byte. MakeSetupState and
// RestoreDefaults share this function, which is why restoring defaults keeps the stamp.
void FillFromSettings(LoggerConfig& c, const SetupSettings& s) {
    if (!SetLoggerName(c, s.loggerName)) {
        c.loggerName.fill(0); // refused later by NameProblem, never sent
    }
    c.headMark = 206;
    c.startDelaySec = 206;
    c.recordedCount = 0;
    // Unsigned: a hand-edited value may be INT_MAX; only the low byte counts.
    c.startMode = static_cast<std::uint8_t>(static_cast<unsigned>(s.startMode) + 1U);
    // The unit is copied as its low byte, not mapped to 0 or 1 as SwitchUnit does. A stored 2
    // therefore becomes byte 2, which InUnitRange reads as °F.
    c.tempUnit = static_cast<std::uint8_t>(s.tempUnit);
    c.periodSec = PeriodTable(s.sampleRate);
    c.samplePoints = PointsTable(s.samplePoint);
    // Only the integer prefix of the text counts: "12.7" gives 12.0 and "abc" gives 0.0.
    c.tempHighAlarm = static_cast<float>(IntegerValue(s.tempHigh));
    c.tempLowAlarm = static_cast<float>(IntegerValue(s.tempLow));
    c.rhHighAlarm = static_cast<float>(IntegerValue(s.rhHigh));
    c.rhLowAlarm = static_cast<float>(IntegerValue(s.rhLow));
}

} // namespace

// During accumulation the magnitude is capped at INT_MAX + 1, so a long digit string cannot
// overflow long long. After the sign is applied, -(INT_MAX + 1) is exactly INT_MIN and a positive
// excess is clamped. For example, "-99999999999" gives INT_MIN and "99999999999" gives INT_MAX.
int IntegerValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) {
            v = static_cast<long long>(INT_MAX) + 1;
        }
    }
    v = negative ? -v : v;
    return static_cast<int>(v > INT_MAX ? INT_MAX : v);
}

// The empty text and a lone "-" both pass; IntegerValue reads them as 0. "-999" passes, "12a"
// fails, and "10000" fails on length.
bool LimitTextAccepted(std::string_view text) {
    if (text.size() > 4) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (!digit && !(text[i] == '-' && i == 0)) {
            return false;
        }
    }
    return true;
}

bool InUnitRange(int value, std::uint8_t tempUnit) {
    // Both ends are inclusive: -40 to 70 for °C and -40 to 158 for °F.
    return value >= -40 && value <= (tempUnit != 0 ? 158 : 70);
}

const char* RangeWarning(std::uint8_t tempUnit) {
    return tempUnit != 0 ? kFahrenheitRangeText : kCelsiusRangeText;
}

// Tab and line feed are both below 0x20. C1 controls are encoded in UTF-8 as C2 80 to C2 9F, so a
// byte after 0xC2 that is at most 0x9F marks one.
bool HasControlCharacter(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x20 || b == 0x7F) {
            return true;
        }
        // U+0080 ... U+009F, the C1 controls.
        if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> NameProblem(const std::string& utf8) {
    // A line break in a name would end up as a line of its own in the settings file.
    if (HasControlCharacter(utf8)) {
        return kNameControlText;
    }
    // Characters that Windows-1251 cannot encode make the result empty; otherwise the length is in
    // file bytes, one per character.
    const auto length = cp1251::EncodedLength(utf8);
    if (!length) {
        return kNameCharacterText;
    }
    if (*length > 15) {
        return kNameTooLongText;
    }
    return std::nullopt;
}

SetupState MakeSetupState(const SetupSettings& settings, const CivilDateTime& now) {
    // Fields that FillFromSettings does not set, such as the LED byte, keep their
    // value-initialised state until CompleteBlock.
    SetupState state{settings, LoggerConfig{}};
    FillFromSettings(state.config, settings);
    SetClockStamp(state.config, now);
    return state;
}

void RestoreDefaults(SetupState& state) {
    state.settings = SetupSettings{};
    FillFromSettings(state.config, state.settings);
}

std::optional<std::string> EditName(SetupState& state, const std::string& utf8) {
    // A refused name returns before anything is assigned, so the settings and the block keep the
    // previous name.
    if (auto problem = NameProblem(utf8)) {
        return problem;
    }
    state.settings.loggerName = utf8;
    SetLoggerName(state.config, utf8);
    return std::nullopt;
}

std::optional<std::string> EditLimit(SetupState& state, LimitField field,
                                     const std::string& typed) {
    const bool low = field == LimitField::Low;
    std::string& text = low ? state.settings.tempLow : state.settings.tempHigh;
    float& alarm = low ? state.config.tempLowAlarm : state.config.tempHighAlarm;
    // A refused text keeps the previous one, and the range test then applies to whichever text
    // stands. For example, in °C "80" is accepted, IntegerValue gives 80, which is above 70, so
    // the field resets and the warning is returned. "12345" is refused by length, and the old text
    // is checked again.
    if (LimitTextAccepted(typed)) {
        text = typed;
    }
    std::optional<std::string> warning;
    if (!InUnitRange(IntegerValue(text), state.config.tempUnit)) {
        warning = RangeWarning(state.config.tempUnit);
        // Both reset values lie inside the range of either unit.
        text = low ? "0" : "40";
    }
    alarm = static_cast<float>(IntegerValue(text));
    return warning;
}

std::vector<std::string> SwitchUnit(SetupState& state, int selection) {
    state.settings.tempUnit = selection;
    // Any nonzero selection gives the °F byte, including -1 for no selection.
    state.config.tempUnit = selection != 0 ? 1 : 0;
    std::vector<std::string> warnings;
    // The upper limit is tested first, so its warning comes first. For example, switching to °C
    // with an upper limit of "100" resets it to "40" and returns one warning.
    if (!InUnitRange(IntegerValue(state.settings.tempHigh), state.config.tempUnit)) {
        warnings.emplace_back(RangeWarning(state.config.tempUnit));
        state.settings.tempHigh = "40";
        state.config.tempHighAlarm = 40.0F;
    }
    if (!InUnitRange(IntegerValue(state.settings.tempLow), state.config.tempUnit)) {
        warnings.emplace_back(RangeWarning(state.config.tempUnit));
        state.settings.tempLow = "0";
        state.config.tempLowAlarm = 0.0F;
    }
    return warnings;
}

void SelectPeriod(SetupState& state, int index) {
    state.settings.sampleRate = index;
    // The index is stored as given; PeriodTable maps an index outside the list to 10 s.
    state.config.periodSec = PeriodTable(index);
}

void SelectPoints(SetupState& state, int index) {
    state.settings.samplePoint = index;
    state.config.samplePoints = PointsTable(index);
}

void SelectStartMode(SetupState& state, int mode) {
    state.settings.startMode = mode;
    state.config.startMode = static_cast<std::uint8_t>(static_cast<unsigned>(mode) + 1U);
}

void SelectFlashCycle(SetupState& state, int cycle) {
    // The flash cycle and the LED flag live only in the settings; they reach the block through
    // CompleteBlock.
    state.settings.flashCycle = cycle;
}

void SetLedAlarm(SetupState& state, bool on) {
    state.settings.ledAlarm = on ? 1 : 0;
}

std::optional<std::string> ValidateForWrite(const SetupState& state) {
    const SetupSettings& s = state.settings;
    const LoggerConfig& c = state.config;
    // Empty limit texts are checked before their order, and the name is checked last. The negated
    // comparisons also refuse equal limits and NaN.
    if (s.tempLow.empty() || s.tempHigh.empty() || s.rhLow.empty() || s.rhHigh.empty()) {
        return kFieldsEmptyText;
    }
    if (!(c.tempHighAlarm > c.tempLowAlarm) || !(c.rhHighAlarm > c.rhLowAlarm)) {
        return kUpperNotAboveLowerText;
    }
    if (s.loggerName.empty()) {
        return kFieldsEmptyText;
    }
    return NameProblem(s.loggerName);
}

LoggerConfig CompleteBlock(SetupState& state, const CivilDateTime& now) {
    SetClockStamp(state.config, now);
    // Any value other than 0 or 1 is treated as 2, so 7 and -1 both give 2.
    const int cycle = state.settings.flashCycle == 0 ? 0 : state.settings.flashCycle == 1 ? 1 : 2;
    state.config.ledConfig =
        MakeLedConfig(state.config.periodSec, cycle, state.settings.ledAlarm != 0);
    return state.config;
}

std::string SetupTimeText(const CivilDateTime& t) {
    char text[64];
    // %02d sets only a minimum width; a larger value widens its field, and 64 bytes hold the
    // widest possible result.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
    return text;
}

std::string SettingsNotSavedText(const std::string& path) {
    return "Не удалось сохранить настройки в файле " + path + ".";
}

std::uint8_t LastStartMode(const LoggerConfig& written) {
    // Block byte 1 comes from settings start mode 0, start by the button; any other byte counts as
    // an immediate start.
    return written.startMode == 1 ? 1 : 2;
}

const char* ConfirmationText(int lastStartMode) {
    return lastStartMode == 1 ? kStartByButtonText : kStartedText;
}

namespace {

// This uses the same prefix rules as IntegerValue but demands a digit: " -5" passes, while "-" and
// "x5" fail.
bool StartsWithNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

} // namespace

std::optional<std::string> HumidityLimitsProblem(const SetupSettings& settings,
                                                 const std::string& settingsPath) {
    const std::pair<const char*, const std::string*> limits[] = {
        {"RHLOWALARM", &settings.rhLow},
        {"RHHIGHALARM", &settings.rhHigh},
    };
    // Low is checked before high, and only the first problem found is returned.
    for (const auto& [key, value] : limits) {
        if (value->empty()) {
            return std::string("Граница влажности ") + key + " в файле настроек " + settingsPath +
                   " пуста.";
        }
        if (!StartsWithNumber(*value)) {
            return std::string("Граница влажности ") + key + " в файле настроек " + settingsPath +
                   " не является числом: \"" + *value + "\".";
        }
    }
    // Integer parts are compared, so "75.9" above "75" is refused: 75 ≤ 75.
    if (IntegerValue(settings.rhHigh) <= IntegerValue(settings.rhLow)) {
        return "Границы влажности в файле настроек " + settingsPath + " неверны: RHHIGHALARM (" +
               settings.rhHigh + ") должна быть больше RHLOWALARM (" + settings.rhLow + ").";
    }
    return std::nullopt;
}

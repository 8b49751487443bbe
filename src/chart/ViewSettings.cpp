// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ViewSettings.h"

#include "platform/AtomicFile.h"
#include "platform/CommandIds.h"
#include "platform/IniFile.h"

#include <filesystem>

namespace {

// Binds one file key to its field through a pointer to member, so reading and saving loop over the
// same table in file order.
struct SwitchKey {
    const char* key;
    int ViewSettings::*field;
    int defaultValue;
};

// File order.
constexpr SwitchKey kSwitches[] = {
    {"MASKENABLE", &ViewSettings::m_nShowMarkers, 0},
    {"XGRIDENABLE", &ViewSettings::m_nGridX, 1},
    {"YGRIDENABLE", &ViewSettings::m_nGridY, 1},
    {"VIEWTEMP", &ViewSettings::m_nShowTemp, 1},
    {"TEMPHIGHALARM", &ViewSettings::m_nShowHighAlarm, 1},
    {"TEMPLOWALARM", &ViewSettings::m_nShowLowAlarm, 1},
};
constexpr const char* kSchemeKey = "SELECTBACK";

// The field a toggle command flips. Every other command gets nullptr, which sends ApplyViewCommand
// and ViewCommandChecked on to the schemes.
int* SwitchFor(ViewSettings& s, int commandId) {
    switch (commandId) {
    case ID_SHOW_TEMPERATURE:
        return &s.m_nShowTemp;
    case ID_SHOW_LOW_ALARM:
        return &s.m_nShowLowAlarm;
    case ID_SHOW_HIGH_ALARM:
        return &s.m_nShowHighAlarm;
    case ID_GRID_X:
        return &s.m_nGridX;
    case ID_GRID_Y:
        return &s.m_nGridY;
    case ID_POINT_MARKERS:
        return &s.m_nShowMarkers;
    default:
        return nullptr;
    }
}

// The scheme numbers are the values m_nScheme holds and the values ViewContextMenu compares
// against.
std::optional<std::uint8_t> SchemeFor(int commandId) {
    switch (commandId) {
    case ID_BACK_BLACK:
        return 0;
    case ID_BACK_WHITE:
        return 1;
    case ID_BACK_BLACK_RED:
        return 2;
    case ID_BACK_BLACK_BLUE:
        return 3;
    default:
        return std::nullopt;
    }
}

// Created when missing, never truncated; anything else under the name is left alone (opening
// a FIFO to append would block the start).
void EnsureFileExists(const IniFile& file) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling symlink counts as present and nothing is
    // written through it.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file.Path(), ec))) {
        WriteFileAtomically(file.Path(), {}, true);
    }
}

} // namespace

ViewSettings ReadViewSettings(const IniFile& file) {
    ViewSettings s;
    for (const SwitchKey& k : kSwitches) {
        s.*k.field = file.ReadInt(kViewSection, k.key, k.defaultValue);
    }
    // The cast keeps the low 8 bits: a stored 258 becomes 2, and a stored -1 becomes 255 and so
    // scheme 3.
    const auto stored = static_cast<std::uint8_t>(file.ReadInt(kViewSection, kSchemeKey, 0));
    s.m_nScheme = stored <= 2 ? stored : 3;
    return s;
}

ViewSettings LoadViewSettings(IniFile& file) {
    EnsureFileExists(file);
    const ViewSettings s = ReadViewSettings(file);
    // Writing back puts every key in the file, so keys that were missing now hold their defaults.
    SaveViewSettings(file, s);
    return s;
}

bool SaveViewSettings(IniFile& file, const ViewSettings& settings) {
    bool ok = true;
    for (const SwitchKey& k : kSwitches) {
        // The write comes before && ok so that a failed key does not skip the keys after it.
        ok = file.WriteInt(kViewSection, k.key, settings.*k.field) && ok;
    }
    return file.WriteInt(kViewSection, kSchemeKey, settings.m_nScheme) && ok;
}

bool ApplyViewCommand(ViewSettings& settings, int commandId, IniFile& file) {
    // Any value but 1 becomes 1, so a stored 2 turns on rather than off.
    if (int* field = SwitchFor(settings, commandId)) {
        *field = *field == 1 ? 0 : 1;
    } else if (const auto scheme = SchemeFor(commandId)) {
        settings.m_nScheme = *scheme;
    } else {
        return false;
    }
    // The save's result is not checked: a handled command returns true even when the write failed.
    SaveViewSettings(file, settings);
    return true;
}

bool ApplyViewCommand(ViewSettings& settings, int commandId) {
    IniFile file(SettingsFilePath());
    return ApplyViewCommand(settings, commandId, file);
}

std::optional<bool> ViewCommandChecked(const ViewSettings& settings, int commandId) {
    // A copy is made because SwitchFor takes a non-const reference; only the field's value is read
    // from it.
    ViewSettings copy = settings;
    if (const int* field = SwitchFor(copy, commandId)) {
        // Nonzero counts as checked here, while ViewContextMenu checks only for exactly 1. A
        // stored 2 is ticked in the menu bar but not in the context menu.
        return *field != 0;
    }
    if (const auto scheme = SchemeFor(commandId)) {
        return settings.m_nScheme == *scheme;
    }
    return std::nullopt;
}

std::vector<ViewMenuItem> ViewContextMenu(const ViewSettings& s) {
    return {
        {ID_SHOW_TEMPERATURE, "Температура", s.m_nShowTemp == 1},
        {ID_SHOW_LOW_ALARM, "Нижняя аварийная граница температуры", s.m_nShowLowAlarm == 1},
        {ID_SHOW_HIGH_ALARM, "Верхняя аварийная граница температуры", s.m_nShowHighAlarm == 1},
        {0, "", false},
        {ID_BACK_BLACK, "Полностью черный", s.m_nScheme == 0},
        {ID_BACK_WHITE, "Полностью белый", s.m_nScheme == 1},
        {ID_BACK_BLACK_RED, "Черный и красный", s.m_nScheme == 2},
        {ID_BACK_BLACK_BLUE, "Черный и синий", s.m_nScheme == 3},
        {0, "", false},
        {ID_GRID_X, "Ось Х", s.m_nGridX == 1},
        {ID_GRID_Y, "Ось Y", s.m_nGridY == 1},
        {0, "", false},
        {ID_POINT_MARKERS, "Точки измерения на графике", s.m_nShowMarkers == 1},
    };
}

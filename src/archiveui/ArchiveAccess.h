// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "archive/ArchiveSettings.h"

#include <QSettings>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// How the window finds its archive; tests replace every part.
struct ArchiveAccess {
    // The program's own settings file (the one with the recent files); required.
    std::function<std::unique_ptr<QSettings>()> settings;
    // $TERMIX_ARCHIVE; empty: read from the environment.
    std::function<std::optional<std::string>()> variable;
    std::string defaultPath; // empty: DefaultArchivePath()
    // Who adds and notes; empty: this process's user and host, and the system clock.
    std::function<ArchiveActor()> actor;
    // In place of the waits the location gives; tests make them short.
    std::optional<ServerLimits> limits = std::nullopt;

    ArchiveSettings ReadSettings() const;
    void WriteSettings(const ArchiveSettings& archive) const;
    // The archive in use now: $TERMIX_ARCHIVE, else the settings' location, else the default.
    // A text that is no path and no postgresql:// URI is an error naming it.
    ArchiveResult<ArchiveLocation> Location() const;
    // $TERMIX_ARCHIVE when it is set and not empty: then it, not the settings, is in force.
    std::optional<std::string> Override() const;
    ArchiveActor Actor() const;
};

// Opens the archive at a location that Location() gave, on the calling thread.
ArchiveResult<std::unique_ptr<Archive>>
OpenArchiveAt(const ArchiveResult<ArchiveLocation>& where, ArchiveActor actor,
              ArchiveOpenMode mode = ArchiveOpenMode::OpenExisting);

// What the window says of an archive whose location is not understood. %1: the text.
inline constexpr const char* kArchiveBadLocationText =
    "Адрес архива «%1» не понят: нужен путь к файлу или адрес "
    "postgresql://пользователь@сервер:порт/база.";
// The same, when the URI's parameters are at fault. %1: the text, %2: what is wrong.
inline constexpr const char* kArchiveBadParameterText = "Адрес архива «%1» не понят: %2.";

// What the window says when $TERMIX_ARCHIVE is in force. %1: the archive.
inline constexpr const char* kArchiveOverrideText =
    "Используется архив «%1» из переменной окружения TERMIX_ARCHIVE. Место, указанное здесь, "
    "действует, когда она не задана.";

// A location as typed, for a message: a password in it is replaced by "***".
std::string WithoutPassword(const std::string& text);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"

#include <optional>
#include <string>

// What to tell the user when opening made the archive inside an empty file or database that
// was there already: someone chose that place by hand. Nothing for an archive that was there
// or a new file, which is how a first run makes the default archive.
std::optional<std::string> ArchiveMadeText(ArchiveMade made, const std::string& name);

// The question asked before the window makes a new archive. %1: the place.
inline constexpr const char* kArchiveCreateQuestion =
    "Архив «%1» не найден. Создать там новый пустой архив?\n\n"
    "Если место набрано с ошибкой, ответьте «Нет» и исправьте его.";

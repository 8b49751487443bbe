// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveMadeText.h"

// Gives text only for the two cases where opening wrote a new archive into a place that already
// existed but was empty; the caller shows nothing when the result is empty.
std::optional<std::string> ArchiveMadeText(ArchiveMade made, const std::string& name) {
    switch (made) {
    case ArchiveMade::Existing:
    case ArchiveMade::NewFile:
        return std::nullopt;
    case ArchiveMade::IntoEmptyFile:
        return "Файл «" + name + "» был пуст: в нём создан новый архив.";
    case ArchiveMade::IntoEmptyDatabase:
        return "База данных «" + name + "» была пуста: в ней создан новый архив.";
    }
    // Reached only for a value outside the listed enumerators, for example one cast from an
    // integer.
    return std::nullopt;
}

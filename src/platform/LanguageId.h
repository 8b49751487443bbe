// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// Windows language identifiers (language and sub-language in one number), which the text
// report's number format is keyed by.
inline constexpr int kLanguageEnglishUs = 1033;

// The identifier of a POSIX or Qt locale name such as "ru_RU", "de_CH.UTF-8" or "pt-BR";
// 1033 for "C", "POSIX", an empty name and any locale without an identifier of its own.
int LanguageIdForLocaleName(std::string_view name);

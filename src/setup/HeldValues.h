// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// A setup empties the logger's memory. What the user is told when it holds recorded values
// that a new setup would erase.

// "1 значение", "3 значения", "12 значений".
std::string ValuesText(std::uint32_t values);

// The window's question; its answers are download first, erase, cancel.
std::string HeldValuesQuestion(std::uint32_t values);
inline constexpr const char* kHeldValuesDownloadButton = "Загрузить";
inline constexpr const char* kHeldValuesEraseButton = "Стереть";
inline constexpr const char* kHeldValuesCancelButton = "Отмена";

// termix-cli configure without --erase.
std::string HeldValuesRefusal(std::uint32_t values);

// The status line when the values were to be downloaded first and were not saved.
inline constexpr const char* kHeldValuesNotSavedText =
    "Данные из логгера не сохранены. Логгер не настроен.";

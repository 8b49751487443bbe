// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/HeldValues.h"

#include "platform/CountText.h"

std::string ValuesText(std::uint32_t values) {
    // CountText chooses among the three noun forms for the count.
    return CountText(values, "значение", "значения", "значений");
}

// The window's text; the command line gets HeldValuesRefusal instead, which cannot ask and so
// names the download command and --erase.
std::string HeldValuesQuestion(std::uint32_t values) {
    return "В памяти логгера " + ValuesText(values) +
           ". Новая настройка сотрет их.\n\n"
           "Загрузить данные перед настройкой, стереть их или отменить настройку?";
}

std::string HeldValuesRefusal(std::uint32_t values) {
    return "В памяти логгера " + ValuesText(values) +
           ", новая настройка сотрет их. Логгер не настроен.\n"
           "Сначала загрузите данные (termix-cli download -o ФАЙЛ) или повторите команду с "
           "--erase.";
}

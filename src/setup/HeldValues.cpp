// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/HeldValues.h"

std::string ValuesText(std::uint32_t values) {
    const std::uint32_t lastTwo = values % 100;
    const std::uint32_t last = values % 10;
    const char* word = "значений";
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1) {
            word = "значение";
        } else if (last >= 2 && last <= 4) {
            word = "значения";
        }
    }
    return std::to_string(values) + " " + word;
}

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

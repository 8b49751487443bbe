// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// "1 значение", "3 значения", "12 значений": a count and the noun in the form Russian gives it.
inline std::string CountText(std::uint64_t n, const char* one, const char* few, const char* many) {
    const std::uint64_t lastTwo = n % 100;
    const std::uint64_t last = n % 10;
    const char* word = many;
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1) {
            word = one;
        } else if (last >= 2 && last <= 4) {
            word = few;
        }
    }
    return std::to_string(n) + " " + word;
}

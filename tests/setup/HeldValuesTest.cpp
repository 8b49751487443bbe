// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/HeldValues.h"

#include <gtest/gtest.h>

TEST(HeldValues, TheCountAgreesWithItsWord) {
    // The cases walk the Russian plural rule: numbers ending in 1 but not 11 take "значение",
    // ending in 2–4 but not 12–14 take "значения", all others "значений"; 4321 and 1004 show that
    // only the last two digits decide.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "1 значение"},       {2, "2 значения"},       {4, "4 значения"},
        {5, "5 значений"},       {11, "11 значений"},     {12, "12 значений"},
        {14, "14 значений"},     {21, "21 значение"},     {22, "22 значения"},
        {111, "111 значений"},   {4320, "4320 значений"}, {32767, "32767 значений"},
        {4321, "4321 значение"}, {1004, "1004 значения"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(ValuesText(n), text) << n;
}

TEST(HeldValues, TheQuestionAndTheRefusalNameTheCount) {
    EXPECT_NE(HeldValuesQuestion(4320).find("4320 значений"), std::string::npos);
    EXPECT_NE(HeldValuesRefusal(4320).find("4320 значений"), std::string::npos);
    // Even for a single value the refusal names the --erase option, so it must appear whatever the
    // count.
    EXPECT_NE(HeldValuesRefusal(1).find("--erase"), std::string::npos);
}

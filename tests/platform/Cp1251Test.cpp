// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, RoundTripsCyrillicAndAscii) {
    const std::string name = "Имя логгера";
    const auto bytes = cp1251::FromUtf8(name);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "\xC8\xEC\xFF\x20\xEB\xEE\xE3\xE3\xE5\xF0\xE0");
    EXPECT_EQ(cp1251::ToUtf8(*bytes), name);
    EXPECT_EQ(cp1251::ToUtf8("\xA8\xB8\xB9"), "Ёё№");
}

TEST(Cp1251, RefusesWhatItCannotHold) {
    EXPECT_FALSE(cp1251::FromUtf8("温度"));
    EXPECT_FALSE(cp1251::FromUtf8("\xC3"));         // cut UTF-8 sequence
    EXPECT_FALSE(cp1251::FromUtf8("\xEF\xBF\xBD")); // the replacement character has no byte
    // Overlong forms of a line break, NUL and "Я" would slip past checks of the plain text.
    for (const char* overlong : {"\xC0\x8A", "\xC0\x80", "\xE0\x80\x8A", "\xF0\x80\x90\xAF"}) {
        EXPECT_FALSE(cp1251::FromUtf8(overlong)) << overlong;
        EXPECT_FALSE(cp1251::EncodedLength(overlong));
    }
    EXPECT_EQ(cp1251::EncodedLength("Склад №2"), 8U);
}

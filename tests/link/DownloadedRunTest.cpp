// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/DownloadedRun.h"

#include <gtest/gtest.h>

namespace {

// 23:59:30 on 31 December plus the 45 s delay carries over into the next year, giving 00:00:15 on
// 1 January. The delay field itself stays 45.
TEST(DownloadedRun, ValidStampMovesToTheFirstSampleAndKeepsTheDelay) {
    LoggerConfig block;
    SetClockStamp(block, {2019, 12, 31, 23, 59, 30});
    block.startDelaySec = 45;
    ASSERT_TRUE(MoveStampToFirstSample(block));
    EXPECT_EQ(ClockStamp(block), (CivilDateTime{2020, 1, 1, 0, 0, 15}));
    EXPECT_EQ(block.startDelaySec, 45U);
}

// The addition would carry an impossible date into a plausible wrong one.
TEST(DownloadedRun, StampThatIsNoDateIsKeptUnchanged) {
    // Each entry has exactly one field out of range: month 13, 31 April, 29 February in 2023, hour
    // 24, minute 60, second 60, month 0, day 0 and year 10000.
    const CivilDateTime invalid[] = {
        {2019, 13, 31, 23, 59, 30}, {2024, 4, 31, 10, 0, 0}, {2023, 2, 29, 10, 0, 0},
        {2024, 5, 1, 24, 0, 0},     {2024, 5, 1, 10, 60, 0}, {2024, 5, 1, 10, 0, 60},
        {2024, 0, 1, 10, 0, 0},     {2024, 5, 0, 10, 0, 0},  {10000, 1, 1, 0, 0, 0},
    };
    for (const CivilDateTime& t : invalid) {
        LoggerConfig block;
        SetClockStamp(block, t);
        block.startDelaySec = 3600;
        // The copy taken before the call proves the whole block, not just the stamp, is left
        // equal.
        const LoggerConfig before = block;
        EXPECT_FALSE(MoveStampToFirstSample(block)) << t.year << "-" << t.month << "-" << t.day;
        EXPECT_EQ(block, before);
    }
}

TEST(DownloadedRun, Texts) {
    LoggerConfig block;
    SetClockStamp(block, {2019, 13, 31, 23, 59, 30});
    // The warning quotes the rejected stamp field by field, day first, with month 13 as given.
    EXPECT_EQ(InvalidStampText(block), "Внимание: логгер передал некорректное время 31-13-2019 "
                                       "23:59:30; время начала записи сохранено без изменений.");
    // The counted value, 100, and the delivered one, 32, both appear in the message.
    EXPECT_EQ(ShortDataText(100, 32),
              "Логгер сообщил о 100 значениях, но передал только 32. Файл не записан.");
}

} // namespace

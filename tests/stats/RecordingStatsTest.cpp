// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/RecordingStats.h"

#include "stats/StatsReport.h"
#include "support/ConfigBuilder.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Limits 2.0 ... 8.0 °C, a sample every 10 minutes from 01-03-2024 00:00:00.
LoggerConfig ColdRoom(std::uint8_t unit = 0) {
    // The limits are 2.0 and 8.0 in the given unit, with a period of 600 s.
    return ConfigBuilder().Period(600).Stamp({2024, 3, 1, 0, 0, 0}).Alarms(2.0F, 8.0F).Unit(unit);
}

// The default window reaches past any run here, so it covers every sample. A nullopt result fails
// the test and is replaced by empty stats so the caller can continue.
RecordingStats Stats(const std::vector<std::int16_t>& samples, int first = 1, int last = 1 << 30,
                     const LoggerConfig& config = ColdRoom()) {
    const auto s = ComputeStats(config, samples, first, last);
    EXPECT_TRUE(s.has_value());
    return s.value_or(RecordingStats{});
}

} // namespace

TEST(RecordingStats, AFlatRunHasItsOwnTemperatureAsMeanAndMkt) {
    // Samples are in tenths, so 50 is 5.0. A constant run has a standard deviation of 0, an MKT
    // equal to its value, and no excursions.
    const RecordingStats s = Stats(std::vector<std::int16_t>(100, 50));
    EXPECT_EQ(s.count, 100);
    EXPECT_NEAR(s.mean, 5.0, 1e-9);
    EXPECT_NEAR(s.stdDev, 0.0, 1e-9);
    EXPECT_NEAR(s.mkt.value_or(-1e9), 5.0, 1e-9);
    EXPECT_TRUE(s.excursions.empty());
    EXPECT_FALSE(s.firstAlarm);
}

// Half the time at 0 °C, half at 20 °C: -10000 / ln((e^(-10000/273.15) + e^(-10000/293.15)) / 2)
// = 287.96609 K = 14.81609 °C, above the mean of 10 °C as MKT weighs the warm hours more.
TEST(RecordingStats, MktOfTwoTemperaturesIsTheArrheniusMean) {
    // The standard deviation divides by n. The values 0 and 20 each differ from the mean of 10 by
    // 10, giving 10; dividing by n-1 would give about 11.55.
    const RecordingStats c = Stats({0, 200, 0, 200});
    EXPECT_NEAR(c.mean, 10.0, 1e-9);
    EXPECT_NEAR(c.stdDev, 10.0, 1e-9);
    EXPECT_NEAR(c.mkt.value_or(-1e9), 14.81609, 1e-4);
    // The same temperatures in °F (32 and 68): the same MKT, given back in °F.
    const RecordingStats f = Stats({320, 680, 320, 680}, 1, 4, ColdRoom(1));
    EXPECT_NEAR(f.mean, 50.0, 1e-9);
    EXPECT_NEAR(f.mkt.value_or(-1e9), 14.81609 * 9 / 5 + 32, 1e-4);
    EXPECT_EQ(f.minTenths, 320);
    EXPECT_EQ(f.maxTenths, 680);
}

TEST(RecordingStats, ExtremesGiveTheirFirstOccurrence) {
    // 3.0 first appears at sample 2, one period after the stamp, and 9.0 first appears at sample
    // 3, two periods after. Later equal values do not move the extremes.
    const RecordingStats s = Stats({50, 30, 90, 30, 90});
    EXPECT_EQ(s.minTenths, 30);
    EXPECT_EQ(s.minSample, 2);
    EXPECT_EQ(s.minTime, (CivilDateTime{2024, 3, 1, 0, 10, 0}));
    EXPECT_EQ(s.maxSample, 3);
    EXPECT_EQ(s.maxTime, (CivilDateTime{2024, 3, 1, 0, 20, 0}));
}

// Excursions at the very first and very last sample, one sample exactly on a limit (inside).
TEST(RecordingStats, ExcursionsAtBothEndsAndOnTheLimit) {
    // Samples 9.5 and 9.0 are above 8.0, and 1.0 and 1.5 are below 2.0. Samples exactly at 8.0 and
    // 2.0 count as inside. Each excursion sample counts a full period: 2 × 600 = 1200 s, although
    // the start and end are only 10 min apart. The share above is 2 of 8 samples, which is 0.25.
    const RecordingStats s = Stats({95, 90, 50, 80, 20, 50, 10, 15});
    ASSERT_EQ(s.excursions.size(), 2U);
    const Excursion& high = s.excursions[0];
    EXPECT_EQ(high.kind, Excursion::Kind::High);
    EXPECT_EQ(high.firstSample, 1);
    EXPECT_EQ(high.lastSample, 2);
    EXPECT_EQ(high.start, (CivilDateTime{2024, 3, 1, 0, 0, 0}));
    EXPECT_EQ(high.end, (CivilDateTime{2024, 3, 1, 0, 10, 0}));
    EXPECT_EQ(high.durationSec, 1200);
    EXPECT_EQ(high.peakTenths, 95);
    const Excursion& low = s.excursions[1];
    EXPECT_EQ(low.kind, Excursion::Kind::Low);
    EXPECT_EQ(low.firstSample, 7);
    EXPECT_EQ(low.lastSample, 8);
    EXPECT_EQ(low.peakTenths, 10);
    EXPECT_EQ(s.samplesAboveHigh, 2); // 8.0 itself is inside
    EXPECT_EQ(s.samplesBelowLow, 2);  // and so is 2.0
    EXPECT_EQ(s.timeAboveHighSec, 1200);
    EXPECT_EQ(s.timeBelowLowSec, 1200);
    EXPECT_DOUBLE_EQ(s.shareAboveHigh, 0.25);
    EXPECT_EQ(s.firstAlarmSample, 1);
    EXPECT_EQ(s.longest, 0U); // equal lengths: the first
}

TEST(RecordingStats, AWindowInsideARunCountsOnlyItsOwnSamples) {
    const std::vector<std::int16_t> run{50, 90, 91, 92, 93, 94, 50, 10, 10, 10, 50};
    // The window covers samples 3 to 9. The high run that begins at sample 2 is clipped to start
    // at 3, while sample numbers stay counted from the start of the run. The first alarm falls at
    // sample 3, 20 min after the stamp.
    const RecordingStats s = Stats(run, 3, 9);
    EXPECT_EQ(s.count, 7);
    ASSERT_EQ(s.excursions.size(), 2U);
    EXPECT_EQ(s.excursions[0].firstSample, 3);
    EXPECT_EQ(s.excursions[0].lastSample, 6);
    EXPECT_EQ(s.excursions[0].peakTenths, 94);
    EXPECT_EQ(s.excursions[1].firstSample, 8);
    EXPECT_EQ(s.excursions[1].lastSample, 9);
    EXPECT_EQ(s.longest, 0U);
    EXPECT_EQ(s.firstAlarm, (CivilDateTime{2024, 3, 1, 0, 20, 0}));
}

TEST(RecordingStats, NoDatesNoLimitsNoSamples) {
    LoggerConfig odd = ColdRoom();
    // A day that does not exist in the stamp leaves every time empty. A NaN high limit switches
    // off the high checks, so 9.5 is not an excursion.
    SetClockStamp(odd, {2024, 4, 31, 0, 0, 0});
    odd.tempHighAlarm = std::numeric_limits<float>::quiet_NaN();
    const RecordingStats s = Stats({95, 10}, 1, 2, odd);
    EXPECT_FALSE(s.hasHighLimit);
    ASSERT_EQ(s.excursions.size(), 1U); // the low one only
    EXPECT_FALSE(s.excursions[0].start);
    EXPECT_FALSE(s.minTime);
    // An empty run, or a window that starts past the last sample, gives no stats at all.
    EXPECT_FALSE(ComputeStats(ColdRoom(), std::vector<std::int16_t>{}, 1, 5));
    EXPECT_FALSE(ComputeStats(ColdRoom(), std::vector<std::int16_t>{1, 2}, 3, 5));
}

// A value at or below absolute zero is a sensor fault, not a temperature: the Arrhenius mean
// of it has no meaning, and says so instead of a number far below absolute zero.
TEST(RecordingStats, NoMktWithAValueAtOrBelowAbsoluteZero) {
    struct Case {
        std::vector<std::int16_t> samples;
        std::uint8_t unit;
        bool shown;
    };
    // -2732 tenths is -273.2 °C, at or below absolute zero (-273.15 °C), while -2731 is above it.
    // In °F the boundary lies between -459.7 and -459.6, against -459.67. The largest int16 still
    // gives an MKT.
    const Case cases[] = {
        {{50, -32768, 50}, 0, false}, {{50, -2732, 50}, 0, false}, {{50, -2731, 50}, 0, true},
        {{500, -32768}, 1, false},    {{500, -4597}, 1, false},    {{500, -4596}, 1, true},
        {{32767, 32767}, 0, true},    {{32767, 32767}, 1, true},
    };
    for (const Case& c : cases) {
        const LoggerConfig config = ColdRoom(c.unit);
        const RecordingStats s = Stats(c.samples, 1, 100, config);
        EXPECT_EQ(s.mkt.has_value(), c.shown) << c.samples[1] << " " << int{c.unit};
        if (s.mkt) {
            // Any MKT shown must lie between the coldest and warmest values in the window.
            EXPECT_GE(*s.mkt, s.minTenths / 10.0 - 1e-9);
            EXPECT_LE(*s.mkt, s.maxTenths / 10.0 + 1e-9);
        } else {
            // A missing MKT is written as null in the JSON and as "--" in the text.
            EXPECT_NE(StatsJson(s).find(",\"mkt\":null,"), std::string::npos);
            EXPECT_NE(StatsText(s, config).find("кДж/моль): --\n"), std::string::npos);
        }
    }
    // Only the window counts: the fault outside it leaves the MKT of the rest.
    const RecordingStats before = Stats({-32768, 50, 50}, 2, 3);
    EXPECT_NEAR(before.mkt.value_or(-1e9), 5.0, 1e-9);
}

// The computation is safe for any energy it is handed: an MKT between the coldest and the
// warmest value, or none; never a NaN or an infinity in the texts.
TEST(RecordingStats, AnyActivationEnergyGivesAnMktInRangeOrNone) {
    // The energies include zero of either sign, denormal-sized values, huge values, infinities and
    // NaN. Each must still give stats.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::int16_t> samples = {-400, 0, 250, 32767, 80};
    for (const double energy : {83.145, 0.0, -0.0, -83.145, 1e-300, -1e-300, 1e6, 1e300, -1e300,
                                1.7e308, inf, -inf, nan}) {
        const auto s = ComputeStats(ColdRoom(), samples, 1, 5, energy);
        ASSERT_TRUE(s) << energy;
        if (s->mkt) {
            // The bounds are the coldest (-40.0) and warmest (3276.7) sample values in °C.
            EXPECT_GE(*s->mkt, -40.0 - 1e-6) << energy;
            EXPECT_LE(*s->mkt, 3276.7 + 1e-6) << energy;
        }
        for (const std::string& text : {StatsJson(*s), StatsText(*s, ColdRoom(), energy)}) {
            EXPECT_EQ(text.find("nan"), std::string::npos) << energy << text;
            EXPECT_EQ(text.find("inf"), std::string::npos) << energy << text;
        }
    }
    // A negative energy still yields an MKT.
    EXPECT_TRUE(ComputeStats(ColdRoom(), samples, 1, 5, -83.145)->mkt);
    // A NaN energy is printed as "--" in place of ΔH.
    EXPECT_NE(StatsText(*ComputeStats(ColdRoom(), samples, 1, 5, nan), ColdRoom(), nan)
                  .find("(ΔH = -- кДж/моль): --\n"),
              std::string::npos);
}

TEST(StatsReport, JsonForScriptsAndTextForPeople) {
    // JSON values are rounded to one decimal. The mean is the sum 41.0 divided by 8, which is
    // 5.125 and is written as 5.1. The low excursion starts at sample 7, that is 6 × 600 s, or one
    // hour after the stamp.
    const RecordingStats s = Stats({95, 90, 50, 80, 20, 50, 10, 15});
    EXPECT_EQ(
        StatsJson(s),
        "{\"count\":8,\"min\":1.0,\"max\":9.5,\"mean\":5.1,\"stdDev\":3.2,\"mkt\":5.7,"
        "\"samplesAboveHigh\":2,\"samplesBelowLow\":2,\"timeAboveHighSec\":1200,"
        "\"timeBelowLowSec\":1200,\"firstAlarm\":\"2024-03-01T00:00:00\",\"firstAlarmValue\":9.5,"
        "\"excursions\":["
        "{\"kind\":\"high\",\"start\":\"2024-03-01T00:00:00\",\"end\":"
        "\"2024-03-01T00:10:00\",\"durationSec\":1200,\"peak\":9.5},"
        "{\"kind\":\"low\",\"start\":\"2024-03-01T01:00:00\",\"end\":"
        "\"2024-03-01T01:10:00\",\"durationSec\":1200,\"peak\":1.0}]}\n");
    const std::string text = StatsText(s, ColdRoom());
    EXPECT_NE(text.find("Средняя кинетическая температура (ΔH = 83.145 кДж/моль): 5.7 °C\n"),
              std::string::npos);
    EXPECT_NE(text.find("Выше верхней границы (8.0 °C): 2 знач., 20 мин 00 с, 25.0 %\n"),
              std::string::npos);
    EXPECT_NE(text.find("  ниже  01-03-2024 01:00:00 — 01-03-2024 01:10:00  20 мин 00 с  пик "
                        "1.0 °C\n"),
              std::string::npos);
}

// The sample number alone was once shown where a reader looks for a temperature.
TEST(StatsReport, FirstAlarmGivesItsSampleNumberAndItsValue) {
    struct Case {
        std::vector<std::int16_t> samples;
        int first;
        std::uint8_t unit;
        const char* line;
        const char* json;
    };
    // In the third row the window begins at sample 2, so the 9.5 at sample 1 is skipped and the
    // first alarm is -0.5 at sample 4. The numbering still counts from the start of the run. A run
    // with no excursion prints "нет" and null.
    const Case cases[] = {
        {{50, 60, 50, 83, 90}, 1, 0, "(значение № 4: 8.3 °C)\n", "\"firstAlarmValue\":8.3,"},
        {{50, 10, 95}, 1, 0, "(значение № 2: 1.0 °C)\n", "\"firstAlarmValue\":1.0,"},
        {{95, 50, 50, -5, 50}, 2, 0, "(значение № 4: -0.5 °C)\n", "\"firstAlarmValue\":-0.5,"},
        {{50, 50, 95}, 1, 1, "(значение № 3: 9.5 °F)\n", "\"firstAlarmValue\":9.5,"},
        {{50, 50}, 1, 0, "Первый выход за границы: нет\n", "\"firstAlarmValue\":null,"},
    };
    for (const Case& c : cases) {
        const LoggerConfig config = ColdRoom(c.unit);
        const RecordingStats s = Stats(c.samples, c.first, 1 << 30, config);
        EXPECT_NE(StatsText(s, config).find(c.line), std::string::npos) << c.line;
        EXPECT_NE(StatsJson(s).find(c.json), std::string::npos) << c.json;
    }
}

TEST(StatsReport, Durations) {
    // Under a minute shows seconds only, and under an hour shows minutes and two-digit seconds.
    // With hours, the seconds are dropped: 7500 s is 2 h 5 min 0 s. With days, it shows days,
    // hours and minutes.
    EXPECT_EQ(DurationText(45), "45 с");
    EXPECT_EQ(DurationText(600), "10 мин 00 с");
    EXPECT_EQ(DurationText(7500), "2 ч 05 мин");
    EXPECT_EQ(DurationText(3 * 86400 + 4 * 3600), "3 сут 4 ч 00 мин");
}

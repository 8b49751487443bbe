// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SummaryAxis.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// A double field cannot hold nullopt, so the table marks a missing limit with NaN and Limit turns
// it back.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Only NaN becomes nullopt. Infinities and values such as 1e12 pass through, and
// MakeSummaryValueAxis then decides whether they are drawable.
std::optional<double> Limit(double tenths) {
    return std::isnan(tenths) ? std::nullopt : std::optional(tenths);
}

// One row: the samples' lowest and highest values in tenths, the two limits, and the axis it must
// equal exactly.
struct AxisCase {
    const char* name;
    int minTenths;
    int maxTenths;
    double low; // tenths; NaN: not set
    double high;
    SummaryValueAxis expected;
};

// What every axis promises: round steps, no more than allowed, ends on steps, and the samples
// and the limits it holds strictly inside, off the frame.
void ExpectSoundAxis(const SummaryValueAxis& a, int minTenths, int maxTenths,
                     std::optional<double> low, std::optional<double> high,
                     const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_GT(a.step, 0);
    // Strips trailing zeros, so a step of 200 leaves 2 and 50 leaves 5; only 1, 2 or 5 times a
    // power of ten passes.
    int mantissa = a.step;
    while (mantissa % 10 == 0) {
        mantissa /= 10;
    }
    EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << a.step;
    EXPECT_EQ(a.bottom % a.step, 0);
    EXPECT_EQ(a.top % a.step, 0);
    // The difference is taken in long long because the extreme cases span the whole int16 range
    // and beyond.
    EXPECT_LE((static_cast<long long>(a.top) - a.bottom) / a.step, kSummaryMaxValueSteps);
    // The comparisons are strict: a sample equal to an end would lie on the frame.
    EXPECT_LT(a.bottom, minTenths);
    EXPECT_GT(a.top, maxTenths);
    for (const std::optional<double>& limit : {low, high}) {
        // Limits that IsDrawableLimit rejects, such as NaN or 1e12, need not be held.
        if (IsDrawableLimit(limit)) {
            EXPECT_LT(a.bottom, *limit);
            EXPECT_GT(a.top, *limit);
        }
    }
    // Ticks run from bottom to top one step apart, so {10, 90, 10} gives nine ticks for eight
    // steps.
    const std::vector<int> ticks = SummaryValueTicks(a);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), a.bottom);
    EXPECT_EQ(ticks.back(), a.top);
    EXPECT_EQ(static_cast<long long>(ticks.size()) - 1,
              (static_cast<long long>(a.top) - a.bottom) / a.step);
}

} // namespace

TEST(SummaryAxis, HoldsTheSamplesAndTheLimitsAtRoundSteps) {
    // In "inside the limits", samples 30..70 with limits 20..80 give 10..90 at steps of 10, so 20
    // and 80 fall on ticks strictly inside. A flat 50 with no limits gets 5 tenths each way at
    // steps of 1.
    const AxisCase cases[] = {
        // The cold room's 2.0 ... 8.0 °C with samples inside: 1.0 ... 9.0, both limits on ticks
        // instead of beside them.
        {"inside the limits", 30, 70, 20, 80, {10, 90, 10}},
        {"above the upper limit", 30, 120, 20, 80, {0, 140, 20}},
        {"below the lower limit", -50, 60, 20, 80, {-80, 100, 20}},
        {"a flat run within the limits", 50, 50, 20, 80, {10, 90, 10}},
        {"a flat run without limits: half a degree each way", 50, 50, kNone, kNone, {45, 55, 1}},
        {"inverted limits hold as the right ones", 30, 70, 80, 20, {10, 90, 10}},
        {"no limits: the samples alone", 30, 70, kNone, kNone, {25, 75, 5}},
        {"only the upper limit", 30, 70, kNone, 80, {20, 90, 10}},
        {"°F, 35.6 ... 46.4 with its limits there", 356, 464, 356, 464, {340, 480, 20}},
        {"below zero", -40, 10, -40, 14, {-50, 20, 10}},
        {"one sample", 42, 42, kNone, kNone, {37, 47, 1}},
        {"a limit of no number or beyond all pixels is left out", 30, 70, kNone, 1e12, {25, 75, 5}},
        {"a limit far from the samples is still held", 30, 70, 20, 1000, {-200, 1200, 200}},
    };
    // Each row is checked twice: against its exact axis, and against the general rules of
    // ExpectSoundAxis.
    for (const AxisCase& c : cases) {
        const SummaryValueAxis a =
            MakeSummaryValueAxis(c.minTenths, c.maxTenths, Limit(c.low), Limit(c.high));
        EXPECT_EQ(a, c.expected) << c.name << ": " << a.bottom << " ... " << a.top << " step "
                                 << a.step;
        ExpectSoundAxis(a, c.minTenths, c.maxTenths, Limit(c.low), Limit(c.high), c.name);
    }
}

// The widest samples and limits still give an axis in int with a handful of steps.
TEST(SummaryAxis, ExtremesStayWithinInt) {
    // Samples are int16 tenths, so these are the widest runs an axis can meet.
    const int lowest = std::numeric_limits<std::int16_t>::min();
    const int highest = std::numeric_limits<std::int16_t>::max();
    // The limits are given as optionals directly, so the list can include an inverted pair and
    // infinities.
    const struct {
        std::optional<double> low;
        std::optional<double> high;
    } limits[] = {
        {std::nullopt, std::nullopt},
        {-9.99e8, 9.99e8},
        {9.99e8, -9.99e8},
        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
    };
    for (const auto& l : limits) {
        const SummaryValueAxis a = MakeSummaryValueAxis(lowest, highest, l.low, l.high);
        ExpectSoundAxis(a, lowest, highest, l.low, l.high, "extremes");
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartScales.h"

#include "chart/ChartLayout.h"
#include "chart/DevicePixels.h"
#include "recording/LoggerConfig.h"
#include "support/ConfigBuilder.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

std::vector<int> Values(const std::vector<TickMark>& ticks) {
    std::vector<int> v;
    for (const TickMark& t : ticks) {
        v.push_back(t.value);
    }
    return v;
}

std::vector<int> Positions(const std::vector<TickMark>& ticks) {
    std::vector<int> v;
    for (const TickMark& t : ticks) {
        v.push_back(t.position);
    }
    return v;
}

LoggerConfig Stamp(int year, int month, int day, int hour, int minute, int second,
                   std::uint32_t period) {
    return ConfigBuilder().Stamp({year, month, day, hour, minute, second}).Period(period);
}

} // namespace

// The worked example on a 1000 x 600 surface, window 1 ... 801 and 0 ... 400.
TEST(ChartLayoutTest, WorkedExample) {
    const ChartLayout l = ComputeLayout(1000, 600);
    EXPECT_EQ(l, (ChartLayout{100, 60, 900, 480, 800, 420, 17, 22, 5, 551}));

    const ChartWindow w{1, 801, 400, 0};
    const ChartScales s = MakeScales(l, w);
    EXPECT_DOUBLE_EQ(s.sx, 1.0);
    EXPECT_DOUBLE_EQ(s.sy, 1.05);

    const auto timeTicks = MakeTimeTicks(l, w.first, w.last, s.sx);
    ASSERT_EQ(timeTicks.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(timeTicks[i], (TickMark{100 + 40 * i, 1 + 40 * i}));
    }

    const auto valueTicks = MakeValueTicks(l, w.top, w.bottom, s.sy);
    ASSERT_EQ(valueTicks.size(), 15u);
    EXPECT_EQ(Positions(valueTicks)[0], 480);
    EXPECT_EQ(Positions(valueTicks)[1], 452);
    EXPECT_EQ(Positions(valueTicks)[2], 424);
    EXPECT_EQ(Positions(valueTicks)[3], 395);
    EXPECT_EQ(valueTicks.back().value, 378);
    EXPECT_EQ(ValueLabel(valueTicks[0].value), "0.0");
    EXPECT_EQ(ValueLabel(valueTicks[1].value), "2.7");
    EXPECT_EQ(ValueLabel(valueTicks[3].value), "8.1");
    EXPECT_EQ(ValueLabel(valueTicks.back().value), "37.8");

    // "99-99-9999" measuring 80 x 17.
    const auto timeLabels = ThinLabels(20, LabelCapacity(l.plotWidth, 80));
    const auto valueLabels = ThinLabels(15, LabelCapacity(l.plotHeight, 2 * 17));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(timeLabels[i], i % 2 == 0) << i;
    }
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(valueLabels[i], i % 2 == 0) << i;
    }

    const std::vector<std::int16_t> samples(801, 250);
    for (int j : {0, 1, 400, 800}) {
        EXPECT_EQ(SamplePixel(l, s, w, samples, j), (PixelPoint{100 + j, 218}));
    }

    EXPECT_EQ(LegendSlotX(1000, 0), 41);
    EXPECT_EQ(LegendSlotX(1000, 1), 181);
    EXPECT_EQ(LegendSlotX(1000, 2), 321);
    EXPECT_EQ(LegendLineLength(1000), 100);
    EXPECT_EQ(l.legendY + l.tickLength, 556);
    EXPECT_EQ(UnitLabelAnchor(l), (PixelPoint{58, 77}));
    EXPECT_EQ(TitleAnchor(1000, 600), (PixelPoint{500, 48}));
    EXPECT_EQ(LegendMarkerCentre(1000, l), (PixelPoint{91, 551}));
}

TEST(ChartLayoutTest, TinySurfacesKeepTextSizesOfOne) {
    const ChartLayout l = ComputeLayout(40, 30);
    EXPECT_EQ(l.plotWidth, 32);
    EXPECT_EQ(l.labelHeight, 1);
    EXPECT_EQ(l.titleHeight, 1);
    EXPECT_EQ(l.tickLength, 1);

    // 2 x 2 has a plot of 1 x 1; anything smaller has none.
    EXPECT_TRUE(HasRoomForChart(ComputeLayout(2, 2), 2));
    EXPECT_FALSE(HasRoomForChart(ComputeLayout(1, 2), 2));
    EXPECT_FALSE(HasRoomForChart(ComputeLayout(2, 1), 2));
    EXPECT_FALSE(HasRoomForChart(ComputeLayout(1000, 600), 1));
}

TEST(ChartLayoutTest, ProductsBeforeDivision) {
    const ChartLayout l = ComputeLayout(1366, 768);
    EXPECT_EQ(l.right, 1229); // (1366 * 9) / 10, not 1366 * 0
    EXPECT_EQ(l.bottom, 614);
    EXPECT_EQ(l.labelHeight, (1229 - 136) / 45);
    EXPECT_EQ(l.titleHeight, (24 * 20) / 15);
}

TEST(ChartScalesTest, TimeTickCounts) {
    const ChartLayout l = ComputeLayout(1000, 600);
    struct Case {
        int span;
        std::size_t ticks;
        int step;
    };
    for (const Case c : {Case{1, 1, 0}, Case{20, 20, 1}, Case{21, 11, 2}, Case{40, 20, 2},
                         Case{41, 14, 3}, Case{32766, 20, 1639}}) {
        const auto ticks = MakeTimeTicks(l, 5, 5 + c.span, 800.0 / c.span);
        ASSERT_EQ(ticks.size(), c.ticks) << c.span;
        EXPECT_EQ(ticks[0], (TickMark{100, 5}));
        if (c.ticks > 1) {
            EXPECT_EQ(ticks[1].value, 5 + c.step) << c.span;
            EXPECT_LT(ticks.back().value, 5 + c.span);
        }
    }
    // One sample step: the one tick at L, and sx is the whole plot width.
    const ChartScales s = MakeScales(l, {7, 8, 400, 0});
    EXPECT_DOUBLE_EQ(s.sx, 800.0);
}

TEST(ChartScalesTest, ValueTickCounts) {
    const ChartLayout l = ComputeLayout(1000, 600);
    struct Case {
        int bottom, top;
        std::size_t ticks;
        int step;
    };
    for (const Case c : {Case{0, 1, 1, 0}, Case{0, 15, 15, 1}, Case{0, 16, 8, 2},
                         Case{0, 400, 15, 27}, Case{-400, 1200, 15, 107}}) {
        const auto ticks = MakeValueTicks(l, c.top, c.bottom, 420.0 / (c.top - c.bottom));
        ASSERT_EQ(ticks.size(), c.ticks) << c.top;
        EXPECT_EQ(ticks[0], (TickMark{480, c.bottom}));
        if (c.ticks > 1) {
            EXPECT_EQ(ticks[1].value - ticks[0].value, c.step);
        }
    }
    EXPECT_EQ(Values(MakeValueTicks(l, 1200, -400, 420.0 / 1600)).back(), -400 + 14 * 107);
}

// Any two ints make a window the generator can be handed: it ends after at most its maximum
// of ticks, with values rising inside the window and positions moving one way.
TEST(ChartScalesTest, TicksAtTheEdgesOfTheIntRange) {
    const ChartLayout l = ComputeLayout(1000, 600);
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int low, high;
        double scale;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1, kMax, 800.0 / (kMax - 1.0)},
        {kMin, kMax, 1e-7},
        {kMax - 1, kMax, 800.0},
        {kMin, kMin + 21, 1.0},
        {1, kMax, 0.0},
        {1, kMax, inf},
        {1, kMax, nan},
        {kMax, kMin, -1.0},
        {kMax - 20, kMax, 1e12},
        {-32768, 32767, 420.0 / 65535},
        {1, 32767, 800.0 / 32766},
    };
    auto check = [](const std::vector<TickMark>& ticks, const Case& c, std::size_t most,
                    int direction) {
        ASSERT_GE(ticks.size(), 1U);
        EXPECT_LE(ticks.size(), most) << c.low << " " << c.high;
        EXPECT_EQ(ticks[0].value, c.low);
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            EXPECT_GT(ticks[i].value, ticks[i - 1].value) << c.low << " " << c.high;
            EXPECT_LT(ticks[i].value, c.high);
            if (!std::isnan(c.scale)) { // no scale, no meaningful pixel
                EXPECT_GE(direction * (ticks[i].position - ticks[i - 1].position), 0);
            }
        }
    };
    for (const Case& c : cases) {
        check(MakeTimeTicks(l, c.low, c.high, c.scale), c, 20, 1);
        check(MakeValueTicks(l, c.high, c.low, c.scale), c, 15, -1);
    }
    EXPECT_EQ(Values(MakeTimeTicks(l, 1, kMax, 1e-6)),
              (std::vector<int>{1,          107374184,  214748367,  322122550,  429496733,
                                536870916,  644245099,  751619282,  858993465,  966367648,
                                1073741831, 1181116014, 1288490197, 1395864380, 1503238563,
                                1610612746, 1717986929, 1825361112, 1932735295, 2040109478}));
}

TEST(ChartScalesTest, ThinLabels) {
    const auto seven = ThinLabels(20, 7);
    std::vector<int> labelled;
    for (int i = 0; i < 20; ++i) {
        if (seven[i]) {
            labelled.push_back(i);
        }
    }
    EXPECT_EQ(labelled, (std::vector<int>{0, 3, 6, 9, 12, 15, 18}));
    EXPECT_EQ(ThinLabels(20, 0), std::vector<bool>(20, false));
    EXPECT_EQ(ThinLabels(15, 15), std::vector<bool>(15, true));
    EXPECT_EQ(ThinLabels(1, 0), std::vector<bool>(1, false));
    EXPECT_EQ(ThinLabels(20, 10)[18], true);
    EXPECT_EQ(ThinLabels(20, 10)[19], false);
    EXPECT_EQ(LabelCapacity(800, 0), std::numeric_limits<int>::max());
}

TEST(ChartScalesTest, PixelsAreTruncatedTowardZeroAndNotClipped) {
    const ChartLayout l = ComputeLayout(1000, 600); // PH 420
    const ChartWindow w{1, 4, 400, 0};
    const ChartScales s = MakeScales(l, w); // sx 266.67, sy 1.05
    EXPECT_EQ(SampleX(l, s, 1), 100 + 266);
    EXPECT_EQ(SampleX(l, s, 2), 100 + 533);
    EXPECT_EQ(ValueY(l, s, w, 1), 480 - 1);  // 1.05
    EXPECT_EQ(ValueY(l, s, w, -1), 480 + 1); // -1.05 truncates toward zero
    EXPECT_EQ(ValueY(l, s, w, 500), 480 - 525);
    EXPECT_EQ(ValueY(l, s, w, -400), 480 + 420);
    EXPECT_EQ(ValueY(l, s, w, 400), 60);
}

TEST(ChartScalesTest, WindowsThatCannotBeDrawn) {
    EXPECT_TRUE(IsDrawableWindow({1, 2, 1, 0}, 2));
    EXPECT_FALSE(IsDrawableWindow({1, 3, 1, 0}, 2)); // past the samples
    EXPECT_FALSE(IsDrawableWindow({0, 2, 1, 0}, 2));
    EXPECT_FALSE(IsDrawableWindow({2, 2, 1, 0}, 2));
    EXPECT_FALSE(IsDrawableWindow({1, 2, 0, 0}, 2));
    EXPECT_FALSE(IsDrawableWindow({1, 2, 0, 1}, 2));
}

TEST(ChartScalesTest, SampleTimes) {
    const LoggerConfig c = Stamp(2014, 12, 31, 23, 59, 50, 30);
    EXPECT_EQ(SampleTime(c, 1), (CivilDateTime{2014, 12, 31, 23, 59, 50}));
    const CivilDateTime second = SampleTime(c, 2);
    EXPECT_EQ(TimeLabel(second), "00:00:20");
    EXPECT_EQ(DateLabel(second), "01-01-2015");
    EXPECT_EQ(TimeLabel(SampleTime(Stamp(2015, 3, 5, 10, 0, 0, 60), 91)), "11:30:00");
    // 32767 samples a day apart reach far into the future, and still on the calendar.
    EXPECT_EQ(DateLabel(SampleTime(Stamp(2014, 1, 1, 0, 0, 0, 86400), 32767)), "18-09-2103");
}

// Nothing computes with a stamp that is no date, and no label shows made-up numbers.
TEST(ChartScalesTest, InvalidStampGivesNoTimes) {
    const CivilDateTime minusOne{-1, -1, -1, -1, -1, -1};
    for (const LoggerConfig& c : {Stamp(2014, 0, 1, 0, 0, 0, 10), Stamp(2014, 4, 31, 0, 0, 0, 10),
                                  Stamp(2014, 2, 29, 0, 0, 0, 10), Stamp(2014, 1, 1, 24, 0, 0, 10),
                                  Stamp(2014, 1, 1, 0, 60, 0, 10), Stamp(2014, 1, 1, 0, 0, 60, 10),
                                  Stamp(10000, 1, 1, 0, 0, 0, 10)}) {
        EXPECT_EQ(SampleTime(c, 5), minusOne);
    }
    LoggerConfig huge = Stamp(2014, 1, 1, 0, 0, 0, 10);
    huge.year = 0xFFFFFFFFu;
    EXPECT_EQ(SampleTime(huge, 1), minusOne);
    EXPECT_EQ(TimeLabel(minusOne), "--");
    EXPECT_EQ(DateLabel(minusOne), "--");
    EXPECT_EQ(DateTimeLabel(minusOne), "--");
    EXPECT_EQ(PeriodLabel(Stamp(2014, 4, 31, 0, 0, 0, 10), 1, 5), "Начало:--    Конец:--");
    // A valid stamp whose samples run past the year 9999.
    EXPECT_EQ(SampleTime(Stamp(9999, 12, 31, 0, 0, 0, 0xFFFFFFFFu), 32767), minusOne);
    EXPECT_EQ(SampleTime(Stamp(9999, 12, 31, 0, 0, 0, 86400), 3), minusOne);
}

TEST(ChartScalesTest, LabelTexts) {
    EXPECT_EQ(ValueLabel(-5), "-0.5");
    EXPECT_EQ(ValueLabel(0), "0.0");
    EXPECT_EQ(ValueLabel(1200), "120.0");
    EXPECT_EQ(ValueLabel(-400), "-40.0");
    LoggerConfig c;
    EXPECT_EQ(UnitLabel(c), "(C)");
    c.tempUnit = 0x21;
    EXPECT_EQ(UnitLabel(c), "(F)");
    EXPECT_EQ(PeriodLabel(Stamp(2014, 3, 1, 10, 0, 0, 60), 11, 71),
              "Начало:01-03-2014 10:10:00    Конец:01-03-2014 11:10:00");
}

TEST(ChartScalesTest, AlarmTenths) {
    EXPECT_EQ(AlarmTenths(40.0F), 400);
    EXPECT_EQ(AlarmTenths(-12.0F), -120);
    EXPECT_EQ(AlarmTenths(0.35F), 3); // trunc, not round
    EXPECT_EQ(AlarmTenths(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(AlarmTenths(1e30F), std::nullopt);
}

TEST(DevicePixelsTest, ScaledDisplaysMapOntoDevicePixels) {
    EXPECT_EQ(DevicePixels(500, 2.0), 1000);
    EXPECT_EQ(DevicePixels(667, 1.5), 1001);
    EXPECT_EQ(DevicePixels(640, 1.0), 640);
    EXPECT_EQ(DevicePixelAt(150.0, 100.0, 2.0), (PixelPoint{300, 200}));
    EXPECT_EQ(DevicePixelAt(150.5, 100.75, 2.0), (PixelPoint{301, 201}));
    EXPECT_EQ(DevicePixelAt(10.0, 0.6, 1.5), (PixelPoint{15, 0}));
    EXPECT_EQ(DevicePixelAt(-0.5, 3.0, 1.0), (PixelPoint{-1, 3}));
}

// The pointer on device pixel k arrives as k / ratio worked out by the window system, or as a
// position inside that pixel: it maps onto k, never onto a neighbour.
TEST(DevicePixelsTest, PointerPositionsMapOntoThePixelTheyAreIn) {
    struct Case {
        double ratio;
        double offsetInPixel; // where in the device pixel the position is, 0 <= offset < 1
    };
    const Case cases[] = {{1.5, 0.0}, {1.5, 0.5},  {1.5, 0.99}, {2.0, 0.0},
                          {2.0, 0.5}, {2.0, 0.99}, {1.25, 0.0}, {1.75, 0.0}};
    for (const Case& c : cases) {
        for (int k = 0; k < 4000; ++k) {
            // As the window system scales: a product with the inverse, not a quotient.
            const double logical = (k + c.offsetInPixel) * (1.0 / c.ratio);
            const PixelPoint p = DevicePixelAt(logical, logical, c.ratio);
            ASSERT_EQ(p, (PixelPoint{k, k}))
                << "ratio " << c.ratio << " offset " << c.offsetInPixel;
        }
    }
}

// A view below the main window's menu and tool bar: where its first device pixel shows, as
// measured under X11 at 125, 150 and 200 %, and the pointer on the window's device pixel k is
// on the view's pixel k less that.
TEST(DevicePixelsTest, ViewInsideAWindowStartsWhereTheWindowShowsIt) {
    struct Case {
        double ratio;
        int offset;
        int origin;
    };
    const Case cases[] = {{1.0, 57, 57}, {1.25, 57, 71}, {1.5, 57, 86},  {1.5, 3, 5},
                          {1.5, 0, 0},   {2.0, 57, 114}, {1.75, 57, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(ViewOrigin(c.offset, c.ratio), c.origin) << c.ratio << " " << c.offset;
        for (int k = c.origin; k < c.origin + 2000; ++k) {
            const double logical = k * (1.0 / c.ratio);
            ASSERT_EQ(ViewPixelAt(logical, logical, {c.offset, c.offset}, c.ratio),
                      (PixelPoint{k - c.origin, k - c.origin}))
                << "ratio " << c.ratio << " offset " << c.offset << " k " << k;
        }
    }
}

TEST(TextFitTest, LargestCellThatFits) {
    // Widths proportional to the cell, 5 pixels per pixel of cell.
    const auto proportional = [](int cell) { return 5 * cell; };
    EXPECT_EQ(FitCellHeight(20, 100, proportional), 20);
    EXPECT_EQ(FitCellHeight(20, 99, proportional), 19);
    EXPECT_EQ(FitCellHeight(40, 61, proportional), 12);
    EXPECT_EQ(FitCellHeight(20, 2, proportional), 1); // nothing fits: the smallest
    EXPECT_EQ(FitCellHeight(20, -5, proportional), 1);
    // Widths that grow faster than the cell: the proportional guess is low and walks up.
    const auto growing = [](int cell) { return cell * cell / 4; };
    EXPECT_EQ(FitCellHeight(20, 81, growing), 18);
    // Rooms of the worked example's surface: slot pitch 140 less half a tick (2); value
    // column trunc(2.5 u) - t - 2; unit label from its anchor x 58 less 2.
    const ChartLayout l = ComputeLayout(1000, 600);
    EXPECT_EQ(LegendTextRoom(1000, l), 138);
    EXPECT_EQ(ValueLabelRoom(l), 42 - 5 - 2);
    EXPECT_EQ(UnitLabelRoom(l), 56);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/Readout.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// Start 05-03-2015 10:00:00, one sample a minute, a day of samples; client 1000 x 600 so the
// plot is 100..900 x 60..480 and one pixel is 1.8 samples.
class ReadoutTextAtTest : public ::testing::Test {
protected:
    // Each sample's value equals its index in tenths of a degree, so index 1440 reads 144.0. Index
    // 90 is then set to 235 so that sample 91 reads 23.5.
    ReadoutTextAtTest() : samples(1441, 0) {
        SetClockStamp(config, {2015, 3, 5, 10, 0, 0});
        config.periodSec = 60;
        config.tempLowAlarm = -5.5F;
        config.tempHighAlarm = 30.5F;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::int16_t>(i);
        }
        samples[90] = 235; // sample 91
    }

    std::string At(int x, int y) const {
        return ReadoutTextAt(layout, window, samples, config, {x, y});
    }

    // The expected sample readout is the time label padded by 17 spaces before and 12 after,
    // followed by the temperature label padded by 12 spaces after.
    static std::string SampleText(const char* when, const char* value) {
        return Blanks(17) + "Время:" + when + Blanks(12) + "Температура:" + value + Blanks(12);
    }

    LoggerConfig config;
    std::vector<std::int16_t> samples;
    ChartLayout layout = ComputeLayout(1000, 600);
    ChartWindow window{1, 1441, 400, 0};
};

TEST_F(ReadoutTextAtTest, WorkedExample) {
    // lx = 50 * 1440 / 800 = 90: sample 91.
    EXPECT_EQ(At(150, 300), SampleText("05-03-2015 11:30:00", "23.5"));
    // Row 481 is just below the plot's bottom row 480, so the readout shows the start and end of
    // the recording instead of a sample.
    EXPECT_EQ(At(150, 481), Blanks(11) + "Начало:05-03-2015 10:00:00" + Blanks(3) +
                                "Конец:06-03-2015 10:00:00" + Blanks(11));
    // Row 59 is just above the top row 60, so the readout shows the alarm limits.
    EXPECT_EQ(At(150, 59), Blanks(22) + "Температура.(LA: -5.5--HA: 30.5)" + Blanks(22));
}

TEST_F(ReadoutTextAtTest, PlotEdgesCountInside) {
    EXPECT_EQ(At(100, 300), SampleText("05-03-2015 10:00:00", "0.0"));
    // At x = 900, lx = 800 * 1440 / 800 = 1440, which gives value 144.0 and a time 1440 minutes
    // after the start, 10:00 the next day.
    EXPECT_EQ(At(900, 300), SampleText("06-03-2015 10:00:00", "144.0"));
    EXPECT_EQ(At(150, 60), SampleText("05-03-2015 11:30:00", "23.5"));
    EXPECT_EQ(At(150, 480), SampleText("05-03-2015 11:30:00", "23.5"));
}

TEST_F(ReadoutTextAtTest, BesideThePlotSnapsToTheShownEnds) {
    // With samples 91..200 shown, the left side snaps to sample 91 (11:30, 23.5). The right side
    // snaps to sample 200, 199 minutes after the start, which is 13:19 with value 19.9.
    window = {91, 200, 400, 0};
    EXPECT_EQ(At(0, 300), SampleText("05-03-2015 11:30:00", "23.5"));
    EXPECT_EQ(At(99, 60), SampleText("05-03-2015 11:30:00", "23.5"));
    EXPECT_EQ(At(999, 480), SampleText("05-03-2015 13:19:00", "19.9"));
    // Beside and above or below is not beside.
    EXPECT_EQ(At(0, 59), Blanks(22) + "Температура.(LA: -5.5--HA: 30.5)" + Blanks(22));
    EXPECT_EQ(At(999, 481), Blanks(11) + "Начало:05-03-2015 11:30:00" + Blanks(3) +
                                "Конец:05-03-2015 13:19:00" + Blanks(11));
}

TEST_F(ReadoutTextAtTest, NothingWithoutAPlotOrSamples) {
    // A layout 1 pixel wide or 1 pixel high, or a single sample, yields an empty string.
    EXPECT_EQ(ReadoutTextAt(ComputeLayout(1, 600), window, samples, config, {0, 300}), "");
    EXPECT_EQ(ReadoutTextAt(ComputeLayout(1000, 1), window, samples, config, {0, 0}), "");
    EXPECT_EQ(ReadoutTextAt(layout, {1, 2, 400, 0}, std::span<const std::int16_t>(samples).first(1),
                            config, {150, 300}),
              "");
}

TEST(ReadoutTexts, OneDecimalAlwaysAndASignForNegatives) {
    const CivilDateTime t{2015, 3, 5, 11, 30, 0};
    const std::string prefix = Blanks(17) + "Время:05-03-2015 11:30:00" + Blanks(12);
    // The value is in tenths of a degree, so -5 gives -0.5 and 32767 gives 3276.7.
    EXPECT_EQ(SampleReadoutText(t, -5), prefix + "Температура:-0.5" + Blanks(12));
    EXPECT_EQ(SampleReadoutText(t, 0), prefix + "Температура:0.0" + Blanks(12));
    EXPECT_EQ(SampleReadoutText(t, -400), prefix + "Температура:-40.0" + Blanks(12));
    EXPECT_EQ(SampleReadoutText(t, 32767), prefix + "Температура:3276.7" + Blanks(12));
    EXPECT_EQ(AlarmReadoutText(0.0, 25.0),
              Blanks(22) + "Температура.(LA: 0.0--HA: 25.0)" + Blanks(22));
}

TEST(ReadoutTexts, ATimeThatIsNoDateShowsDashes) {
    // A time with every field set to -1 is shown as "--".
    const CivilDateTime none{-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(SampleReadoutText(none, 5),
              Blanks(17) + "Время:--" + Blanks(12) + "Температура:0.5" + Blanks(12));
    EXPECT_EQ(SpanReadoutText(none, none),
              Blanks(11) + "Начало:--" + Blanks(3) + "Конец:--" + Blanks(11));
}

// The application object adopts the user's locale; a Russian one writes a decimal comma.
// The locale is compiled once into the build folder when the system has none.
bool UseRussianNumbers() {
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr) {
        return true;
    }
    const std::string folder = TERMIX_TEST_LOCALE_DIR;
    // The shell command creates the folder, compiles the locale with localedef only if it is not
    // already there, and discards all output.
    const std::string command = "mkdir -p '" + folder + "' && { test -d '" + folder +
                                "/ru_RU.UTF-8' || localedef -i ru_RU -f UTF-8 '" + folder +
                                "/ru_RU.UTF-8'; } >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    // LOCPATH makes the C library look for locales in that folder before setlocale is tried again.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
}

TEST(ReadoutTexts, DecimalPointWhateverTheLocale) {
    // The name is copied because a later setlocale call may overwrite the buffer it returns.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!UseRussianNumbers()) {
        GTEST_SKIP() << "no Russian locale available";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 23.5);
    const std::string text = SampleReadoutText({2015, 3, 5, 11, 30, 0}, 235);
    const std::string alarms = AlarmReadoutText(-5.5, 30.5);
    // The locale is restored before any expectation runs, so tests that run later always see the
    // saved locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(probe, "23,5"); // the locale is in force
    EXPECT_NE(text.find("Температура:23.5 "), std::string::npos) << text;
    EXPECT_NE(alarms.find("LA: -5.5--HA: 30.5"), std::string::npos) << alarms;
}

TEST(ReadoutTexts, TextTopIsBelowTheTimeLabels) {
    // 1000 x 600: B = 480, u = 17, t = 5.
    EXPECT_EQ(ReadoutTextTop(ComputeLayout(1000, 600)), 480 + 2 * (17 + 5));
}

} // namespace

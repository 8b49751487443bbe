// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/StatsVerdict.h"

#include "support/ConfigBuilder.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// NaN as an alarm marks that limit as not set.
constexpr float kNoLimit = std::numeric_limits<float>::quiet_NaN();

// A sample every 10 minutes from 01-03-2024 00:00:00.
LoggerConfig Room(float low, float high, std::uint8_t unit = 0) {
    return ConfigBuilder().Period(600).Stamp({2024, 3, 1, 0, 0, 0}).Alarms(low, high).Unit(unit);
}

std::string Verdict(const std::vector<std::int16_t>& samples, const LoggerConfig& config) {
    // The window spans the whole run, from sample 1 to its size.
    const auto stats = ComputeStats(config, samples, 1, static_cast<int>(samples.size()));
    EXPECT_TRUE(stats.has_value());
    return stats ? VerdictText(*stats, config) : std::string{};
}

// k excursions above 8.0 °C, one sample each, between samples inside.
std::vector<std::int16_t> Excursions(int k) {
    // Builds 2k+1 samples in which each 9.0 is a one-sample excursion lasting one period. The
    // total is therefore k × 10 min.
    std::vector<std::int16_t> samples{50};
    for (int i = 0; i < k; ++i) {
        samples.insert(samples.end(), {90, 50});
    }
    return samples;
}

} // namespace

TEST(StatsVerdict, SaysWithinLimitsOrCountsTheExcursions) {
    const struct {
        const char* name;
        std::vector<std::int16_t> samples;
        LoggerConfig config;
        const char* expected;
    } cases[] = {
        {"no excursion", {50, 20, 80}, Room(2, 8), "Заключение: все значения в пределах границ."},
        {"no limits",
         {50, 200},
         Room(kNoLimit, kNoLimit),
         "Заключение: границы не заданы, сравнивать не с чем."},
        {"one",
         {50, 90, 95, 50},
         Room(2, 8),
         "Заключение: 1 выход за границы общей длительностью 20 мин 00 с (01-03-2024 00:10:00 — "
         "01-03-2024 00:20:00, выше верхней границы, пик 9.5 °C)."},
        {"several, the longest below",
         {50, 90, 50, 10, 5, 0, 50, 85, 50},
         Room(2, 8),
         "Заключение: 3 выхода за границы общей длительностью 50 мин 00 с, самый долгий 30 мин "
         "00 с (01-03-2024 00:30:00 — 01-03-2024 00:50:00, ниже нижней границы, пик 0.0 °C)."},
        {"still above at the end",
         {50, 90, 50, 95, 99},
         Room(2, 8),
         "Заключение: 2 выхода за границы общей длительностью 30 мин 00 с, самый долгий 20 мин "
         "00 с (01-03-2024 00:30:00 — 01-03-2024 00:40:00, выше верхней границы, пик 9.9 °C); "
         "последнее значение всё ещё выше верхней границы."},
        {"still below at the end, °F",
         {400, 300},
         Room(32, 46.4F, 1),
         "Заключение: 1 выход за границы общей длительностью 10 мин 00 с (01-03-2024 00:10:00 — "
         "01-03-2024 00:10:00, ниже нижней границы, пик 30.0 °F); последнее значение всё ещё "
         "ниже нижней границы."},
        {"a limit alone is enough",
         {50, 90},
         Room(kNoLimit, 8),
         "Заключение: 1 выход за границы общей длительностью 10 мин 00 с (01-03-2024 00:10:00 — "
         "01-03-2024 00:10:00, выше верхней границы, пик 9.0 °C); последнее значение всё ещё "
         "выше верхней границы."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Verdict(c.samples, c.config), c.expected) << c.name;
    }
}

// The noun form follows Russian rules. It depends on the last digit, except that the last two
// digits 11 to 14 always take the "выходов" form, hence 11, 12 and 111.
TEST(StatsVerdict, CountsInRussianNumberForms) {
    const struct {
        int count;
        const char* start;
    } cases[] = {
        {2, "Заключение: 2 выхода за границы общей длительностью 20 мин 00 с,"},
        {5, "Заключение: 5 выходов за границы общей длительностью 50 мин 00 с,"},
        {11, "Заключение: 11 выходов "},
        {12, "Заключение: 12 выходов "},
        {21, "Заключение: 21 выход "},
        {22, "Заключение: 22 выхода "},
        {111, "Заключение: 111 выходов "},
    };
    for (const auto& c : cases) {
        const std::string verdict = Verdict(Excursions(c.count), Room(2, 8));
        // rfind with position 0 matches only at the start, which makes this a prefix test.
        EXPECT_EQ(verdict.rfind(c.start, 0), 0U) << c.count << ": " << verdict;
    }
}

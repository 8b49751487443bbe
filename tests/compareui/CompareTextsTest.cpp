// SPDX-License-Identifier: GPL-3.0-or-later
// The window's plain pieces: typed limits, the saved file's name, the zoom stack.
#include "compareui/CompareOutputs.h"
#include "compareui/StudyTableText.h"
#include "compareui/StudyZoom.h"

#include <gtest/gtest.h>

namespace {

// Blank texts for both limits mean no limits. A comma is taken as the decimal point, a leading
// plus and surrounding spaces are accepted, and exponent notation is refused. When both texts are
// bad, the low one is reported first. Equal limits are refused.
TEST(TypedLimitsTest, AcceptsBothOrNeitherAndSaysWhyNot) {
    const struct {
        const char* low;
        const char* high;
        std::optional<double> lowIs;
        std::optional<double> highIs;
        const char* error;
    } cases[] = {
        {"", " ", std::nullopt, std::nullopt, nullptr},
        {"2", "8", 2.0, 8.0, nullptr},
        {" -18,5 ", "+4.25", -18.5, 4.25, nullptr},
        {"2", "", {}, {}, "Задайте обе границы или оставьте обе пустыми."},
        {"", "8", {}, {}, "Задайте обе границы или оставьте обе пустыми."},
        {"2..5", "8", {}, {}, "Нижняя граница «2..5» не число градусов."},
        {"2", "8°", {}, {}, "Верхняя граница «8°» не число градусов."},
        {"1e3", "2000", {}, {}, "Нижняя граница «1e3» не число градусов."},
        {"-5", "5000", {}, {}, "Верхняя граница «5000» не число градусов."},
        {"8", "8", {}, {}, "Нижняя граница должна быть ниже верхней."},
    };
    for (const auto& c : cases) {
        // The result holds either the parsed TypedLimits or the error text for the user.
        const auto parsed = ParseTypedLimits(c.low, c.high);
        if (c.error != nullptr) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.low << " " << c.high;
            EXPECT_EQ(std::get<std::string>(parsed), c.error);
        } else {
            ASSERT_TRUE(std::holds_alternative<TypedLimits>(parsed)) << c.low << " " << c.high;
            EXPECT_EQ(std::get<TypedLimits>(parsed).low, c.lowIs);
            EXPECT_EQ(std::get<TypedLimits>(parsed).high, c.highIs);
        }
    }
}

// An extension is added unless the name already ends with it in any letter case. A different
// extension stays and the new one is added after it. Report writes .pdf, and a bare ".csv" still
// gets another ".csv".
TEST(CompareOutputPathTest, AddsTheExtensionUnlessItIsThereInAnyCase) {
    EXPECT_EQ(CompareOutputPath("/t/a", CompareOutput::Png), "/t/a.png");
    EXPECT_EQ(CompareOutputPath("/t/a.PNG", CompareOutput::Png), "/t/a.PNG");
    EXPECT_EQ(CompareOutputPath("/t/a.png", CompareOutput::Pdf), "/t/a.png.pdf");
    EXPECT_EQ(CompareOutputPath("/t/study.pdf", CompareOutput::Report), "/t/study.pdf");
    EXPECT_EQ(CompareOutputPath("/t/v", CompareOutput::Csv), "/t/v.csv");
    EXPECT_EQ(CompareOutputPath(".csv", CompareOutput::Csv), ".csv.csv");
}

// Back and ViewAll return false while the whole view is shown. Back removes one level, and ViewAll
// empties the stack from any depth back to the whole window.
TEST(StudyZoomTest, BackGoesOneLevelAndViewAllToTheWhole) {
    const ChartWindow whole{0, 3600, 300, -100};
    StudyZoom zoom(whole);
    EXPECT_FALSE(zoom.Back());
    EXPECT_FALSE(zoom.ViewAll());
    zoom.Push({600, 1200, 200, 0});
    zoom.Push({700, 800, 150, 50});
    EXPECT_EQ(zoom.Depth(), 2);
    EXPECT_TRUE(zoom.Back());
    EXPECT_EQ(zoom.Current(), (ChartWindow{600, 1200, 200, 0}));
    zoom.Push({700, 800, 150, 50});
    EXPECT_TRUE(zoom.ViewAll());
    EXPECT_EQ(zoom.Current(), whole);
    EXPECT_EQ(zoom.Depth(), 0);
}

} // namespace

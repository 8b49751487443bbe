// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/StudyTable.h"

#include <optional>
#include <string>
#include <variant>

// The texts of the comparison window's table, spread line and limit fields. Plain C++.

enum class StudyColumn {
    Shown, // the run's number, with the check box that shows or hides it
    Logger,
    Place,
    Start,
    End,
    Samples,
    Min,
    Max,
    Mean,
    Mkt,
    Above,
    Below,
    Excursions,
    Marks, // hot and cold spots in words, so a screen reader tells them too
};
inline constexpr int kStudyColumnCount = static_cast<int>(StudyColumn::Marks) + 1;

std::string StudyColumnTitle(StudyColumn column);
// A cell of the run at table row `row`; "--" where the run has nothing in the window.
std::string StudyCellText(const Study& study, const StudyTable& table, int row, StudyColumn column);
// "▲ макс., ▲ MKT", "▼ мин." or empty.
std::string StudyMarksText(const StudyTable& table, int run);
// "Разброс: 7.5 °C (наибольший максимум − наименьший минимум)".
std::string StudySpreadText(const Study& study, const StudyTable& table);
// "°C" or "°F".
std::string StudyUnitText(const Study& study);

// Limits typed for the study: both empty means the runs' own; else both, low below high.
struct TypedLimits {
    std::optional<double> low;
    std::optional<double> high;
};
// The limits, or why they cannot be used (in the window's language). A comma is a decimal
// point too.
std::variant<TypedLimits, std::string> ParseTypedLimits(const std::string& low,
                                                        const std::string& high);

// A comparison of too few or too many runs. %1: how many were chosen.
inline constexpr const char* kCompareCountText =
    "Для сравнения нужно от 2 до 64 записей, а выбрано %1.";

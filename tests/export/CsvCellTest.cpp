// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CsvCell.h"

#include <gtest/gtest.h>

TEST(CsvTextCell, FormulaStartsBecomeTextAndSeparatorsAreQuoted) {
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"", ""},
        {"Склад 2", "Склад 2"},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+7 камера", "'+7 камера"},
        {"-18", "'-18"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tполка", "'\tполка"},
        {"\r=1", "\"'\r=1\""},
        {"a=b", "a=b"},
        {"Склад \"Север\", 2", "\"Склад \"\"Север\"\", 2\""},
        {"две\nстроки", "\"две\nстроки\""},
    };
    // A first character of =, +, -, @, tab or CR gets a leading apostrophe, while "a=b" is left
    // alone. A cell holding a quote, comma, CR or newline is wrapped in quotes with inner quotes
    // doubled, and "\r=1" gets both treatments.
    for (const auto& c : cases) {
        EXPECT_EQ(CsvTextCell(c.text), c.cell) << c.text;
    }
}

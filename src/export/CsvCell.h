// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A text cell as CSV needs it and as a spreadsheet may safely open it. Text a spreadsheet would
// run as a formula (a first character of = + - @, a tab or a carriage return) gets an apostrophe
// in front, which spreadsheets show as text; the cell is quoted when it holds a separator, a
// quote or a line end. Only for text: numbers written by the program stay numbers.
std::string CsvTextCell(const std::string& text);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SavePath.h"

#include <gtest/gtest.h>

// Text, Excel and bitmap add their extension unless it appears, case-sensitively, anywhere in the
// chosen path. PDF and CSV look only at the ending of the file's own name, ignoring case.
TEST(SavePath, CompletionOfEveryType) {
    struct Case {
        const char* chosen;
        SaveFileType type;
        const char* written;
    };
    // A name made of nothing but ".csv" counts as having no extension, so CSV still adds one and
    // writes "/d/.csv.csv". The folder "a.pdf" does not count for the file "run" inside it.
    const Case cases[] = {
        {"/d/report", SaveFileType::Text, "/d/report.txt"},
        {"/d/report.TXT", SaveFileType::Text, "/d/report.TXT.txt"}, // the search minds case
        {"/d/report.txt.old", SaveFileType::Text, "/d/report.txt.old"},
        {"/d/a.txt.b/run", SaveFileType::Text, "/d/a.txt.b/run"}, // anywhere in the path
        {"/d/run", SaveFileType::Excel, "/d/run.xls"},
        {"/d/run.xls", SaveFileType::Excel, "/d/run.xls"},
        {"/d/chart", SaveFileType::Bitmap, "/d/chart.bmp"},
        {"/d/chart.BMP", SaveFileType::Bitmap, "/d/chart.BMP.bmp"},
        {"/d/my run", SaveFileType::All, "/d/my run"}, // the typed name, in the chosen folder
        {"/d/run.csv", SaveFileType::All, "/d/run.csv"},
        // The newer types look at the file's own name's ending, in any case.
        {"/d/summary", SaveFileType::Pdf, "/d/summary.pdf"},
        {"/d/summary.PDF", SaveFileType::Pdf, "/d/summary.PDF"},
        {"/d/a.pdf/run", SaveFileType::Pdf, "/d/a.pdf/run.pdf"},
        {"/d/run.pdf.old", SaveFileType::Pdf, "/d/run.pdf.old.pdf"},
        {"/d/run", SaveFileType::Csv, "/d/run.csv"},
        {"/d/run.Csv", SaveFileType::Csv, "/d/run.Csv"},
        {"/d/.csv", SaveFileType::Csv, "/d/.csv.csv"},
    };
    // Each failure prints the chosen path, so the failing row is named.
    for (const Case& c : cases)
        EXPECT_EQ(CompleteSavePath(c.chosen, c.type), c.written) << c.chosen;
    // Only the bitmap type renders the chart; All writes the typed name as it stands.
    EXPECT_TRUE(WritesBitmap(SaveFileType::Bitmap));
    EXPECT_FALSE(WritesBitmap(SaveFileType::All));
}

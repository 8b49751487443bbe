// SPDX-License-Identifier: GPL-3.0-or-later
// A run opened from the archive in the window: its summary names it.
#include "SaveAsSupport.h"
#include "app/ArchiveCommands.h"
#include "archiveui/ArchiveWindow.h"
#include "archiveui/RunTableModel.h"
#include "support/PdfPages.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

namespace {

QString U(const char* s) {
    return QString::fromUtf8(s);
}

class ArchivedExportTest : public SaveAsFixture {
protected:
    // Run 1 of the archive, opened through the archive window.
    void OpenArchivedRun() {
        const std::string path = WriteRecording(dir / "kept.rec0", 40);
        const std::vector<unsigned char> file = ReadAll(path);
        const auto added =
            OpenArchive()->Add(std::vector<std::uint8_t>(file.begin(), file.end()), path);
        ASSERT_TRUE(added.Ok());
        sha256 = OpenArchive()->Find(added.value->runId).value->sha256;
        Open(0);
        ASSERT_TRUE(app->MainFrame()->RunCommand(ID_ARCHIVE_WINDOW));
        ArchiveWindow* window = app->Archiving().Window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !window->IsLoading(); }));
        ASSERT_EQ(window->Model().rowCount(), 1);
        window->Table().selectionModel()->setCurrentIndex(window->Model().index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->accessibleName() == U("Открыть"))
                button->click();
        }
        ASSERT_TRUE(WaitUntil([&] { return app->Document().Count() == 40; }));
    }

    std::string sha256;
};

} // namespace

TEST_F(ArchivedExportTest, TheSummaryNamesTheArchivedRun) {
    OpenArchivedRun();
    SaveAs(dir / "summary", SaveFileType::Pdf);
    EXPECT_TRUE(boxes.shown.empty());
    if (PopplerTool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    const QString text = PdfText(QString::fromStdString((dir / "summary.pdf").string()));
    for (const std::string& wanted :
         {"Архив: " + ArchivePath() + ", запись № 1", "SHA-256: " + sha256}) {
        EXPECT_TRUE(text.contains(QString::fromStdString(wanted))) << wanted << "\n"
                                                                   << text.toStdString();
    }
    EXPECT_FALSE(text.contains(U("не сохранен"))) << text.toStdString();
}

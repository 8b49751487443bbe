// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/DataLoggerApp.h"
#include "app/OpenFileDialog.h"
#include "archive/ArchiveSettings.h"
#include "chart/ChartPrinting.h"
#include "compareui/CompareFakes.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"

#include <QPageLayout>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FakeOpenDialog final : public OpenFileDialog {
public:
    QString AskOpenPath(QWidget*) override {
        ++asked;
        return answer;
    }
    QString answer;
    int asked = 0;
};

// Answers the print dialogs as told and keeps what they were shown.
class FakePrintDialogs final : public PrintDialogs {
public:
    bool AskPrint(QPrinter& printer, QWidget*) override;
    bool ShowPreview(QPrinter& printer, const PagePainter& paint, QWidget*) override;
    bool AskPageSetup(QPrinter& printer, QWidget*) override;

    bool printAnswer = true;
    QString printToFile; // what the user picks in the print dialog: a PDF file
    int printAsked = 0;
    int fromPage = 0, toPage = 0; // the printer's page range when the print dialog opened
    int previews = 0;
    QString previewFile;           // the preview's page is also printed here, as a PDF
    bool printFromPreview = false; // whether the user pressed the preview's print button
    int setups = 0;
    QPageLayout::Orientation setupOrientation = QPageLayout::Landscape;
};

// The print system's answers, as told.
class FakePrintSystem final : public PrintSystem {
public:
    QString QueueRefusal(const QPrinter&) override { return queueRefusal; }
    QString JobRefusal(const QPrinter&) override { return jobRefusal; }
    QString queueRefusal, jobRefusal;
};

// Runs the event loop until done() holds or timeoutMs have passed; the final done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000);

// A recording file of n samples (a slow ramp) with a valid start time; returns its path.
std::string WriteRecording(const std::filesystem::path& path, int n);

// An application on a private settings folder, a 1920 x 1080 screen, recorded message boxes,
// a scripted open dialog and a recording web opener.
class AppFixture : public ::testing::Test {
protected:
    AppEnvironment Environment();
    // The archive the application uses unless its settings name another.
    std::string ArchivePath() const;
    void StoreArchiveSettings(const ArchiveSettings& archive);
    std::unique_ptr<Archive> OpenArchive() const;

    // Builds the application and runs its start-up with these arguments (program name first).
    bool Start(const QStringList& arguments = {QStringLiteral("termix")});

    TempDir dir;
    RecordingMessageBoxes boxes;
    FakeOpenDialog openDialog;
    FakePrintDialogs printDialogs;
    FakePrintSystem printSystem;
    // Printers the print switches find by name ("" is the default printer): each prints into
    // the PDF file given here.
    std::map<QString, QString> printers;
    FakeCompareFilesDialog compareFiles;
    FakeCompareSaveDialog compareSaves;
    const Clock* clock = nullptr; // null: the system clock
    std::vector<QUrl> openedUrls;
    bool urlOpens = true;
    QSize screen{1920, 1080};
    std::unique_ptr<CDataLoggerApp> app;
};

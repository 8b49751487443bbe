// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"

#include "archive/ArchiveSettings.h"
#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QThread>

// Records the page range the printer held when asked; on yes it points the printer at the PDF file
// printToFile, so the printing that follows lands there.
bool FakePrintDialogs::AskPrint(QPrinter& printer, QWidget*) {
    ++printAsked;
    fromPage = printer.fromPage();
    toPage = printer.toPage();
    if (printAnswer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToFile);
    }
    return printAnswer;
}

// Always renders the page into previewFile through the given painter, so a test can inspect what
// the preview showed, then answers whether printing was asked for.
bool FakePrintDialogs::ShowPreview(QPrinter& printer, const PagePainter& paint, QWidget*) {
    ++previews;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(previewFile);
    paint(printer);
    return printFromPreview;
}

// Applies setupOrientation to the printer and accepts every time.
bool FakePrintDialogs::AskPageSetup(QPrinter& printer, QWidget*) {
    ++setups;
    printer.setPageOrientation(setupOrientation);
    return true;
}

// Each round handles pending events for up to 20 ms, then sleeps 1 ms; after the limit done() is
// asked once more, so a condition met during the last round still counts.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Period 60 s, a fixed start stamp, alarm limits 2.0 and 8.0 and count n; sample i is 20 + (i*7)
// mod 60, so values cycle within 20 ... 79: 20, 27, ..., 76, then 23.
std::string WriteRecording(const std::filesystem::path& path, int n) {
    Recording recording;
    recording.config = ConfigBuilder()
                           .Period(60)
                           .Stamp({2015, 3, 5, 10, 0, 0})
                           .Alarms(2.0F, 8.0F)
                           .Name("Камера 1")
                           .Count(static_cast<std::uint32_t>(n));
    for (int i = 0; i < n; ++i)
        recording.samples.push_back(static_cast<std::int16_t>(20 + (i * 7) % 60));
    EXPECT_TRUE(WriteRecordingFile(path.string(), recording).Ok());
    return path.string();
}

// Wires the application to the fixture's fakes and to files in the temporary folder; the lambdas
// capture this, so the environment must not outlive the fixture.
AppEnvironment AppFixture::Environment() {
    AppEnvironment env;
    env.messageBoxes = &boxes;
    env.openDialog = &openDialog;
    // Every opened URL is recorded; the answer is whatever urlOpens holds at the moment of the
    // call.
    env.openUrl = [this](const QUrl& url) {
        openedUrls.push_back(url);
        return urlOpens;
    };
    env.screenSize = screen;
    const QString recentFile = QString::fromStdString((dir / "recent.conf").string());
    // A new QSettings on recent.conf for each call, the same file StoreArchiveSettings writes.
    env.userSettings = [recentFile] {
        return std::make_unique<QSettings>(recentFile, QSettings::IniFormat);
    };
    env.settingsFile = dir / "loggerconfig.ini";
    // The archive too stays in the test's folder, whatever the environment says.
    env.archiveVariable = [] { return std::optional<std::string>(); };
    env.defaultArchivePath = ArchivePath();
    env.archiveActor = [] {
        // A fixed user, machine and time text, so archive entries come out the same on every run.
        return ArchiveActor{"tester", "bench", [] { return std::string("2024-05-01T12:00:00Z"); }};
    };
    env.executableFolder = QString::fromStdString(dir.Path().string());
    env.compareFilesDialog = &compareFiles;
    env.compareSaveDialog = &compareSaves;
    env.clock = clock;
    env.print.dialogs = &printDialogs;
    env.print.printSystem = &printSystem;
    // Only names present in printers give a printer, writing a PDF at 300 dpi into the mapped
    // file; an unknown name yields null.
    env.print.printerNamed = [this](const QString& name) -> std::unique_ptr<QPrinter> {
        const auto it = printers.find(name);
        if (it == printers.end())
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(it->second);
        printer->setResolution(300);
        return printer;
    };
    return env;
}

std::string AppFixture::ArchivePath() const {
    return (dir / "archive.sqlite").string();
}

void AppFixture::StoreArchiveSettings(const ArchiveSettings& archive) {
    QSettings file(QString::fromStdString((dir / "recent.conf").string()), QSettings::IniFormat);
    WriteArchiveSettings(file, archive);
}

// Creates the archive file when absent; a failure is reported through the test with the archive's
// message and yields null.
std::unique_ptr<Archive> AppFixture::OpenArchive() const {
    ArchiveResult<std::unique_ptr<Archive>> opened =
        Archive::Open(*ParseArchiveLocation(ArchivePath()), {"tester", "bench", nullptr},
                      ArchiveOpenMode::CreateIfMissing);
    EXPECT_TRUE(opened.Ok()) << (opened.error ? opened.error->message : "");
    return opened.Ok() ? std::move(*opened.value) : nullptr;
}

// Replaces any earlier application; a command-line parse error fails the test, but start-up still
// runs and its result is returned.
bool AppFixture::Start(const QStringList& arguments) {
    app = std::make_unique<CDataLoggerApp>(Environment());
    const CommandLine commandLine = ParseCommandLine(arguments);
    EXPECT_TRUE(commandLine.error.isEmpty()) << commandLine.error.toStdString();
    return app->InitInstance(commandLine);
}

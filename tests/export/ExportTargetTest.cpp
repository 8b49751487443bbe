// SPDX-License-Identifier: GPL-3.0-or-later
// An export never takes the place of a recording, by whatever name the recording is reached.
#include "export/ExportTarget.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ExportTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A recording is recognised by its content: run.rec0 and other.txt start with the same
        // three bytes and have more after them, text.rec0 does not start that way, and short.txt
        // has only two bytes.
        WriteAll(dir / "run.rec0", std::string("TVX") + std::string(70, '\1'));
        WriteAll(dir / "other.txt", std::string("TVX") + std::string(10, '\2'));
        WriteAll(dir / "text.rec0", "not a recording");
        WriteAll(dir / "short.txt", "TV");
        fs::create_directory(dir / "sub");
        fs::create_symlink(dir / "run.rec0", dir / "link.txt");
        // The relative link is resolved against the link's own folder, not the current one.
        fs::create_symlink("run.rec0", dir / "relative-link.pdf");
        fs::create_symlink(dir / "other.txt", dir / "other-link.png");
        fs::create_symlink(dir / "absent", dir / "dangling.txt");
        // The hard link is the same file under another name, so the check must compare files, not
        // path strings.
        fs::create_hard_link(dir / "run.rec0", dir / "hard.csv");
        // Opening a FIFO to read it would block until a writer appears, so the check must work
        // without opening it.
        ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    TempDir dir;
};

} // namespace

TEST_F(ExportTargetTest, TheRecordingItselfAndOtherRecordingsAreRefusedEverythingElseIsFree) {
    const std::string run = Path("run.rec0");
    struct Case {
        std::string output;
        ExportTarget expected;
    };
    const Case cases[] = {
        {run, ExportTarget::TheRecording},
        {Path("sub/../run.rec0"), ExportTarget::TheRecording},
        {Path("link.txt"), ExportTarget::TheRecording},
        {Path("relative-link.pdf"), ExportTarget::TheRecording},
        {Path("hard.csv"), ExportTarget::TheRecording},
        {Path("other.txt"), ExportTarget::AnotherRecording},
        {Path("other-link.png"), ExportTarget::AnotherRecording},
        {Path("new.txt"), ExportTarget::Free},
        {Path("text.rec0"), ExportTarget::Free},    // named so, but no recording
        {Path("short.txt"), ExportTarget::Free},    // too short to be one
        {Path("dangling.txt"), ExportTarget::Free}, // the writer creates its target
        {Path("fifo.txt"), ExportTarget::Free},     // never opened: no hang
        {Path("sub"), ExportTarget::Free},          // the writer refuses a folder itself
        {Path("missing/new.txt"), ExportTarget::Free},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckExportTarget(c.output, run), c.expected) << c.output;
    }
    // A run not saved yet has no file of its own; other recordings stay refused.
    EXPECT_EQ(CheckExportTarget(run, ""), ExportTarget::AnotherRecording);
    EXPECT_EQ(CheckExportTarget(Path("new.txt"), ""), ExportTarget::Free);
    // The relative names a command line gives work as well.
    const fs::path before = fs::current_path();
    // Relative names resolve against the current folder, which is restored afterwards; EXPECT
    // failures do not return early, so the restore always runs.
    fs::current_path(dir.Path());
    EXPECT_EQ(CheckExportTarget("./run.rec0", "run.rec0"), ExportTarget::TheRecording);
    fs::current_path(before);
}

TEST_F(ExportTargetTest, TheRefusalNamesBothFiles) {
    for (const ExportTarget target : {ExportTarget::TheRecording, ExportTarget::AnotherRecording}) {
        // Both refusals must name the output file and the recording, and end with the same advice.
        const std::string text = ExportTargetRefusal(target, "/d/out.txt", "/d/in.rec0");
        EXPECT_NE(text.find("/d/out.txt"), std::string::npos) << text;
        EXPECT_NE(text.find("/d/in.rec0"), std::string::npos) << text;
        EXPECT_NE(text.find("Выберите другое имя файла."), std::string::npos) << text;
    }
    EXPECT_EQ(ExportTargetRefusal(ExportTarget::TheRecording, "/d/x.txt", "/d/in.rec0"),
              "Экспорт не записан: /d/x.txt - это файл самой записи /d/in.rec0. Выберите другое "
              "имя файла.");
    // With no recording path, the message drops the recording's name and says only that the file
    // is a recording.
    EXPECT_EQ(ExportTargetRefusal(ExportTarget::AnotherRecording, "/d/x.txt", ""),
              "Экспорт не записан: /d/x.txt - файл записи, он был бы потерян. Выберите другое "
              "имя файла.");
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The print switches of the real program, offscreen: nothing may wait for an answer, every
// error reaches stderr, and the exit code says how it ended.
#include "AppFixture.h"
#include "app/StreamMessageBoxes.h"
#include "recording/RecordingFile.h"
#include "support/RunProgram.h"

#include <cstdio>

namespace {

// Far beyond a print run's time; only a run that waits for ever reaches it.
constexpr int kHangGuardSeconds = 60;

// The recent-file list and the settings stay in dir.
Ran PrintRun(const TempDir& dir, const std::vector<std::string>& args) {
    // Runs the built program offscreen, with its runtime and config folders inside dir, so it
    // needs no display and never touches the user's settings. A run that hangs comes back marked
    // timedOut after kHangGuardSeconds.
    return RunProgramWithin(kHangGuardSeconds, TERMIX_APP_PATH, args,
                            {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir.Path().string(),
                             "XDG_CONFIG_HOME=" + dir.Path().string(),
                             "TERMIX_CONFIG_DIR=" + (dir / "termix").string()});
}

// Each unreadable file is tried with both switches. Exit code 1 with only the file's message shows
// the file is refused before the unknown printer is looked up, which would otherwise end with its
// own code.
TEST(PrintRun, UnreadableFilesEndAtOnceWithTheirMessageOnStderrAndPrintNothing) {
    TempDir dir;
    WriteAll(dir / "wrong.rec0", std::string("not a recording at all, just text"));
    WriteAll(dir / "truncated.rec0", std::string("TVX\x01\x02", 5));
    WriteAll(dir / "empty.rec0", std::string());
    // A directory with the recording extension gets its own refusal, distinct from a missing file.
    std::filesystem::create_directory(dir / "folder.rec0");
    const std::string missing = (dir / "gone.rec0").string();
    const std::string wrong = (dir / "wrong.rec0").string();
    const std::string empty = (dir / "empty.rec0").string();
    const std::string folder = (dir / "folder.rec0").string();
    struct Case {
        std::string file;
        std::vector<std::string> errLines;
    };
    for (const Case& c : {
             // A wrong file produces two lines: kWrongMagicText from reading, then the message
             // saying there is nothing to print.
             Case{missing, {" " + missing + " файл не найден."}},
             Case{wrong,
                  {kWrongMagicText, "Файл " + wrong + " не содержит записи: печатать нечего."}},
             Case{(dir / "truncated.rec0").string(),
                  {UnexpectedFormatText((dir / "truncated.rec0").string())}},
             Case{empty, {"Файл " + empty + " не содержит записи: печатать нечего."}},
             Case{folder, {"Доступ к " + folder + " запрещен: это папка, а не файл."}},
         }) {
        for (const std::vector<std::string>& switches :
             {std::vector<std::string>{"--print"},
              std::vector<std::string>{"--print-to", "termix-test-no-such-printer"}}) {
            std::vector<std::string> args = switches;
            args.push_back(c.file);
            const Ran ran = PrintRun(dir, args);
            // ASSERT stops at the first hang so the later runs do not each wait out the guard.
            ASSERT_FALSE(ran.timedOut) << c.file << ": the print run waited for an answer";
            EXPECT_EQ(ran.exitCode, 1) << c.file << "\n" << ran.err;
            std::string expected;
            for (const std::string& line : c.errLines)
                expected += line + "\n";
            EXPECT_EQ(ran.err, expected) << c.file;
            EXPECT_EQ(ran.out, "");
        }
    }
}

// Control bytes in file and printer names reach stderr written as \x escapes, so no raw ESC byte
// appears; an unknown printer ends with exit code 3.
TEST(PrintRun, NamesAreEscapedAndAMissingPrinterIsExitThree) {
    TempDir dir;
    const std::string hostile = (dir / "a\x1b]0;owned\x07.rec0").string();
    const Ran gone = PrintRun(dir, {"--print", hostile});
    ASSERT_FALSE(gone.timedOut);
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.err.find('\x1b'), std::string::npos) << gone.err;
    EXPECT_NE(gone.err.find("a\\x1b]0;owned\\x07.rec0 файл не найден."), std::string::npos)
        << gone.err;

    const std::string recording = WriteRecording(dir / "run.rec0", 30);
    const Ran ran = PrintRun(dir, {"--print-to", "termix-test\x1b[2J-printer", recording});
    ASSERT_FALSE(ran.timedOut);
    EXPECT_EQ(ran.exitCode, 3);
    EXPECT_EQ(ran.err, "Принтер «termix-test\\x1b[2J-printer» не найден.\n");
}

// Each message is written with a trailing newline, control bytes are escaped while the newline
// inside the first message is kept, and a Yes/No question is answered No so nothing waits for
// input.
TEST(StreamMessageBoxes, WritesEachMessageEscapedAndAnswersQuestionsNo) {
    TempDir dir;
    const std::string path = (dir / "err.txt").string();
    std::FILE* stream = std::fopen(path.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    StreamMessageBoxes boxes(stream);
    EXPECT_EQ(
        boxes.Show("Первая строка\nвторая \x1b[31m", MessageIcon::Warning, MessageButtons::Ok),
        MessageAnswer::Ok);
    EXPECT_EQ(boxes.Show("Заменить?", MessageIcon::Question, MessageButtons::YesNo),
              MessageAnswer::No);
    std::fclose(stream);
    const auto bytes = ReadAll(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "Первая строка\nвторая \\x1b[31m\nЗаменить?\n");
}

} // namespace

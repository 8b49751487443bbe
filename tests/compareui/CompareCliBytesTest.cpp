// SPDX-License-Identifier: GPL-3.0-or-later
// The window and `termix-cli compare` write the same bytes for the same runs and settings: the
// window's save against the real program's output.
#include "CompareFixture.h"
#include "support/RunProgram.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

using CompareCliBytesTest = CompareFixture;

// The second run has its own 300-second period and limits 3.0 to 9.0 against the others' 2.0 to
// 8.0. In the case with no typed limits, the runs' limits therefore differ.
TEST_F(CompareCliBytesTest, WindowAndCommandLineWriteTheSameCsvAndPng) {
    const CivilDateTime start{2024, 5, 1, 8, 0, 0};
    const std::vector<Recording> recordings{
        MakeStudyRun("Склад-1", start, {60, 65, 70, 82, 85, 79, 70, 66}),
        MakeStudyRun("Склад-2", {2024, 5, 1, 8, 20, 0}, {50, 51, 52, 53, 54}, 300, 3.0F, 9.0F),
        MakeStudyRun("Склад-3", {2024, 5, 2, 9, 0, 0}, {30, 25, 18, 15, 21, 26, 28, 30})};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        paths.push_back((dir / ("run" + std::to_string(i + 1) + ".rec0")).string());
        ASSERT_TRUE(WriteRecordingFile(paths.back(), recordings[i]).Ok());
    }
    // Each case pairs a window setting with the command-line flags meant to produce the same
    // output.
    const struct {
        const char* name;
        bool align;
        const char* low;
        const char* high;
        std::vector<std::string> args;
    } cases[] = {
        {"as read", false, "", "", {}},
        {"aligned", true, "", "", {"--align-starts"}},
        {"typed limits", false, "2.5", "7", {"--low", "2.5", "--high", "7"}},
    };
    for (const auto& c : cases) {
        // The loads are rebuilt for every case because Open takes them by value, and each case
        // gets a fresh window.
        std::vector<RunLoad> runs;
        for (const std::string& path : paths)
            runs.push_back(LoadRunFile(path));
        CompareWindow& w = Open(std::move(runs));
        ASSERT_EQ(w.CurrentStudy().runs.size(), 3U);
        if (c.align)
            Named<QCheckBox>("Выровнять начала")->click();
        // Empty texts clear both limits, and ApplyLimits must accept the texts before anything is
        // saved.
        Named<QLineEdit>("Нижняя граница")->setText(U(c.low));
        Named<QLineEdit>("Верхняя граница")->setText(U(c.high));
        ASSERT_TRUE(w.ApplyLimits());

        // The report names the moment it was made, which a separate process cannot share;
        // its bytes are held to the library's in the window's and the command line's own tests.
        for (const auto& [output, suffix] :
             {std::pair{CompareOutput::Csv, ".csv"}, std::pair{CompareOutput::Png, ".png"}}) {
            // The window's path has no suffix, because its save adds one; the read below expects
            // that added suffix.
            const std::string fromWindow = (dir / (std::string("window-") + c.name)).string();
            // The fake dialog gives this single answer to the Save call that follows.
            saves.answers = {QString::fromStdString(fromWindow)};
            ASSERT_TRUE(w.Save(output)) << c.name << suffix;
            std::vector<std::string> args{"compare"};
            args.insert(args.end(), paths.begin(), paths.end());
            const std::string fromCli = (dir / (std::string("cli-") + c.name + suffix)).string();
            args.insert(args.end(), {"-o", fromCli});
            args.insert(args.end(), c.args.begin(), c.args.end());
            // The arguments are the file paths, -o with the output and the case's flags, with 60
            // given as the limit for the program's run.
            const Ran ran = RunProgramWithin(60, TERMIX_CLI_PATH, args);
            ASSERT_EQ(ran.exitCode, 0) << c.name << ": " << ran.err;
            const std::vector<unsigned char> window = ReadAll(fromWindow + suffix);
            EXPECT_FALSE(window.empty()) << c.name << suffix;
            EXPECT_EQ(window, ReadAll(fromCli)) << c.name << suffix;
        }
        // Once the window is deleted, the QPointer reads null, so the fixture's destructor deletes
        // nothing on a later pass.
        delete this->window.data();
    }
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// cmake --install into a fresh prefix: exactly the project's own files, each valid for the
// desktop tool that reads it, and programs that work from there.
#include "PackageFiles.h"
#include "app/HelpFile.h"
#include "setup/SetupTables.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A validator from the system, or empty: the tests say so and skip.
std::string Tool(const std::string& name) {
    // The directories are tried in this order and the first executable match wins; an empty result
    // makes the caller skip.
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const fs::path path = fs::path(dir) / name;
        if (access(path.c_str(), X_OK) == 0) {
            return path.string();
        }
    }
    return {};
}

// One cmake --install per suite: every test reads the same prefix, so none may write into it.
class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_prefix = std::make_unique<TempDir>();
        const Ran ran = RunProgram(CMAKE_COMMAND_PATH, {"--install", TERMIX_BUILD_DIR, "--prefix",
                                                        s_prefix->Path().string()});
        ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    }
    static void TearDownTestSuite() { s_prefix.reset(); }

    static fs::path Prefix() { return s_prefix->Path(); }

private:
    // Set in SetUpTestSuite and released in TearDownTestSuite; Prefix() dereferences it, so it is
    // usable only while the suite runs.
    static inline std::unique_ptr<TempDir> s_prefix;
};

TEST_F(Install, ExactlyTheProjectsOwnFiles) {
    std::vector<std::string> found;
    // Only non-directories are collected, as paths relative to the prefix; after sorting they must
    // equal InstalledFiles() exactly, so a stray cache file fails.
    for (const auto& entry : fs::recursive_directory_iterator(Prefix())) {
        if (!entry.is_directory()) {
            found.push_back(fs::relative(entry.path(), Prefix()).string());
        }
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, InstalledFiles());
    // The command-line program must be executable by any user, not only by its owner.
    EXPECT_EQ(fs::status(Prefix() / "bin/termix-cli").permissions() & fs::perms::others_exec,
              fs::perms::others_exec);
}

TEST_F(Install, DesktopFileAndMetainfoPassTheirValidators) {
    const std::string desktopValidate = Tool("desktop-file-validate");
    const std::string appstream = Tool("appstreamcli");
    if (desktopValidate.empty() || appstream.empty()) {
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is missing: scripts/install-deps.sh "
                        "installs desktop-file-utils and appstream";
    }
    const Ran desktop =
        RunProgram(desktopValidate, {(Prefix() / "share/applications/org.example.termix.desktop")});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.out << desktop.err;
    // Exit code 0 is not enough: the validator must print nothing at all.
    EXPECT_EQ(desktop.out + desktop.err, "") << "not even a hint";

    const Ran metainfo =
        RunProgram(appstream, {"validate", "--no-net", "--pedantic",
                               (Prefix() / "share/metainfo/org.example.termix.metainfo.xml")});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out << metainfo.err;
    const auto xml = ReadAll(Prefix() / "share/metainfo/org.example.termix.metainfo.xml");
    EXPECT_NE(std::string(xml.begin(), xml.end())
                  .find("<project_license>GPL-3.0-or-later</project_license>"),
              std::string::npos);
    // The releases are converted to YAML on standard output ("-"); the project's version must
    // appear among them, so the metainfo's release list stays in step with the build.
    const Ran version = RunProgram(appstream, {"metainfo-to-news", "--format", "yaml",
                                               (Prefix() / "share/metainfo/"
                                                           "org.example.termix.metainfo.xml"),
                                               "-"});
    EXPECT_NE(version.out.find(TERMIX_VERSION), std::string::npos) << version.out << version.err;
}

TEST_F(Install, TheMimeTypeBuildsIntoADatabaseElsewhere) {
    const std::string update = Tool("update-mime-database");
    if (update.empty()) {
        GTEST_SKIP() << "update-mime-database is missing (package shared-mime-info)";
    }
    // The database is built from a copy, as a package trigger would build the system's.
    TempDir copy;
    // The MIME database is built in a copy because building it in the shared prefix would leave
    // cache files there and break ExactlyTheProjectsOwnFiles.
    fs::create_directories(copy / "mime/packages");
    fs::copy_file(Prefix() / "share/mime/packages/org.example.termix.xml",
                  copy / "mime/packages/org.example.termix.xml");
    const Ran ran = RunProgram(update, {(copy / "mime").string()});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    // update-mime-database writes one XML file per type and lists each glob in globs2 as
    // weight:type:glob, so the type and its pattern are matched as a substring.
    EXPECT_TRUE(fs::exists(copy / "mime/application/x-tervo-document.xml"));
    const auto globs = ReadAll(copy / "mime/globs2");
    EXPECT_NE(std::string(globs.begin(), globs.end()).find("application/x-tervo-document:*.rec0"),
              std::string::npos);
}

TEST_F(Install, ProgramsRunFromThePrefixAndFindTheirHelp) {
    const Ran cli = RunProgram((Prefix() / "bin/termix-cli").string(), {"--help"});
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_NE(cli.out.find("doctor [--json]"), std::string::npos);
    const Ran gui = RunProgram((Prefix() / "bin/termix").string(), {"--help"});
    EXPECT_EQ(gui.exitCode, 0) << gui.err;
    // The GUI's help text is in Russian and must start with its usage line.
    EXPECT_TRUE(gui.out.starts_with("Использование: termix ")) << gui.out;
    // The installed programs name themselves and the project's version.
    for (const char* program : {"termix", "termix-cli"}) {
        const std::string path = (Prefix() / "bin" / program).string();
        const Ran version = RunProgram(path, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << version.err;
        EXPECT_EQ(version.out, std::string(program) + " " + TERMIX_VERSION + "\n");
        EXPECT_EQ(version.err, "");
        // A text that did not arrive is no success.
        for (const char* option : {"--help", "--version"}) {
            // sh replaces itself with the program ($0 is its path, $@ the option), its output
            // going to /dev/full, where every write fails; the program has to notice the lost text
            // and exit with 1.
            const Ran full =
                RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", path, option});
            EXPECT_EQ(full.exitCode, 1) << program << " " << option << ": " << full.err;
        }
    }
    // Given only the bin folder, FindHelpFile must reach the help page at share/termix/help.htm of
    // the same prefix.
    EXPECT_EQ(FindHelpFile((Prefix() / "bin").string()),
              (Prefix() / "share/termix/help.htm").string());
}

TEST_F(Install, BashCompletesTheCommandsAndTheSetupValues) {
    const std::string bash = Tool("bash");
    // bash is required here rather than optional, so its absence fails the test.
    ASSERT_FALSE(bash.empty());
    // The two helpers of the bash-completion package, reduced to what the script uses.
    const std::string script =
        "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD;"
        " cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; };"
        " _filedir() { COMPREPLY=(FILES); };"
        " source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _termix_cli;"
        " echo \"${COMPREPLY[*]}\"";
    const std::string file = (Prefix() / "share/bash-completion/completions/termix-cli").string();
    const auto complete = [&](std::vector<std::string> words) {
        // bash -c takes "bash" as $0 and the completion file as $1, which the script sources and
        // then shifts away.
        std::vector<std::string> args{"-c", script, "bash", file};
        args.insert(args.end(), words.begin(), words.end());
        const Ran ran = RunProgram(bash, args);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        return ran.out;
    };
    EXPECT_EQ(complete({"termix-cli", "d"}), "download doctor\n");
    EXPECT_EQ(complete({"termix-cli", "doctor", "--"}), "--json\n");
    // An empty last word asks for a completion of a new word after -o, which must be a file name.
    EXPECT_EQ(complete({"termix-cli", "download", "-o", ""}), "FILES\n");
    EXPECT_EQ(complete({"termix-cli", "a"}), "archive\n");
    EXPECT_EQ(complete({"termix-cli", "archive", ""}), "add list show get place log verify\n");
    EXPECT_EQ(complete({"termix-cli", "archive", "add", ""}), "FILES\n");
    EXPECT_EQ(complete({"termix-cli", "archive", "list", "--e"}), "--excursions\n");
    EXPECT_EQ(complete({"termix-cli", "archive", "get", "3", "-"}), "-o --output --archive\n");
    EXPECT_EQ(complete({"termix-cli", "co"}), "configure compare\n");
    EXPECT_EQ(complete({"termix-cli", "compare", "a.rec0", "--al"}), "--align-starts\n");
    EXPECT_EQ(complete({"termix-cli", "compare", "a.rec0", "-o", ""}), "FILES\n");
    // The expected values are built from the setup tables in their order and joined by single
    // spaces, so the completion script must list the same choices in the same order.
    std::string periods;
    for (const auto& c : kPeriodChoices) {
        periods += (periods.empty() ? "" : " ") + std::to_string(c.periodSec);
    }
    EXPECT_EQ(complete({"termix-cli", "configure", "--period", ""}), periods + "\n");
    std::string points;
    for (const auto n : kPointChoices) {
        points += (points.empty() ? "" : " ") + std::to_string(n);
    }
    EXPECT_EQ(complete({"termix-cli", "configure", "--samples", ""}), points + "\n");
}

} // namespace

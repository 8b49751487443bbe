// SPDX-License-Identifier: GPL-3.0-or-later
// cpack -G DEB: the package's control fields, maintainer scripts and files.
#include "PackageFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The program must be directly in /usr/bin and executable for this process, as access() with X_OK
// checks it; other directories are not searched.
bool Have(const char* program) {
    return access((std::string("/usr/bin/") + program).c_str(), X_OK) == 0;
}

std::string Field(const fs::path& deb, const std::string& name) {
    const Ran ran = RunProgram("/usr/bin/dpkg-deb", {"-f", deb.string(), name});
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    // dpkg-deb -f ends its value with a newline, which is dropped here; empty output, as for a
    // field the package lacks, gives "". A failed call still returns, with its failure recorded.
    return ran.out.empty() ? "" : ran.out.substr(0, ran.out.size() - 1);
}

TEST(DebPackage, ControlFieldsScriptsAndFiles) {
    if (!Have("dpkg-deb") || !Have("dpkg-shlibdeps")) {
        GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps is missing: scripts/install-deps.sh installs "
                        "dpkg-dev";
    }
    TempDir out;
    // cpack reads the configuration of the build tree and writes the package into the temporary
    // folder given by -B, so nothing from an earlier run can be found.
    const Ran cpack = RunProgram(CPACK_COMMAND_PATH,
                                 {"-G", "DEB", "--config", TERMIX_BUILD_DIR "/CPackConfig.cmake",
                                  "-B", out.Path().string()});
    ASSERT_EQ(cpack.exitCode, 0) << cpack.out << cpack.err;
    const Ran arch = RunProgram("/usr/bin/dpkg", {"--print-architecture"});
    // Only the first line of dpkg's output is kept, so the name built below has no newline in it;
    // the package name follows the pattern termix_<version>_<architecture>.deb.
    const std::string architecture = arch.out.substr(0, arch.out.find('\n'));
    const fs::path deb =
        out / ("termix_" + std::string(TERMIX_DEB_VERSION) + "_" + architecture + ".deb");
    ASSERT_TRUE(fs::exists(deb)) << cpack.out;

    EXPECT_EQ(Field(deb, "Package"), "termix");
    EXPECT_EQ(Field(deb, "Version"), TERMIX_DEB_VERSION);
    EXPECT_EQ(Field(deb, "Architecture"), architecture);
    EXPECT_FALSE(Field(deb, "Maintainer").empty());
    EXPECT_EQ(Field(deb, "Section"), "science");
    EXPECT_TRUE(Field(deb, "Description").starts_with("USB temperature logger"));
    // dpkg-shlibdeps' libraries and what the program loads by name.
    const std::string depends = Field(deb, "Depends");
    // Entries ending in " (" must carry a version constraint, as the libraries found by
    // dpkg-shlibdeps do; the others only have to appear somewhere in the field.
    for (const char* dependency :
         {"qt6-translations-l10n", "fonts-dejavu-core", "libc6 (", "libqt6widgets6 (",
          "libqt6gui6 (", "libusb-1.0-0 (", "libqt6sql6-sqlite"}) {
        EXPECT_NE(depends.find(dependency), std::string::npos) << dependency << " in " << depends;
    }
    // A team's archive on PostgreSQL needs its driver; a lone workstation does not.
    EXPECT_NE(Field(deb, "Recommends").find("libqt6sql6-psql"), std::string::npos);

    // The udev rules are reloaded on install and removal, only where udev runs; no conffiles,
    // so removing the package leaves nothing behind.
    TempDir control;
    // dpkg-deb -e unpacks only the control area: control file, maintainer scripts and conffiles if
    // there are any.
    ASSERT_EQ(
        RunProgram("/usr/bin/dpkg-deb", {"-e", deb.string(), control.Path().string()}).exitCode, 0);
    EXPECT_FALSE(fs::exists(control / "conffiles"));
    for (const char* script : {"postinst", "postrm"}) {
        const fs::path path = control / script;
        ASSERT_TRUE(fs::exists(path)) << script;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        // sh -n parses the script without running it, so a syntax error fails here rather than
        // during an install.
        const Ran syntax = RunProgram("/bin/sh", {"-n", path.string()});
        EXPECT_EQ(syntax.exitCode, 0) << script << syntax.err;
        const auto bytes = ReadAll(path);
        const std::string text(bytes.begin(), bytes.end());
        // Both scripts must test for the udev control socket before calling udevadm, so installing
        // where udev does not run does not fail.
        EXPECT_NE(text.find("[ -S /run/udev/control ]"), std::string::npos) << script;
        EXPECT_NE(text.find("udevadm control --reload-rules"), std::string::npos) << script;
    }
    const auto postinst = ReadAll(control / "postinst");
    EXPECT_NE(std::string(postinst.begin(), postinst.end())
                  .find("--attr-match=idVendor=10c4 --attr-match=idProduct=ea61"),
              std::string::npos);

    const Ran contents = RunProgram("/usr/bin/dpkg-deb", {"-c", deb.string()});
    ASSERT_EQ(contents.exitCode, 0);
    std::vector<std::string> files;
    std::istringstream lines(contents.out);
    for (std::string line; std::getline(lines, line);) {
        // The path is the last space-separated field of each listing line; entries ending in '/'
        // are directories, whose modes and owners are not checked.
        const std::string path = line.substr(line.rfind(' ') + 1);
        if (path.ends_with('/')) {
            continue;
        }
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
        // Only files under ./usr/bin may be executable (mode 755); every other file must be 644.
        EXPECT_TRUE(line.starts_with(path.starts_with("./usr/bin/") ? "-rwxr-xr-x" : "-rw-r--r--"))
            << line;
        files.push_back(path);
    }
    std::vector<std::string> expected;
    for (const auto& f : InstalledFiles()) {
        // The package installs under /usr, so each prefix-relative name gets "./usr/";
        // InstalledFiles() is already sorted, so only the listing needs sorting.
        expected.push_back("./usr/" + f);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, expected);

    // The licence in Debian's machine-readable form.
    TempDir tree;
    ASSERT_EQ(RunProgram("/usr/bin/dpkg-deb", {"-x", deb.string(), tree.Path().string()}).exitCode,
              0);
    const auto copyright = ReadAll(tree / "usr/share/doc/termix/copyright");
    const std::string copyrightText(copyright.begin(), copyright.end());
    EXPECT_TRUE(copyrightText.starts_with(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_NE(copyrightText.find("\nFiles: *\nCopyright: "), std::string::npos);
    EXPECT_NE(copyrightText.find("\nLicense: GPL-3.0-or-later\n This program is free software"),
              std::string::npos);

    // What Debian's own checker says of the package: nothing worse than information.
    const std::string lintian = "/usr/bin/lintian";
    if (access(lintian.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "lintian is missing: scripts/install-deps.sh installs it";
    }
    // lintian is given at most 180 seconds; pedantic tags are included, and a timeout stops the
    // test before its output is read.
    const Ran checked = RunProgramWithin(180, lintian, {"-EvIL", "+pedantic", deb.string()});
    ASSERT_FALSE(checked.timedOut);
    std::string complaints;
    std::istringstream reported(checked.out);
    for (std::string line; std::getline(reported, line);) {
        // Only error and warning tags count, so information and pedantic lines may remain.
        if (line.starts_with("E: ") || line.starts_with("W: ")) {
            complaints += line + "\n";
        }
    }
    EXPECT_EQ(complaints, "") << checked.out << checked.err;
    // lintian's exit code is checked as well as its output.
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
}

} // namespace

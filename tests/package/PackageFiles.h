// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// Every file Termix installs, relative to the prefix, sorted. Nothing else may appear: no
// caches of the MIME, desktop or icon databases, which belong to the system.
inline std::vector<std::string> InstalledFiles() {
    std::vector<std::string> files{
        "bin/termix",
        "bin/termix-cli",
        "lib/udev/rules.d/70-termix-logger.rules",
        "share/applications/org.example.termix.desktop",
        "share/bash-completion/completions/termix-cli",
        "share/doc/termix/changelog.Debian.gz",
        "share/doc/termix/copyright",
        "share/lintian/overrides/termix",
        "share/man/man1/termix-cli.1.gz",
        "share/man/man1/termix.1.gz",
        "share/metainfo/org.example.termix.metainfo.xml",
        "share/mime/packages/org.example.termix.xml",
        "share/termix/help.htm",
    };
    for (const char* size : {"128", "16", "22", "24", "256", "32", "48", "64"}) {
        files.push_back(std::string("share/icons/hicolor/") + size + "x" + size +
                        "/apps/org.example.termix.png");
    }
    std::sort(files.begin(), files.end());
    return files;
}

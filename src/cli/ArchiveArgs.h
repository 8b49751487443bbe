// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// termix-cli archive ACTION ...: what each action was asked.
struct ArchiveAddCommand {
    std::vector<std::string> files;
};
struct ArchiveListCommand {
    RunFilter filter;
    bool json = false;
};
struct ArchiveShowCommand {
    std::int64_t runId = 0;
    bool json = false;
};
struct ArchiveGetCommand {
    std::int64_t runId = 0;
    std::string output; // written under exactly this name
};
struct ArchivePlaceCommand {
    std::int64_t runId = 0;
    std::string place; // may be empty: the place is cleared
};
struct ArchiveLogCommand {
    std::optional<std::int64_t> runId;
    bool json = false;
};
struct ArchiveVerifyCommand {};
// The owner's steps on a PostgreSQL server: make the archive and its groups, or migrate it.
struct ArchiveSetupCommand {
    ArchiveSetupKind kind = ArchiveSetupKind::SetUp;
};

using ArchiveAction =
    std::variant<ArchiveAddCommand, ArchiveListCommand, ArchiveShowCommand, ArchiveGetCommand,
                 ArchivePlaceCommand, ArchiveLogCommand, ArchiveVerifyCommand, ArchiveSetupCommand>;

struct ArchiveCommand {
    ArchiveAction action;
    std::optional<std::string> location; // --archive: a path or a postgresql:// URI, checked
};

// The arguments after "archive": the command, or the text naming what was refused.
std::variant<ArchiveCommand, std::string> ParseArchiveArgs(const std::vector<std::string>& args);

// The archive's part of --help.
std::string ArchiveUsageText();

// Why a value of --archive names no archive, the password never shown; empty when it names one.
std::string ArchiveOptionRefusal(const std::string& value);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliArgs.h"

#include <gtest/gtest.h>

namespace {

// Parses and returns the archive command; a parse failure is recorded without stopping the test,
// with the parser's message, and a default command is returned so the remaining checks still run.
// std::get throws if a different command comes back.
ArchiveCommand ParseArchive(const std::vector<std::string>& args) {
    const ParsedArgs p = ParseCliArgs(args);
    EXPECT_TRUE(p.command) << p.error;
    return p.command ? std::get<ArchiveCommand>(*p.command) : ArchiveCommand{};
}

} // namespace

TEST(ArchiveArgs, RefusalsNameTheArgument) {
    // Each case pairs a command line with a fragment its error must contain: the offending
    // argument in «», the usage line that was needed, or the reason. They cover missing actions,
    // unknown flags, empty names, impossible or short dates, --from after --to, zero or
    // non-numeric ids, extra arguments, missing option values and unusable archive locations.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"archive"}, "нужно действие"},
        {{"archive", "--archive", "a.sqlite"}, "нужно действие"},
        {{"archive", "remove", "1"}, "«remove»"},
        {{"archive", "add"}, "archive add FILE"},
        {{"archive", "add", "a.rec0", "--force"}, "«--force»"},
        {{"archive", "add", ""}, "пустое имя"},
        {{"archive", "list", "--from", "2024-02-30"}, "«2024-02-30» для --from"},
        {{"archive", "list", "--to", "24-01-01"}, "«24-01-01» для --to"},
        {{"archive", "list", "--from", "2024-03-01", "--to", "2024-02-01"}, "позже --to"},
        {{"archive", "list", "--logger"}, "--logger нужно значение"},
        {{"archive", "list", "--json=1"}, "--json не принимает"},
        {{"archive", "list", "extra"}, "«extra»"},
        {{"archive", "show"}, "archive show ID"},
        {{"archive", "show", "0"}, "«0»"},
        {{"archive", "show", "12x"}, "«12x»"},
        {{"archive", "show", "1", "2"}, "лишний аргумент «2»"},
        {{"archive", "get", "3"}, "-o FILE"},
        {{"archive", "get", "-o", "x.rec0"}, "номер записи"},
        {{"archive", "get", "3", "-o", ""}, "пустое имя"},
        {{"archive", "place", "3"}, "archive place ID TEXT"},
        {{"archive", "place", "3", "a", "b"}, "лишний аргумент «b»"},
        {{"archive", "place", "3", "--json"}, "«--json»"},
        {{"archive", "log", "--run", "-1"}, "«-1»"},
        {{"archive", "verify", "now"}, "«now»"},
        {{"archive", "setup", "now"}, "«now»"},
        {{"archive", "upgrade", "--force"}, "«--force»"},
        {{"archive", "list", "--archive", ""}, "место архива"},
        {{"archive", "list", "--archive", "postgresql://"}, "«postgresql://»"},
        {{"archive", "list", "--archive"}, "--archive нужно значение"},
    };
    for (const auto& [args, named] : cases) {
        const ParsedArgs p = ParseCliArgs(args);
        // The last argument labels the failing case in the output.
        EXPECT_FALSE(p.command) << args.back();
        // A substring match: the message may carry more text around the fragment.
        EXPECT_NE(p.error.find(named), std::string::npos) << p.error;
    }
}

TEST(ArchiveArgs, EveryActionWithItsOptions) {
    // add takes any number of files and keeps their order; with no --archive the location stays
    // unset and is chosen later from the environment or the settings.
    const auto add = ParseArchive({"archive", "add", "a.rec0", "b.rec0"});
    EXPECT_EQ(std::get<ArchiveAddCommand>(add.action).files,
              (std::vector<std::string>{"a.rec0", "b.rec0"}));
    EXPECT_FALSE(add.location);

    // Options work both as "--opt value" and "--opt=value", in any order, with --archive among
    // them; 2024-02-29 is accepted where 2024-02-30 is refused above, so dates are checked against
    // the calendar.
    const auto list = ParseArchive({"archive", "list", "--logger", "Камера", "--place=полка",
                                    "--from", "2024-02-29", "--to=2024-03-31", "--excursions",
                                    "--json", "--archive", "/srv/a.sqlite"});
    const auto& l = std::get<ArchiveListCommand>(list.action);
    EXPECT_EQ(l.filter.loggerContains, "Камера");
    EXPECT_EQ(l.filter.placeContains, "полка");
    EXPECT_EQ(l.filter.from, "2024-02-29");
    EXPECT_EQ(l.filter.to, "2024-03-31");
    EXPECT_TRUE(l.filter.withExcursionsOnly);
    EXPECT_TRUE(l.json);
    EXPECT_EQ(list.location, "/srv/a.sqlite");
    const auto bare = std::get<ArchiveListCommand>(ParseArchive({"archive", "list"}).action);
    // Without options every filter field stays unset and json is off.
    EXPECT_FALSE(bare.filter.loggerContains || bare.filter.placeContains || bare.filter.from ||
                 bare.filter.to || bare.filter.withExcursionsOnly || bare.json);

    // --json is accepted before the ID as well as after it.
    const auto show = ParseArchive({"archive", "show", "--json", "42"});
    EXPECT_EQ(std::get<ArchiveShowCommand>(show.action).runId, 42);
    EXPECT_TRUE(std::get<ArchiveShowCommand>(show.action).json);

    const auto get =
        std::get<ArchiveGetCommand>(ParseArchive({"archive", "get", "7", "-o", "r"}).action);
    EXPECT_EQ(get.runId, 7);
    EXPECT_EQ(get.output, "r");

    // A place is free text, a leading minus included; an empty one clears it.
    const auto place = std::get<ArchivePlaceCommand>(
        ParseArchive({"archive", "place", "5", "-20 °C, ларь"}).action);
    EXPECT_EQ(place.runId, 5);
    // The leading minus is taken as part of the text, not as an option.
    EXPECT_EQ(place.place, "-20 °C, ларь");
    EXPECT_EQ(
        std::get<ArchivePlaceCommand>(ParseArchive({"archive", "place", "5", ""}).action).place,
        "");

    const auto log =
        std::get<ArchiveLogCommand>(ParseArchive({"archive", "log", "--run=9"}).action);
    EXPECT_EQ(log.runId, 9);
    EXPECT_FALSE(log.json);

    // --archive also before the action, as a URI with a socket folder for its host.
    const auto verify =
        ParseArchive({"archive", "--archive", "postgresql://termix@%2Frun%2Fpg/archive", "verify"});
    EXPECT_TRUE(std::holds_alternative<ArchiveVerifyCommand>(verify.action));
    EXPECT_EQ(verify.location, "postgresql://termix@%2Frun%2Fpg/archive");

    // setup and upgrade parse to the same command type and differ only by kind.
    for (const auto& [action, kind] : {std::pair{"setup", ArchiveSetupKind::SetUp},
                                       std::pair{"upgrade", ArchiveSetupKind::Upgrade}}) {
        const auto setup = ParseArchive({"archive", action, "--archive", "postgresql://o@h/db"});
        EXPECT_EQ(std::get<ArchiveSetupCommand>(setup.action).kind, kind) << action;
        EXPECT_EQ(setup.location, "postgresql://o@h/db");
    }
}

TEST(ArchiveArgs, HelpListsTheActions) {
    // Substring checks only: each action's usage line and the TERMIX_ARCHIVE environment variable
    // appear somewhere in the help text.
    const std::string usage = UsageText();
    for (const char* line :
         {"  archive add FILE...", "  archive list [--logger TEXT]", "  archive show ID [--json]",
          "  archive get ID -o FILE", "  archive place ID TEXT",
          "  archive log [--run ID] [--json]", "  archive verify", "  archive setup --archive",
          "  archive upgrade --archive", "TERMIX_ARCHIVE"}) {
        EXPECT_NE(usage.find(line), std::string::npos) << line;
    }
}

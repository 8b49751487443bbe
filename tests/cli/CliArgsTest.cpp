// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliArgs.h"

#include <gtest/gtest.h>

namespace {

ParsedArgs Parse(std::vector<std::string> args) {
    return ParseCliArgs(args);
}

} // namespace

// Every case must fail to parse and leave no command. Its error must also contain the second
// element of its pair, which is the offending argument in quotes or the option it concerns.
TEST(CliArgs, RefusalsNameTheArgument) {
    // The accepted values elsewhere bound these refusals. For example, 1000 is taken for --samples
    // but 77 is not; -5 is taken for --low but 4- is not; 100 is taken for --high but 12345 and
    // 1.5 are not; 20 is taken for --flash but 15 is not.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "не указана команда"},
        {{"fetch"}, "«fetch»"},
        {{"download"}, "-o FILE"},
        {{"download", "-o"}, "-o нужно значение"},
        {{"download", "-x", "a"}, "«-x»"},
        {{"configure", "--period", "60"}, "--name"},
        {{"configure", "--name", "A", "--period", "61"}, "«61» для --period"},
        {{"configure", "--name", "A", "--period", "60s"}, "«60s» для --period"},
        {{"configure", "--name", "A", "--samples", "77"}, "«77» для --samples"},
        {{"configure", "--name", "A", "--start", "later"}, "«later» для --start"},
        {{"configure", "--name", "A", "--unit", "K"}, "«K» для --unit"},
        {{"configure", "--name", "A", "--low", "4-"}, "«4-» для --low"},
        {{"configure", "--name", "A", "--high", "12345"}, "«12345» для --high"},
        {{"configure", "--name", "A", "--high", "1.5"}, "«1.5» для --high"},
        {{"configure", "--name", "A", "--flash", "15"}, "«15» для --flash"},
        {{"configure", "--name", "A", "--led=1"}, "--led"},
        {{"configure", "--name", "A", "--colour", "red"}, "«--colour»"},
        {{"configure", "--name"}, "--name нужно значение"},
        {{"info"}, "info FILE"},
        {{"info", "a.rec0", "b.rec0"}, "«b.rec0»"},
        {{"info", "a.rec0", "--xml"}, "«--xml»"},
    };
    for (const auto& [args, named] : cases) {
        const ParsedArgs p = ParseCliArgs(args);
        EXPECT_FALSE(p.command);
        // The whole error is printed on a mismatch, so the failing case can be read from the log.
        EXPECT_NE(p.error.find(named), std::string::npos) << p.error;
    }
}

TEST(CliArgs, ConfigureTakesEveryOptionInBothSpellings) {
    // Mixes the "--option value" and "--option=value" spellings (--period=3600, --unit=F) and
    // keeps a name with a space and Cyrillic letters intact.
    const ParsedArgs p =
        Parse({"configure", "--name", "Склад 1", "--period=3600", "--samples", "1000", "--start",
               "now", "--unit=F", "--low", "-5", "--high", "100", "--led", "--flash", "20"});
    ASSERT_TRUE(p.command) << p.error;
    const auto& c = std::get<ConfigureCommand>(*p.command);
    EXPECT_EQ(c.name, "Склад 1");
    // The parser turns typed values into the indices the command carries. Period 3600 gives
    // sampleRate 8, 1000 samples give samplePoint 3, start "now" gives 1, unit F gives 1 and flash
    // 20 gives 1. The two limits stay as the typed text.
    EXPECT_EQ(c.sampleRate, 8);
    EXPECT_EQ(c.samplePoint, 3);
    EXPECT_EQ(c.startMode, 1);
    EXPECT_EQ(c.tempUnit, 1);
    EXPECT_EQ(c.tempLow, "-5");
    EXPECT_EQ(c.tempHigh, "100");
    EXPECT_EQ(c.ledAlarm, true);
    EXPECT_EQ(c.flashCycle, 1);

    // Only --name is required, and the parser itself accepts an empty one. None of the optional
    // fields is set, which is what lets RunConfigure take their values from remembered settings.
    const ParsedArgs bareArgs = Parse({"configure", "--name", ""});
    const auto& bare = std::get<ConfigureCommand>(*bareArgs.command);
    EXPECT_EQ(bare.name, "");
    EXPECT_FALSE(bare.sampleRate || bare.samplePoint || bare.startMode || bare.tempUnit ||
                 bare.tempLow || bare.tempHigh || bare.ledAlarm || bare.flashCycle);
    // --no-led sets ledAlarm to false, which is different from leaving it unset.
    const ParsedArgs noLed = Parse({"configure", "--name", "A", "--no-led"});
    EXPECT_EQ(std::get<ConfigureCommand>(*noLed.command).ledAlarm, false);
    EXPECT_FALSE(bare.erase);
    EXPECT_TRUE(
        std::get<ConfigureCommand>(*Parse({"configure", "--name", "A", "--erase"}).command).erase);
    // --erase is a bare flag, so giving it a value is a parse error.
    EXPECT_FALSE(Parse({"configure", "--name", "A", "--erase=yes"}).command);
    EXPECT_NE(UsageText().find("[--erase]"), std::string::npos);
}

TEST(CliArgs, DownloadInfoAndHelp) {
    EXPECT_EQ(std::get<DownloadCommand>(*Parse({"download", "-o", "run"}).command).output, "run");
    EXPECT_EQ(std::get<DownloadCommand>(*Parse({"download", "--output=r.rec0"}).command).output,
              "r.rec0");
    const InfoCommand info = std::get<InfoCommand>(*Parse({"info", "--json", "a.rec0"}).command);
    EXPECT_EQ(info.path, "a.rec0");
    EXPECT_TRUE(info.json);
    // --help is accepted alone and also after a command.
    EXPECT_TRUE(std::holds_alternative<HelpCommand>(*Parse({"--help"}).command));
    EXPECT_TRUE(std::holds_alternative<HelpCommand>(*Parse({"configure", "--help"}).command));
    EXPECT_NE(UsageText().find("configure --name TEXT"), std::string::npos);
    // --version is accepted only as the sole argument. Anything after it fails with this exact
    // message, and info does not know the option at all.
    EXPECT_TRUE(std::holds_alternative<VersionCommand>(*Parse({"--version"}).command));
    EXPECT_EQ(Parse({"--version", "info"}).error, "после --version аргументы не нужны");
    EXPECT_FALSE(Parse({"info", "--version"}).command);
    EXPECT_NE(UsageText().find("  --version\n"), std::string::npos);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "recording/RecordingFile.h"

namespace {

// Each test gets a fresh temp folder holding a simulated logger image with five samples, a clock
// fixed at 01-02-2020 12:00:00, and a settings file path inside the same folder. Runs therefore
// share only what they write there.
class CliInfo : public ::testing::Test {
protected:
    void SetUp() override {
        // Samples are stored in tenths of a degree, so 25, -3, 81, 79 and 40 read back as 2.5,
        // -0.3, 8.1, 7.9 and 4.0. That gives the expected minimum -0.3 and maximum 8.1. The start
        // shown is the stamp plus the 45 s delay: 23:59:30 + 45 s = 00:00:15 on 01-01-2020. The
        // quotes in the name exercise escaping in both outputs.
        const LoggerConfig block = ConfigBuilder()
                                       .Count(5)
                                       .Period(60)
                                       .Stamp({2019, 12, 31, 23, 59, 30})
                                       .Delay(45)
                                       .Alarms(2, 8)
                                       .Name("Склад \"Север\"");
        // WriteLoggerImage signals success with an empty string. ASSERT ends the test before any
        // run can read an image that was not written.
        ASSERT_EQ(WriteLoggerImage(m_image, EncodeConfig(block), SampleBytes({25, -3, 81, 79, 40})),
                  "");
    }

    // The whole program, with the logger image standing in for the device.
    int Run(std::vector<std::string> args) {
        // Both streams are emptied first, so each expectation sees only the output of this one
        // run.
        m_out.str("");
        m_err.str("");
        // The factory builds a new SimulatedLogger over the same image file on every call. What
        // one command writes to the device is therefore what the next run reads.
        CliEnvironment env{{m_out, m_err, false},
                           [this] { return std::make_unique<SimulatedLogger>(m_image); },
                           m_clock,
                           m_pause,
                           m_dir / "loggerconfig.ini"};
        return RunCli(args, env);
    }

    // Absolute paths inside the temp folder let messages that echo a path be compared exactly.
    std::string Path(const std::string& name) { return (m_dir / name).string(); }

    TempDir m_dir;
    std::filesystem::path m_image = m_dir / "logger.img";
    // Configure stamps this time into the logger, as the last test checks.
    FixedClock m_clock{{2020, 2, 1, 12, 0, 0}};
    NoPause m_pause;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

} // namespace

TEST_F(CliInfo, DescribesAFileItDownloaded) {
    // Download is given "run" and writes "run.rec0", which info then reads back.
    ASSERT_EQ(Run({"download", "-o", Path("run")}), kExitOk) << m_err.str();
    ASSERT_EQ(Run({"info", Path("run.rec0")}), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), "Имя логгера: Склад \"Север\"\n"
                           "Начало записи: 01-01-2020 00:00:15\n"
                           "Период регистрации: 60 с\n"
                           "Количество значений: 5\n"
                           "Единицы измерения: °C\n"
                           "Нижняя аварийная граница: 2 °C\n"
                           "Верхняя аварийная граница: 8 °C\n"
                           "Минимум: -0.3 °C\n"
                           "Максимум: 8.1 °C\n"
                           "Верх оси: 40.0 °C\n"
                           "Низ оси: -10.0 °C\n");
    EXPECT_EQ(m_err.str(), "");

    // The option is accepted after the path as well as before it.
    ASSERT_EQ(Run({"info", Path("run.rec0"), "--json"}), kExitOk) << m_err.str();
    // JSON keeps the name's quotes escaped, writes the start as yyyy-mm-ddThh:mm:ss and the unit
    // as a bare letter.
    EXPECT_EQ(m_out.str(), "{\"name\":\"Склад \\\"Север\\\"\",\"start\":\"2020-01-01T00:00:15\","
                           "\"periodSec\":60,\"count\":5,\"unit\":\"C\",\"lowAlarm\":2,"
                           "\"highAlarm\":8,\"min\":-0.3,\"max\":8.1,\"axisTop\":40.0,"
                           "\"axisBottom\":-10.0}\n");
}

TEST_F(CliInfo, FahrenheitRecording) {
    // Unit(1) selects Fahrenheit, printed as "F". The samples 770, 1041 and 319 are tenths, giving
    // max 104.1 and min 31.9.
    const LoggerConfig block = ConfigBuilder()
                                   .Count(3)
                                   .Period(10)
                                   .Unit(1)
                                   .Alarms(35, 46.5F)
                                   .Stamp({2015, 3, 5, 10, 0, 0})
                                   .Name("F");
    // A recording file is the bytes "TVX", then the config block, then the samples. The bad-file
    // test shows that a different lead is refused.
    WriteAll(m_dir / "f.rec0",
             Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({770, 1041, 319})}));
    ASSERT_EQ(Run({"info", "--json", Path("f.rec0")}), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), "{\"name\":\"F\",\"start\":\"2015-03-05T10:00:00\",\"periodSec\":10,"
                           "\"count\":3,\"unit\":\"F\",\"lowAlarm\":35,\"highAlarm\":46.5,"
                           "\"min\":31.9,\"max\":104.1,\"axisTop\":122.0,\"axisBottom\":14.0}\n");
}

// Opened as the program opens it, but nothing computes with a date that does not exist.
TEST_F(CliInfo, ImpossibleStampAndZeroPeriodAreWarnedAbout) {
    // The 31st of April does not exist, and a zero period gives every value the same time.
    const LoggerConfig block =
        ConfigBuilder().Count(2).Period(0).Stamp({2015, 4, 31, 10, 0, 0}).Name("X");
    WriteAll(m_dir / "odd.rec0", Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({1, 2})}));
    const std::string warnings =
        "Внимание: время начала записи в файле не является датой (31-04-2015 10:00:00); время "
        "значений не вычисляется.\n"
        "Внимание: период регистрации в файле равен 0 с; у всех значений одно время.\n";
    // The warnings go to stderr while the run still succeeds. "start" becomes null and the stored
    // fields are kept under "rawStart".
    ASSERT_EQ(Run({"info", "--json", Path("odd.rec0")}), kExitOk);
    EXPECT_EQ(m_err.str(), warnings);
    EXPECT_EQ(m_out.str(), "{\"name\":\"X\",\"start\":null,\"rawStart\":{\"year\":2015,"
                           "\"month\":4,\"day\":31,\"hour\":10,\"minute\":0,\"second\":0},"
                           "\"periodSec\":0,\"count\":2,\"unit\":\"C\",\"lowAlarm\":0,"
                           "\"highAlarm\":0,\"min\":0.1,\"max\":0.2,\"axisTop\":40.0,"
                           "\"axisBottom\":0.0}\n");
    // In text form the stored stamp is printed as it is, with a marker, instead of a computed
    // date.
    ASSERT_EQ(Run({"info", Path("odd.rec0")}), kExitOk);
    EXPECT_NE(m_out.str().find("Начало записи: 31-04-2015 10:00:00 (некорректная дата)\n"),
              std::string::npos);
}

// A name from a file reaches the terminal with its control characters escaped; JSON keeps
// its own escapes.
TEST_F(CliInfo, ControlCharactersInNamesAreEscapedOnTheTerminal) {
    LoggerConfig block = ConfigBuilder().Count(2).Period(60).Stamp({2015, 3, 5, 10, 0, 0});
    // std::end(raw) includes the closing NUL, so the copied name ends right after "c".
    const char raw[] = "\x1b[2Jab\tc";
    std::copy(std::begin(raw), std::end(raw), block.loggerName.begin());
    WriteAll(m_dir / "esc.rec0", Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({1, 2})}));
    ASSERT_EQ(Run({"info", Path("esc.rec0")}), kExitOk);
    // On the terminal each control byte becomes a \xNN escape: ESC as \x1b and the tab as \x09.
    EXPECT_EQ(m_out.str().substr(0, m_out.str().find('\n')), "Имя логгера: \\x1b[2Jab\\x09c");
    ASSERT_EQ(Run({"info", "--json", Path("esc.rec0")}), kExitOk);
    EXPECT_EQ(m_out.str().substr(0, 28), "{\"name\":\"\\u001b[2Jab\\u0009c\"");
}

TEST_F(CliInfo, BadFilesAreRefusedWithTheirMessages) {
    LoggerConfig block = ConfigBuilder().Count(4);
    // "whole" is built while the count is still 4. The count changes below only affect the files
    // written after them.
    const auto whole = Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({1, 2, 3, 4})});
    WriteAll(m_dir / "upper.REC0", whole);
    WriteAll(m_dir / "magic.rec0",
             Concat({Bytes("TVY"), BlockBytes(block), SampleBytes({1, 2, 3, 4})}));
    // This file is one byte short of a complete one.
    WriteAll(m_dir / "short.rec0", std::vector<unsigned char>(whole.begin(), whole.end() - 1));
    // An empty file gets the same message as a file with one value.
    WriteAll(m_dir / "empty.rec0", "");
    block.recordedCount = 1;
    WriteAll(m_dir / "one.rec0", Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({1})}));
    // 0xFFFFFFFF is 4294967295, which the message prints against the limit 32767. Only one sample
    // follows it.
    block.recordedCount = 0xFFFFFFFF;
    WriteAll(m_dir / "huge.rec0", Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({1})}));

    const std::string noRecording = " не содержит записи: в нем меньше двух значений.\n";
    const std::pair<std::string, std::string> cases[] = {
        {"none.rec0", " " + Path("none.rec0") + " файл не найден.\n"},
        {"upper.REC0", "Доступ к " + Path("upper.REC0") + " запрещен.\n"},
        {"magic.rec0", std::string(kWrongMagicText) + "\n"},
        {"short.rec0", UnexpectedFormatText(Path("short.rec0")) + "\n"},
        {"huge.rec0", "Файл " + Path("huge.rec0") +
                          " поврежден: в нем указано 4294967295 значений, а логгер хранит не "
                          "больше 32767.\n"},
        {"empty.rec0", "Файл " + Path("empty.rec0") + noRecording},
        {"one.rec0", "Файл " + Path("one.rec0") + noRecording},
    };
    // Every refusal must give the failed exit code, the exact message on stderr and nothing on
    // stdout, even with --json.
    for (const auto& [name, err] : cases) {
        EXPECT_EQ(Run({"info", Path(name), "--json"}), kExitFailed) << name;
        EXPECT_EQ(m_err.str(), err) << name;
        EXPECT_EQ(m_out.str(), "") << name;
    }
}

TEST_F(CliInfo, ProgramLevelExitCodes) {
    EXPECT_EQ(Run({"--help"}), kExitOk);
    EXPECT_NE(m_out.str().find("download -o FILE"), std::string::npos);
    EXPECT_EQ(Run({"configure", "--name", "A", "--period", "7"}), kExitBadArguments);
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the program name and the rejected value.
    EXPECT_EQ(m_err.str().rfind("termix-cli: неверное значение «7» для --period", 0), 0U)
        << m_err.str();
    // Running with no arguments at all is an argument error.
    EXPECT_EQ(Run({}), kExitBadArguments);

    // No USB library at all reads as no logger.
    CliEnvironment env{
        {m_out, m_err, false}, [] { return nullptr; }, m_clock, m_pause, m_dir / "x.ini"};
    // Run is not used here, so stderr is cleared by hand.
    m_err.str("");
    EXPECT_EQ(RunCli({"download", "-o", Path("r")}, env), kExitFailed);
    EXPECT_EQ(m_err.str(), std::string(kDownloadNoConnectionText) + "\n");
}

TEST_F(CliInfo, ConfigureThroughTheProgramRemembersForTheNextRun) {
    // The logger holds five values: the setup erases them only when told to.
    EXPECT_EQ(Run({"configure", "--name", "Склад"}), kExitFailed);
    // The refusal states how many stored values would be lost.
    EXPECT_NE(m_err.str().find("5 значений"), std::string::npos) << m_err.str();
    // --erase allows the stored values to be dropped. The period, unit and limits given here must
    // survive into the next configure.
    ASSERT_EQ(Run({"configure", "--name", "Склад", "--period", "300", "--unit", "F", "--low", "35",
                   "--high", "46", "--erase"}),
              kExitOk)
        << m_err.str();
    // The next configure starts from what was remembered.
    ASSERT_EQ(Run({"configure", "--name", "Склад 2"}), kExitOk) << m_err.str();
    // After the erase and two configures, the image holds only the config block and no samples.
    const auto image = ReadAll(m_image);
    ASSERT_EQ(image.size(), kConfigSize);
    const LoggerConfig block =
        DecodeConfig(std::span<const std::uint8_t, kConfigSize>(image.data(), kConfigSize));
    EXPECT_EQ(block.periodSec, 300U);
    EXPECT_EQ(block.tempUnit, 1);
    EXPECT_EQ(block.tempLowAlarm, 35.0F);
    EXPECT_EQ(block.tempHighAlarm, 46.0F);
    EXPECT_EQ(LoggerName(block), "Склад 2");
    // The clock stamp is the fixed clock's time, not the stamp written in SetUp.
    EXPECT_EQ(ClockStamp(block), (CivilDateTime{2020, 2, 1, 12, 0, 0}));

    // The freshly configured logger has nothing to download yet.
    EXPECT_EQ(Run({"download", "-o", Path("empty")}), kExitFailed);
    // A failed download leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "empty.rec0"));
}

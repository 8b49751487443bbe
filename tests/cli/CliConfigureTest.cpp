// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "link/LoggerLink.h"
#include "platform/IniFile.h"
#include "setup/HeldValues.h"
#include "setup/SetupRules.h"
#include "support/Privileges.h"

#include <sys/stat.h>

namespace {

// The fixed moment every setup is stamped with; ClockStamp of the written block must equal it.
const CivilDateTime kNow{2014, 12, 9, 20, 15, 3};

class CliConfigure : public ::testing::Test {
protected:
    // The old block claims 2 values and four data bytes follow, so the logger holds a run until a
    // setup replaces it. m_oldImage keeps these bytes so refusals can be shown to leave the image
    // alone.
    void SetUp() override {
        // A logger holding a finished run; a configuration replaces it.
        const LoggerConfig old = ConfigBuilder().Count(2);
        ASSERT_EQ(WriteLoggerImage(m_image, EncodeConfig(old), {1, 0, 2, 0}), "");
        m_oldImage = ReadAll(m_image);
    }

    // Runs RunConfigure against the fixture's simulated logger, pause, clock and settings path.
    int Configure(const ConfigureCommand& cmd) {
        CliStreams io{m_streams.out, m_streams.err, false};
        return RunConfigure(cmd, m_logger, m_pause, m_clock, m_ini, io);
    }

    // The fixture's logger holds a run; these cases are about what replaces it.
    static ConfigureCommand Named(const std::string& name) {
        ConfigureCommand c;
        c.name = name;
        // erase is set because the fixture's logger holds two values, which would otherwise block
        // the setup.
        c.erase = true;
        return c;
    }

    TempDir m_dir;
    std::filesystem::path m_image = m_dir / "logger.img";
    // The config folder does not exist at first; the defaults test shows that RunConfigure creates
    // it when saving.
    std::filesystem::path m_ini = m_dir / "config" / "loggerconfig.ini";
    std::vector<unsigned char> m_oldImage;
    // The simulated logger reads and writes m_image.
    SimulatedLogger m_logger{m_image};
    NoPause m_pause;
    FixedClock m_clock{kNow};
    CapturedStreams m_streams;
};

} // namespace

TEST_F(CliConfigure, DefaultsGiveTheKnownBlockAndAreRemembered) {
    ASSERT_EQ(Configure(Named("Имя логгера")), kExitOk) << m_streams.err.str();
    // The setup's defaults completed at kNow: the worked example of the block.
    const std::vector<unsigned char> expected{
        0xCE, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A,
        0x00, 0x00, 0x00, 0xDE, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x20, 0x42, 0x0C, 0x09, 0x14, 0x0F, 0x03, 0x00, 0x4A, 0xC8, 0xEC, 0xFF, 0x20,
        0xEB, 0xEE, 0xE3, 0xE3, 0xE5, 0xF0, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x0C, 0x42, 0x00, 0x00, 0x96, 0x42, 0xCE, 0x00, 0x00, 0x00};
    // The image ends as exactly the new block: the old run's values are gone.
    EXPECT_EQ(ReadAll(m_image), expected); // the new block and no data
    const auto writes = m_logger.Writes();
    // With erase set, the logger gets two writes, a command and then the block. Compared with the
    // erase-free case below, it is not asked first what it holds.
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(writes[0], (std::vector<std::uint8_t>{0x01, 0x40, 0x00}));
    EXPECT_EQ(writes[1], std::vector<std::uint8_t>(expected.begin(), expected.end()));
    // The default start mode prints kStartByButtonText.
    EXPECT_EQ(m_streams.out.str(), std::string(kStartByButtonText) + "\n");
    EXPECT_EQ(m_streams.err.str(), "");
    // Every setting is saved in the [LOGGER CONFIG] section with CRLF line ends, including the
    // defaults.
    EXPECT_EQ(FileText(m_ini), "[LOGGER CONFIG]\r\n"
                               "LOGGER NAME=\xC8\xEC\xFF \xEB\xEE\xE3\xE3\xE5\xF0\xE0\r\n"
                               "RHHIGHALARM=75\r\nRHLOWALARM=35\r\nTEMPLOWALARM=0\r\n"
                               "TEMPHIGHALARM=40\r\nLEDALARMBOOL=0\r\nFLASHCYCLE=0\r\n"
                               "STARTMODE=0\r\nTEMPUNIT=0\r\nSAMPLEPOINT=0\r\nSAMPLERATE=2\r\n");
    // The logger is closed after a successful setup.
    EXPECT_FALSE(m_logger.IsOpen());
}

TEST_F(CliConfigure, EveryOptionReachesBlockAndSettings) {
    std::filesystem::create_directories(m_ini.parent_path());
    // Another section with a key of the same name. It must stay as it is and must not be read as a
    // limit.
    WriteAll(m_ini, "[VIEW CONFIG]\r\nTEMPLOWALARM=1\r\n");
    ConfigureCommand c = Named("Имя логгера");
    c.sampleRate = 8;
    c.samplePoint = 3;
    c.tempUnit = 1;
    c.tempLow = "32";
    c.tempHigh = "100";
    c.ledAlarm = true;
    c.flashCycle = 1;
    c.startMode = 1;
    ASSERT_EQ(Configure(c), kExitOk) << m_streams.err.str();

    const auto image = ReadAll(m_image);
    ASSERT_EQ(image.size(), kConfigSize);
    const LoggerConfig block =
        DecodeConfig(std::span<const std::uint8_t, kConfigSize>(image.data(), kConfigSize));
    // Indices become block values: sampleRate 8 gives 3600 s, samplePoint 3 gives 1000 points and
    // startMode 1 gives 2. The unit and the limits pass through as they are.
    EXPECT_EQ(block.periodSec, 3600U);
    EXPECT_EQ(block.samplePoints, 1000U);
    EXPECT_EQ(block.tempUnit, 1);
    EXPECT_EQ(block.tempLowAlarm, 32.0F);
    EXPECT_EQ(block.tempHighAlarm, 100.0F);
    EXPECT_EQ(block.ledConfig, 0xD4);
    EXPECT_EQ(block.startMode, 2);
    EXPECT_EQ(ClockStamp(block), kNow);
    // Start mode 1 prints kStartedText instead of the button text.
    EXPECT_EQ(m_streams.out.str(), std::string(kStartedText) + "\n");
    // The old section stays, and the new one is appended after it.
    EXPECT_EQ(FileText(m_ini), "[VIEW CONFIG]\r\nTEMPLOWALARM=1\r\n[LOGGER CONFIG]\r\n"
                               "LOGGER NAME=\xC8\xEC\xFF \xEB\xEE\xE3\xE3\xE5\xF0\xE0\r\n"
                               "RHHIGHALARM=75\r\nRHLOWALARM=35\r\nTEMPLOWALARM=32\r\n"
                               "TEMPHIGHALARM=100\r\nLEDALARMBOOL=1\r\nFLASHCYCLE=1\r\n"
                               "STARTMODE=1\r\nTEMPUNIT=1\r\nSAMPLEPOINT=3\r\nSAMPLERATE=8\r\n");
}

TEST_F(CliConfigure, RememberedValuesAreTheDefaults) {
    std::filesystem::create_directories(m_ini.parent_path());
    WriteAll(m_ini, "[LOGGER CONFIG]\r\nRHHIGHALARM=80\r\nRHLOWALARM=20\r\nTEMPLOWALARM=-30\r\n"
                    "TEMPHIGHALARM=150\r\nTEMPUNIT=1\r\nSAMPLERATE=4\r\nSAMPLEPOINT=99\r\n"
                    "LEDALARMBOOL=1\r\nFLASHCYCLE=2\r\nSTARTMODE=1\r\n");
    // Every value the command leaves unset comes from the file, including the humidity limits,
    // which no option sets. The name comes from the command.
    ASSERT_EQ(Configure(Named("Камера 2")), kExitOk) << m_streams.err.str();
    const auto image = ReadAll(m_image);
    const LoggerConfig block =
        DecodeConfig(std::span<const std::uint8_t, kConfigSize>(image.data(), kConfigSize));
    EXPECT_EQ(LoggerName(block), "Камера 2");
    // SAMPLERATE 4 gives 60 s. SAMPLEPOINT 99 yields 50 points in the block, while the file keeps
    // 99 as written.
    EXPECT_EQ(block.periodSec, 60U);
    EXPECT_EQ(block.samplePoints, 50U);
    EXPECT_EQ(block.tempUnit, 1);
    EXPECT_EQ(block.tempLowAlarm, -30.0F);
    EXPECT_EQ(block.tempHighAlarm, 150.0F);
    EXPECT_EQ(block.rhLowAlarm, 20.0F);
    EXPECT_EQ(block.rhHighAlarm, 80.0F);
    EXPECT_EQ(block.ledConfig, 0xFE);
    EXPECT_EQ(block.startMode, 2);
    EXPECT_EQ(IniFile(m_ini).ReadString("LOGGER CONFIG", "LOGGER NAME", ""), "Камера 2");
    EXPECT_EQ(IniFile(m_ini).ReadInt("LOGGER CONFIG", "SAMPLEPOINT", 0), 99);
}

TEST_F(CliConfigure, RefusalsSendNothingAndRememberNothing) {
    std::filesystem::create_directories(m_ini.parent_path());
    // Remembered °F with a high limit of 100, so a case that changes one field is checked against
    // the remembered others.
    const std::string remembered = "[LOGGER CONFIG]\r\nTEMPHIGHALARM=100\r\nTEMPUNIT=1\r\n";
    WriteAll(m_ini, remembered);
    struct Case {
        const char* what;
        std::function<void(ConfigureCommand&)> change;
        std::string err;
    };
    const Case cases[] = {
        {"empty name", [](auto& c) { c.name = ""; }, kFieldsEmptyText},
        {"16 characters", [](auto& c) { c.name = "Холодильник №150"; }, kNameTooLongText},
        {"not Windows-1251", [](auto& c) { c.name = "冷蔵庫"; }, kNameCharacterText},
        {"empty limit", [](auto& c) { c.tempLow = ""; }, kFieldsEmptyText},
        {"equal limits", [](auto& c) { c.tempLow = "20", c.tempHigh = "20"; },
         kUpperNotAboveLowerText},
        {"°F range", [](auto& c) { c.tempHigh = "159"; }, kFahrenheitRangeText},
        {"°F range low", [](auto& c) { c.tempLow = "-41"; }, kFahrenheitRangeText},
        {"switch to °C with 100 remembered", [](auto& c) { c.tempUnit = 0; }, kCelsiusRangeText},
        {"°C range", [](auto& c) { c.tempUnit = 0, c.tempHigh = "71"; }, kCelsiusRangeText},
    };
    // Each case starts from a valid named command, and both streams are cleared first.
    for (const auto& c : cases) {
        ConfigureCommand cmd = Named("Склад");
        c.change(cmd);
        m_streams.err.str("");
        m_streams.out.str("");
        EXPECT_EQ(Configure(cmd), kExitFailed) << c.what;
        EXPECT_EQ(m_streams.err.str(), c.err + "\n") << c.what;
        EXPECT_EQ(m_streams.out.str(), "") << c.what;
    }
    // No refusal made any call to the logger, so every check runs before it is opened. The image
    // and the settings file stay as they were.
    EXPECT_TRUE(m_logger.Calls().empty());
    EXPECT_EQ(ReadAll(m_image), m_oldImage);
    EXPECT_EQ(FileText(m_ini), remembered);

    // The new unit's range holds for the new limits: °C with 2 and 8 passes.
    ConfigureCommand ok = Named("Склад");
    ok.tempUnit = 0;
    ok.tempLow = "2";
    ok.tempHigh = "8";
    EXPECT_EQ(Configure(ok), kExitOk) << m_streams.err.str();
}

TEST_F(CliConfigure, LoggerFailuresKeepTheSettingsFile) {
    struct Case {
        const char* what;
        std::function<void(SimulatedLogger&)> fault;
        std::string err;
    };
    const Case cases[] = {
        {"no logger", [](auto& l) { l.SetAttached(false); },
         std::string(kSetupNoConnectionText) + "\n"},
        {"no handle", [](auto& l) { l.SetOpenGivesNoHandle(true); },
         std::string(kTextNoHandle) + "\n" + kSetupNoConnectionText + "\n"},
        {"payload lost", [](auto& l) { l.FailWrite(2); },
         std::string(kSetupWriteFailedText) + "\n"},
        {"never acknowledged", [](auto& l) { l.SetAcknowledgement({}); },
         std::string(kSetupWriteFailedText) + "\n"},
    };
    for (const auto& c : cases) {
        // A fresh logger for each case, with the fault applied before the run.
        SimulatedLogger logger(m_image);
        c.fault(logger);
        CapturedStreams s;
        CliStreams io{s.out, s.err, false};
        EXPECT_EQ(RunConfigure(Named("Склад"), logger, m_pause, m_clock, m_ini, io), kExitFailed)
            << c.what;
        EXPECT_EQ(s.err.str(), c.err) << c.what;
        EXPECT_EQ(s.out.str(), "") << c.what;
        // Settings are saved only after the logger has taken the setup, so no file exists after
        // any of these failures. The logger is closed in every case.
        EXPECT_FALSE(std::filesystem::exists(m_ini)) << c.what;
        EXPECT_FALSE(logger.IsOpen()) << c.what;
    }
}

// Scripts must be able to tell "set up and remembered" from "set up, not remembered".
TEST_F(CliConfigure, UnwritableSettingsFileIsReportedAfterTheLoggerIsSet) {
    // A directory at the file's path makes saving fail.
    std::filesystem::create_directories(m_ini); // a folder where the file should be
    // The logger is set up first, so the exit is kExitSettingsNotSaved rather than kExitFailed.
    // Stdout still reports the start text, and the image holds the new block.
    ASSERT_EQ(Configure(Named("Склад")), kExitSettingsNotSaved);
    EXPECT_EQ(m_streams.err.str(),
              "Не удалось сохранить настройки в файле " + m_ini.string() + ".\n");
    EXPECT_EQ(m_streams.out.str(), std::string(kStartByButtonText) + "\n");
    EXPECT_EQ(ReadAll(m_image).size(), kConfigSize);
}

// A settings file can never gain a line from a name, and a terminal never gets a raw escape.
TEST_F(CliConfigure, NamesWithControlCharactersAreRefused) {
    // Each name is refused with kNameControlText before the logger or the settings file is
    // touched.
    for (const char* name : {"Склад\n[X]", "a\tb", "\x1b[31m", "a\x7f", "a\xC2\x85"}) {
        CapturedStreams s;
        CliStreams io{s.out, s.err, false};
        EXPECT_EQ(RunConfigure(Named(name), m_logger, m_pause, m_clock, m_ini, io), kExitFailed);
        EXPECT_EQ(s.err.str(), std::string(kNameControlText) + "\n");
    }
    EXPECT_EQ(ReadAll(m_image), m_oldImage);
    EXPECT_FALSE(std::filesystem::exists(m_ini));
}

TEST_F(CliConfigure, UnusableHumidityLimitsAreNamedWithFileAndKey) {
    const std::string file = m_ini.string();
    // Each file holds a single humidity key, and the other takes its default; the third message
    // shows 75 for RHHIGHALARM.
    const std::pair<std::string, std::string> cases[] = {
        {"RHLOWALARM=\r\n", "Граница влажности RHLOWALARM в файле настроек " + file + " пуста."},
        {"RHHIGHALARM=abc\r\n", "Граница влажности RHHIGHALARM в файле настроек " + file +
                                    " не является числом: \"abc\"."},
        {"RHLOWALARM=80\r\n", "Границы влажности в файле настроек " + file +
                                  " неверны: RHHIGHALARM (75) должна быть больше RHLOWALARM (80)."},
    };
    for (const auto& [line, message] : cases) {
        std::filesystem::create_directories(m_ini.parent_path());
        WriteAll(m_ini, "[LOGGER CONFIG]\r\n" + line);
        CapturedStreams s;
        CliStreams io{s.out, s.err, false};
        EXPECT_EQ(RunConfigure(Named("Склад"), m_logger, m_pause, m_clock, m_ini, io), kExitFailed);
        EXPECT_EQ(s.err.str(), message + "\n");
        // The faulty file is left exactly as written, not rewritten.
        EXPECT_EQ(FileText(m_ini), "[LOGGER CONFIG]\r\n" + line);
    }
    EXPECT_EQ(ReadAll(m_image), m_oldImage);
}

// The simulated logger may do no more to its image than its user may: a read-only image is a
// write-protected logger. Root may write anything, so a root run checks as "nobody".
TEST_F(CliConfigure, AReadOnlyImageIsAWriteProtectedLogger) {
    ::chmod(m_dir.Path().c_str(), 0777);
    ::chmod(m_image.c_str(), 0444);
    // A write that the image's permissions refuse shows the usual setup failure, then a blank
    // line, then a line naming the image and the missing permission.
    const std::string expected = std::string(kSetupWriteFailedText) +
                                 "\n\nНе удалось записать образ логгера " + m_image.string() +
                                 ": нет прав доступа.\n";
    // The run happens inside RunUnprivileged. The lambda returns 0 only when both the exit code
    // and the whole of stderr match.
    EXPECT_EQ(RunUnprivileged([&] {
                  SimulatedLogger logger(m_image);
                  CapturedStreams s;
                  CliStreams io{s.out, s.err, false};
                  const int rc = RunConfigure(Named("Склад"), logger, m_pause, m_clock, m_ini, io);
                  return rc == kExitFailed && s.err.str() == expected ? 0 : 1;
              }),
              0);
    EXPECT_EQ(ReadAll(m_image), m_oldImage);
    EXPECT_FALSE(std::filesystem::exists(m_ini));
}

// A setup empties the logger's memory: values nobody downloaded go only with --erase.
TEST_F(CliConfigure, ALoggerHoldingValuesIsErasedOnlyWhenAskedTo) {
    ConfigureCommand cmd = Named("Склад");
    cmd.erase = false;
    // Without erase, the logger is first asked what it holds. Finding 2 values, RunConfigure
    // refuses with their count and the --erase hint.
    EXPECT_EQ(Configure(cmd), kExitFailed);
    EXPECT_EQ(m_streams.err.str(), HeldValuesRefusal(2) + "\n");
    EXPECT_NE(m_streams.err.str().find("2 значения"), std::string::npos);
    EXPECT_NE(m_streams.err.str().find("--erase"), std::string::npos);
    EXPECT_EQ(m_streams.out.str(), "");
    EXPECT_EQ(ReadAll(m_image), m_oldImage);
    EXPECT_FALSE(std::filesystem::exists(m_ini));
    // Only the question was sent, and the logger is closed again.
    EXPECT_EQ(m_logger.Writes(), (std::vector<std::vector<std::uint8_t>>{{0x00, 0x10, 0x01}}));
    EXPECT_FALSE(m_logger.IsOpen());

    m_streams.err.str("");
    // With erase set, the same logger takes the setup.
    cmd.erase = true;
    EXPECT_EQ(Configure(cmd), kExitOk) << m_streams.err.str();
    EXPECT_EQ(ReadAll(m_image).size(), kConfigSize);

    // Now the logger holds nothing: no --erase needed.
    cmd.erase = false;
    // ClearRecord empties the logger, so the question finds nothing and the setup goes ahead. The
    // writes are the question, the command and the block, three in all.
    m_logger.ClearRecord();
    EXPECT_EQ(Configure(cmd), kExitOk) << m_streams.err.str();
    const auto writes = m_logger.Writes();
    ASSERT_EQ(writes.size(), 3U);
    EXPECT_EQ(writes[0], (std::vector<std::uint8_t>{0x00, 0x10, 0x01}));
    EXPECT_EQ(writes[1], (std::vector<std::uint8_t>{0x01, 0x40, 0x00}));
}

TEST_F(CliConfigure, ALoggerThatCannotSayWhatItHoldsIsLeftAlone) {
    // Without erase, the question must be answered before anything is written.
    ConfigureCommand cmd = Named("Склад");
    cmd.erase = false;
    struct Case {
        const char* what;
        std::function<void(SimulatedLogger&)> fault;
        std::string err;
    };
    const Case cases[] = {
        {"no logger", [](auto& l) { l.SetAttached(false); },
         std::string(kSetupNoConnectionText) + "\n"},
        {"no block", [](auto& l) { l.FailRead(2); }, std::string(kTextWriteFailed) + "\n"},
    };
    // A logger that cannot be reached, or whose block cannot be read, is refused. The read failure
    // reports kTextWriteFailed, and neither the image nor the settings file changes.
    for (const Case& c : cases) {
        SimulatedLogger logger{m_image};
        c.fault(logger);
        CliStreams io{m_streams.out, m_streams.err, false};
        m_streams.err.str("");
        EXPECT_EQ(RunConfigure(cmd, logger, m_pause, m_clock, m_ini, io), kExitFailed) << c.what;
        EXPECT_EQ(m_streams.err.str(), c.err) << c.what;
        EXPECT_EQ(ReadAll(m_image), m_oldImage) << c.what;
        EXPECT_FALSE(std::filesystem::exists(m_ini)) << c.what;
    }
}

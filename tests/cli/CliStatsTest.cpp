// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTestSupport.h"
#include "cli/CliCommands.h"

namespace {

class CliStats : public CliFileCommandTest {
protected:
    void SetUp() override {
        // The samples are 5.0, 9.0, 9.5, 5.0, 1.5 and 5.0, one minute apart from 22:05:00, against
        // limits 2 and 8.
        const LoggerConfig block =
            ConfigBuilder().Count(6).Period(60).Stamp({2024, 2, 28, 22, 5, 0}).Alarms(2, 8);
        WriteAll(m_dir / "run.rec0",
                 Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({50, 90, 95, 50, 15, 50})}));
    }
};

} // namespace

TEST_F(CliStats, JsonOfTheWholeRunAndOfARange) {
    ASSERT_EQ(Run({"stats", Path("run.rec0"), "--json"}), kExitOk) << m_err.str();
    // The two values above 8, at 22:06 and 22:07, form one high excursion of 2 × 60 = 120 s. The
    // 1.5 at 22:09 forms one low excursion of 60 s. The mean is 35.0 / 6 = 5.83, printed as 5.8.
    EXPECT_EQ(
        m_out.str(),
        "{\"count\":6,\"min\":1.5,\"max\":9.5,\"mean\":5.8,\"stdDev\":2.7,\"mkt\":6.3,"
        "\"samplesAboveHigh\":2,\"samplesBelowLow\":1,\"timeAboveHighSec\":120,"
        "\"timeBelowLowSec\":60,\"firstAlarm\":\"2024-02-28T22:06:00\",\"firstAlarmValue\":9.0,"
        "\"excursions\":["
        "{\"kind\":\"high\",\"start\":\"2024-02-28T22:06:00\",\"end\":"
        "\"2024-02-28T22:07:00\",\"durationSec\":120,\"peak\":9.5},"
        "{\"kind\":\"low\",\"start\":\"2024-02-28T22:09:00\",\"end\":"
        "\"2024-02-28T22:09:00\",\"durationSec\":60,\"peak\":1.5}]}\n");
    ASSERT_EQ(Run({"stats", Path("run.rec0"), "--json", "--first", "4", "--last", "6"}), kExitOk);
    // Values 4 to 6, counted from 1, are 5.0, 1.5 and 5.0.
    EXPECT_EQ(m_out.str().substr(0, 33), "{\"count\":3,\"min\":1.5,\"max\":5.0,\"m");
}

TEST_F(CliStats, ArgumentsAndRefusals) {
    // With no file, with -o, with a negative energy, or with a range past six values, stats
    // refuses as an argument error. A missing file is a failure instead.
    EXPECT_EQ(Run({"stats"}), kExitBadArguments);
    EXPECT_EQ(Run({"stats", Path("run.rec0"), "-o", "x"}), kExitBadArguments);
    EXPECT_EQ(Run({"stats", Path("run.rec0"), "--activation-energy", "-1"}), kExitBadArguments);
    EXPECT_EQ(Run({"stats", Path("run.rec0"), "--first", "7"}), kExitBadArguments);
    EXPECT_EQ(Run({"stats", Path("none.rec0")}), kExitFailed);
    // A lower energy weighs the warm samples less: the MKT comes closer to the mean.
    ASSERT_EQ(Run({"stats", Path("run.rec0"), "--activation-energy", "40"}), kExitOk);
    // The default gives an MKT of 6.3 against a mean of 5.8. With 40 kJ/mol it drops to 6.0.
    EXPECT_NE(m_out.str().find("(ΔH = 40.000 кДж/моль): 6.0 °C"), std::string::npos) << m_out.str();
}

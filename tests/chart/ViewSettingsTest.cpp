// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ViewSettings.h"

#include "platform/CommandIds.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Reads the whole file as bytes and copies them into a string, so the expected text, carriage
// returns included, is compared byte for byte.
std::string FileText(const std::filesystem::path& path) {
    const auto bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// The ini file sits in a folder "sub" that only Store creates in the fixture, so a test that loads
// without storing first shows that the load makes both the folder and the file.
class ViewSettingsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path path = dir / "sub" / "loggerconfig.ini";
    // Declared after path, and members are built in declaration order, so the IniFile is
    // constructed with the finished path.
    IniFile file{path};

    // Stands in for values a previous run left on disk: makes the missing folder, then replaces
    // the file's whole content with the given text.
    void Store(const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        WriteAll(path, text);
    }
};

} // namespace

TEST_F(ViewSettingsTest, FirstStartCreatesTheFileWithTheSevenKeysInOrder) {
    // No file yet: the load returns the default settings and writes them out at once.
    const ViewSettings s = LoadViewSettings(file);
    EXPECT_EQ(s, ViewSettings{});
    // CRLF line endings, seven keys in this fixed order, one section only; SELECTBACK=0 is the
    // default scheme and MASKENABLE=0 the only key off by default.
    EXPECT_EQ(FileText(path),
              "[VIEW CONFIG]\r\nMASKENABLE=0\r\nXGRIDENABLE=1\r\nYGRIDENABLE=1\r\n"
              "VIEWTEMP=1\r\nTEMPHIGHALARM=1\r\nTEMPLOWALARM=1\r\nSELECTBACK=0\r\n");
}

TEST_F(ViewSettingsTest, StoredValuesAreKeptAndTheSchemeWrittenBackAsApplied) {
    struct Case {
        const char* stored;
        int scheme;
    };
    // Every case agrees with keeping the low two bits of the stored number: 7 gives 3, 256 gives
    // 0, 257 gives 1, -1 gives 3; text that is not a number reads as 0.
    for (const Case c : {Case{"2", 2}, Case{"7", 3}, Case{"256", 0}, Case{"257", 1}, Case{"-1", 3},
                         Case{"abc", 0}}) {
        Store(std::string("[LOGGER CONFIG]\r\nNAME=x\r\n[VIEW CONFIG]\r\nXGRIDENABLE=2\r\n"
                          "VIEWTEMP=0\r\nSELECTBACK=") +
              c.stored + "\r\n");
        // Stored values other than the scheme come back unchanged: XGRIDENABLE=2 stays 2 rather
        // than being cut down to 1.
        const ViewSettings s = LoadViewSettings(file);
        EXPECT_EQ(s.m_nScheme, c.scheme) << c.stored;
        EXPECT_EQ(s.m_nGridX, 2);
        EXPECT_EQ(s.m_nShowTemp, 0);
        // The applied scheme replaces the stored text, keys that were missing such as MASKENABLE
        // are filled with defaults, and the other section's NAME survives the rewrite.
        EXPECT_EQ(file.ReadInt("VIEW CONFIG", "SELECTBACK", -9), c.scheme) << c.stored;
        EXPECT_EQ(file.ReadInt("VIEW CONFIG", "XGRIDENABLE", -9), 2);
        EXPECT_EQ(file.ReadInt("VIEW CONFIG", "MASKENABLE", -9), 0);
        EXPECT_EQ(file.ReadString("LOGGER CONFIG", "NAME", ""), "x");
    }
}

TEST_F(ViewSettingsTest, TogglesWriteEveryTime) {
    ViewSettings s = LoadViewSettings(file);
    struct Case {
        int command;
        const char* key;
        // A pointer to member lets one loop check each toggle command against its own field and
        // key.
        int ViewSettings::*field;
    };
    for (const Case c : {Case{ID_SHOW_TEMPERATURE, "VIEWTEMP", &ViewSettings::m_nShowTemp},
                         Case{ID_SHOW_LOW_ALARM, "TEMPLOWALARM", &ViewSettings::m_nShowLowAlarm},
                         Case{ID_SHOW_HIGH_ALARM, "TEMPHIGHALARM", &ViewSettings::m_nShowHighAlarm},
                         Case{ID_GRID_X, "XGRIDENABLE", &ViewSettings::m_nGridX},
                         Case{ID_GRID_Y, "YGRIDENABLE", &ViewSettings::m_nGridY},
                         Case{ID_POINT_MARKERS, "MASKENABLE", &ViewSettings::m_nShowMarkers}}) {
        const int before = s.*c.field;
        ASSERT_TRUE(ApplyViewCommand(s, c.command, file));
        // A toggle from 0 or 1 lands on the other one, both in memory and in the file.
        EXPECT_EQ(s.*c.field, 1 - before);
        EXPECT_EQ(file.ReadInt("VIEW CONFIG", c.key, -9), 1 - before);
        // The file is written on the second toggle too, not only when it differs.
        std::filesystem::remove(path);
        // With the file removed, the read below would return its -9 fallback unless this second
        // toggle wrote the key again.
        ASSERT_TRUE(ApplyViewCommand(s, c.command, file));
        EXPECT_EQ(s.*c.field, before);
        EXPECT_EQ(file.ReadInt("VIEW CONFIG", c.key, -9), before) << c.key;
    }
}

TEST_F(ViewSettingsTest, AStoredTwoIsCheckedInTheMenuBarButNotInTheContextMenu) {
    // A stored 2 is neither of the values the toggles produce.
    Store("[VIEW CONFIG]\r\nTEMPLOWALARM=2\r\n");
    ViewSettings s = LoadViewSettings(file);
    // The menu bar treats any nonzero value as checked, while the context menu item for the same
    // command shows unchecked.
    EXPECT_EQ(ViewCommandChecked(s, ID_SHOW_LOW_ALARM), true);
    const auto menu = ViewContextMenu(s);
    // Thirteen entries, separators included; index 1 is the low-alarm item, as the order test
    // below also shows.
    ASSERT_EQ(menu.size(), 13u);
    EXPECT_EQ(menu[1].commandId, ID_SHOW_LOW_ALARM);
    EXPECT_FALSE(menu[1].checked);
    ApplyViewCommand(s, ID_SHOW_LOW_ALARM, file);
    // Toggling from 2 gives 1, not 1 - 2 = -1.
    EXPECT_EQ(s.m_nShowLowAlarm, 1);
}

TEST_F(ViewSettingsTest, SchemesAndCheckMarks) {
    ViewSettings s = LoadViewSettings(file);
    struct Case {
        int command;
        int scheme;
    };
    // The four scheme commands map to 0 to 3 in this order; each one is written to SELECTBACK as
    // it is applied.
    for (const Case c : {Case{ID_BACK_WHITE, 1}, Case{ID_BACK_BLACK_RED, 2},
                         Case{ID_BACK_BLACK_BLUE, 3}, Case{ID_BACK_BLACK, 0}}) {
        ASSERT_TRUE(ApplyViewCommand(s, c.command, file));
        EXPECT_EQ(s.m_nScheme, c.scheme);
        EXPECT_EQ(file.ReadInt("VIEW CONFIG", "SELECTBACK", -9), c.scheme);
        for (const Case other : {Case{ID_BACK_BLACK, 0}, Case{ID_BACK_WHITE, 1},
                                 Case{ID_BACK_BLACK_RED, 2}, Case{ID_BACK_BLACK_BLUE, 3}}) {
            // The scheme commands behave as a radio group: exactly the one matching the current
            // scheme is checked.
            EXPECT_EQ(ViewCommandChecked(s, other.command), other.scheme == c.scheme);
        }
    }
    // The scheme already active is saved again.
    std::filesystem::remove(path);
    // The file was removed and scheme 0 is already active, so the value read back shows that
    // re-applying it still writes.
    ASSERT_TRUE(ApplyViewCommand(s, ID_BACK_BLACK, file));
    EXPECT_EQ(file.ReadInt("VIEW CONFIG", "SELECTBACK", -9), 0);

    // A command that is not a view setting is refused and has no check state at all (nullopt),
    // which differs from a toggle that is simply off (false, below).
    EXPECT_FALSE(ApplyViewCommand(s, ID_ZOOM_OUT, file));
    EXPECT_EQ(ViewCommandChecked(s, ID_ZOOM_OUT), std::nullopt);
    s.m_nShowTemp = 0;
    EXPECT_EQ(ViewCommandChecked(s, ID_SHOW_TEMPERATURE), false);
}

TEST_F(ViewSettingsTest, ContextMenuItemsInOrder) {
    // Defaults apart from scheme 2 and the Y grid off, so the checked list below tells the items
    // apart.
    ViewSettings s;
    s.m_nScheme = 2;
    s.m_nGridY = 0;
    const auto menu = ViewContextMenu(s);
    const std::vector<int> ids{ID_SHOW_TEMPERATURE,
                               ID_SHOW_LOW_ALARM,
                               ID_SHOW_HIGH_ALARM,
                               0,
                               ID_BACK_BLACK,
                               ID_BACK_WHITE,
                               ID_BACK_BLACK_RED,
                               ID_BACK_BLACK_BLUE,
                               0,
                               ID_GRID_X,
                               ID_GRID_Y,
                               0,
                               ID_POINT_MARKERS};
    // Separators (id 0) are never checked; of the scheme items only index 6, scheme 2, is; the X
    // grid is on, the Y grid is off, and point markers are off by default.
    const std::vector<bool> checked{true,  true,  true, false, false, false, true,
                                    false, false, true, false, false, false};
    ASSERT_EQ(menu.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(menu[i].commandId, ids[i]) << i;
        EXPECT_EQ(menu[i].checked, checked[i]) << i;
    }
    EXPECT_STREQ(menu[2].text, "Верхняя аварийная граница температуры");
    // The X axis label is pinned by an escaped code point, the Y label by a plain letter.
    EXPECT_STREQ(menu[9].text, "Ось \u0425");
    EXPECT_STREQ(menu[10].text, "Ось Y");
}

TEST(ChartColorsTest, SchemeSlots) {
    EXPECT_EQ(ColorsForScheme(2).m_clrWindow, (Rgb{196, 21, 28}));
    EXPECT_EQ(ColorsForScheme(3).m_clrWindow, (Rgb{2, 160, 197}));
    EXPECT_EQ(ColorsForScheme(1).m_clrGrid, (Rgb{220, 220, 220}));
    EXPECT_EQ(ColorsForScheme(0).m_clrReadout, (Rgb{250, 0, 0}));
    // An out-of-range scheme takes the same colours as scheme 3, matching how a stored 7 loads as
    // 3.
    EXPECT_EQ(ColorsForScheme(7), ColorsForScheme(3));
}

// Opening a FIFO to write waits for a reader: the start would hang.
TEST_F(ViewSettingsTest, AFifoInPlaceOfTheFileGivesDefaultsWithoutBlocking) {
    std::filesystem::create_directories(path.parent_path());
    // A named pipe in place of the file; with no reader on the other end, opening it to write
    // would block.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(LoadViewSettings(file), ViewSettings{});
    // The load gives up on the pipe and leaves it where it is, without replacing it by a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

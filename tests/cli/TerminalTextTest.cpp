// SPDX-License-Identifier: GPL-3.0-or-later
// The one escaper between the program's texts and a terminal, and JSON's counterpart.
#include "platform/TerminalText.h"

#include "cli/ConsoleUi.h"
#include "platform/JsonText.h"

#include <gtest/gtest.h>

TEST(TerminalText, ShowsWhatWouldSteerTheTerminalAsItsBytes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain /tmp/a b.txt", "plain /tmp/a b.txt"},
        {"Склад №3 °C ✓ 😀", "Склад №3 °C ✓ 😀"},
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                   // clear screen
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},             // OSC, ended by BEL
        {"\x1b]8;;http://x\x1b\\", "\\x1b]8;;http://x\\x1b\\"}, // OSC 8 link, ended by ST
        {"a\tb\rc\bd\x7f", "a\\x09b\\x0dc\\x08d\\x7f"},
        {"a\nb", "a\\x0ab"},
        {"\xc2\x9b"
         "31m\xc2\x85",
         "\\xc2\\x9b31m\\xc2\\x85"},              // C1: CSI, NEL
        {"\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"}, // past C1: shown
        // The bidirectional controls, and their neighbours that are ordinary characters.
        {"\xd8\x9c", "\\xd8\\x9c"},                                     // U+061C
        {"\xe2\x80\x8e\xe2\x80\x8f", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f"}, // U+200E, U+200F
        {"\xe2\x80\xaa\xe2\x80\xae", "\\xe2\\x80\\xaa\\xe2\\x80\\xae"}, // U+202A, U+202E
        {"\xe2\x81\xa6\xe2\x81\xa9", "\\xe2\\x81\\xa6\\xe2\\x81\\xa9"}, // U+2066, U+2069
        {"\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"}, // U+200D, U+202F, U+2065, U+206A
        {"txt.\xe2\x80\xae"
         "exe.pdf",
         "txt.\\xe2\\x80\\xaeexe.pdf"},
        // Bytes that are not UTF-8, one escape each; what follows them is read afresh.
        {"a\xff"
         "b",
         "a\\xffb"},
        {"\xe2\x80", "\\xe2\\x80"}, // cut short
        {"\xe2\x80z", "\\xe2\\x80z"},
        {"\xc0\xaf", "\\xc0\\xaf"},                   // overlong "/"
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},          // overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // past U+10FFFF
        {"\xf5\x80", "\\xf5\\x80"},
        {"\x80\xe2\x80\xae", "\\x80\\xe2\\x80\\xae"},
        {std::string("a\0b", 3), "a\\x00b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
        // What is shown escapes to itself: escaping twice does no harm.
        EXPECT_EQ(TerminalText(c.shown), c.shown) << c.shown;
    }
}

TEST(TerminalText, AMessageOfSeveralLinesKeepsOnlyItsLineFeeds) {
    EXPECT_EQ(TerminalText("one\ntwo\r\n\x1b[K", true), "one\ntwo\\x0d\n\\x1b[K");
    EXPECT_EQ(TerminalText("one\ntwo", false), "one\\x0atwo");
}

// An archive's message: a database's text over several lines reads as one line, while a line
// feed in the archive's own path shows as its escape.
TEST(MessageLine, DriverLinesFoldPathsStayEscaped) {
    const std::string path = "/a\nАрхив b цел";
    EXPECT_EQ(MessageLine("Не удалось прочитать архив «" + path +
                              "»: ERROR:  permission denied for table runs\n"
                              "LINE 1: select \x1b[2J\n        ^\n(42501) QPSQL: Unable\n",
                          {path}),
              "Не удалось прочитать архив «/a\\x0aАрхив b цел»: ERROR:  permission denied for "
              "table runs LINE 1: select \\x1b[2J ^ (42501) QPSQL: Unable");
    EXPECT_EQ(MessageLine("\nтекст\r\n", {}), "текст");
    EXPECT_EQ(MessageLine("без пути\nдальше", {""}), "без пути дальше");
}

TEST(JsonText, EscapesAsMuchAsTheTerminalAndStaysValidUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"Склад \"3\" \\", "\"Склад \\\"3\\\" \\\\\""},
        {"\x1b]0;x\x07\t", "\"\\u001b]0;x\\u0007\\u0009\""},
        {"\x7f\xc2\x9b", "\"\\u007f\\u009b\""},
        {"a\xe2\x80\xae"
         "b\xd8\x9c",
         "\"a\\u202eb\\u061c\""},
        {"a\xff\xe2\x80", "\"a\\ufffd\\ufffd\\ufffd\""},
        {"😀", "\"😀\""},
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(JsonString(text), json);
    }
}

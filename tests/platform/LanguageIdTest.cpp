// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LanguageId.h"

#include <gtest/gtest.h>

// Checks the Windows language identifier chosen for a locale name: encoding and modifier suffixes
// are ignored and a hyphen works like an underscore. C, POSIX, empty, unknown and language-only
// names all give 1033.
TEST(LanguageId, LocaleNamesGiveTheirOwnIdentifier) {
    struct Case {
        const char* name;
        int id;
    };
    const Case cases[] = {
        {"ru_RU", 1049}, {"ru_RU.UTF-8", 1049}, {"de_DE.UTF-8@euro", 1031},
        {"de_CH", 2055}, {"de_AT", 3079},       {"es_ES", 1034},
        {"fr_FR", 1036}, {"it_IT", 1040},       {"pt_BR", 1046},
        {"pt-BR", 1046}, {"pt_PT", 2070},       {"en_US", 1033},
        {"en_GB", 2057}, {"C", 1033},           {"POSIX", 1033},
        {"", 1033},      {"xx_YY", 1033},       {"ru", 1033},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageIdForLocaleName(c.name), c.id) << c.name;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LanguageId.h"

#include <string>

namespace {

struct LocaleId {
    const char* name;
    int id;
};

// The locales a logger's users are likely to run, each with its own identifier: the report
// keys its decimal comma on the exact identifier, so a variant must not borrow its parent's.
constexpr LocaleId kLocaleIds[] = {
    {"ru_RU", 1049}, {"ru_MD", 2073}, {"uk_UA", 1058}, {"be_BY", 1059}, {"kk_KZ", 1087},
    {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079}, {"de_LU", 4103}, {"de_LI", 5127},
    {"es_ES", 1034}, {"es_MX", 2058}, {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084},
    {"fr_CH", 4108}, {"it_IT", 1040}, {"it_CH", 2064}, {"pt_BR", 1046}, {"pt_PT", 2070},
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"pl_PL", 1045},
    {"cs_CZ", 1029}, {"fi_FI", 1035}, {"nl_NL", 1043}, {"sv_SE", 1053}, {"tr_TR", 1055},
    {"lv_LV", 1062}, {"lt_LT", 1063}, {"et_EE", 1061}, {"bg_BG", 1026}, {"ja_JP", 1041},
    {"zh_CN", 2052}, {"ko_KR", 1042},
};

} // namespace

int LanguageIdForLocaleName(std::string_view name) {
    // Codeset and modifier do not change the language: "de_CH.UTF-8@euro" is de_CH.
    name = name.substr(0, name.find_first_of(".@"));
    std::string key(name);
    for (char& c : key) {
        if (c == '-') {
            c = '_';
        }
    }
    for (const LocaleId& l : kLocaleIds) {
        if (key == l.name) {
            return l.id;
        }
    }
    return kLanguageEnglishUs;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemLanguage.h"

#include "platform/LanguageId.h"

#include <QLocale>

// A name such as "de_CH" goes through the table; unknown ones give 1033.
int SystemLanguageId() {
    return LanguageIdForLocaleName(QLocale::system().name().toStdString());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QCoreApplication;

// Qt's own Russian texts for its standard dialogs (file, print, message boxes), so that they
// speak the program's language whatever the desktop's. folder empty: where Qt keeps its
// translations. False, and the dialogs stay in English, when they are not installed.
bool InstallQtTranslation(QCoreApplication& application, const QString& folder = QString());

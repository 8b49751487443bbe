// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QFileDialog;

// Readies a file dialog to be shown, after all its other settings. Where the desktop offers
// its own dialog (a portal or the platform theme) Qt uses that one and this changes nothing.
// Qt's own dialog gets, in place of what qtbase_ru leaves English or the C locale formats
// (the type "Folder", mime comments, "13 Dec 2026", "12 bytes"), Russian columns: "Папка",
// "Файл TXT", 13.12.2026 14:05, "3 КБ"; and columns as wide as their texts, in a dialog
// that has room for them.
void PrepareFileDialog(QFileDialog& dialog);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What the program was started with. Paths are as given; the caller makes them absolute.
struct CommandLine {
    QString file;            // a recording to open; empty for an empty document
    QString simulatedLogger; // --simulated-logger PATH: a logger image standing in for the device
    bool help = false;
    bool version = false; // --version: the program's name and version, then the end
    // --print FILE prints on the default printer, --print-to PRINTER FILE on that one; either
    // prints without a dialog and ends the program.
    bool print = false;
    QString printer; // empty: the default printer
    QString error;   // not empty when the arguments make no sense; the program then ends
};

// arguments[0] is the program's own name.
CommandLine ParseCommandLine(const QStringList& arguments);

QString CommandLineHelpText(const QString& program);

// What --version prints: "termix" and the project's version.
QString CommandLineVersionText();

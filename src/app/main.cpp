// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/DataLoggerApp.h"
#include "app/OpenFileDialog.h"
#include "app/QtTranslation.h"
#include "app/SingleInstance.h"
#include "app/StreamMessageBoxes.h"
#include "app/TerminationSignals.h"
#include "platform/AppTitle.h"
#include "platform/FileErrorText.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TerminalText.h"

#include <QApplication>
#include <QFileInfo>
#include <cerrno>
#include <clocale>
#include <cstdio>

namespace {

void PrintError(const QString& message) {
    std::fprintf(stderr, "%s\n", TerminalText(message.toStdString(), true).c_str());
}

// Writes --help's or --version's text; one that did not arrive (a full disk, /dev/full) is no
// success.
int PrintText(const QString& text, const char* what) {
    errno = 0;
    const QByteArray bytes = text.toLocal8Bit();
    if (std::fputs(bytes.constData(), stdout) < 0 || std::fflush(stdout) != 0) {
        const int error = errno;
        std::fprintf(stderr, "termix: %s не записана: %s\n", what,
                     FileErrorReason(error != 0 ? error : EIO).c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Read before any window system is touched, so --help and --version work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.help)
        return PrintText(CommandLineHelpText(QFileInfo(arguments.front()).fileName()), "справка");
    if (commandLine.version)
        return PrintText(CommandLineVersionText(), "версия");

    QApplication application(argc, argv);
    // Qt adopts the user's locale; numbers in labels, readouts and files keep their full stop.
    std::setlocale(LC_NUMERIC, "C");
    // Qt takes its own options (-platform, -style ...) out of the arguments.
    if (!commandLine.error.isEmpty())
        commandLine = ParseCommandLine(QApplication::arguments());
    if (!commandLine.error.isEmpty()) {
        // The error may echo an argument, which may hold anything.
        std::fprintf(stderr, "%s\n", TerminalText(commandLine.error.toStdString()).c_str());
        return 2;
    }
    QApplication::setApplicationName(QString::fromUtf8(kAppTitle));
    InstallQtTranslation(application);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/termix/termix.png")));
    // The desktop matches the window to its menu entry and icon by this name (Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.termix"));

    const QString instanceName = SingleInstance::DefaultServerName();
    // A print run prints here; the running program is left alone.
    if (!commandLine.file.isEmpty() && !commandLine.print &&
        SingleInstance::HandOver(instanceName, QFileInfo(commandLine.file).absoluteFilePath()))
        return 0;

    // A print run has no one to answer a window: its messages go to stderr.
    QtMessageBoxes windowBoxes;
    StreamMessageBoxes streamBoxes(stderr);
    QtOpenFileDialog openDialog;
    AppEnvironment environment;
    environment.messageBoxes =
        commandLine.print ? static_cast<MessageBoxes*>(&streamBoxes) : &windowBoxes;
    environment.openDialog = &openDialog;
    environment.instanceName = instanceName;
    CDataLoggerApp app(std::move(environment));
    const bool started = app.InitInstance(commandLine);
    if (commandLine.print) {
        const PrintSwitchOutcome& printed = app.PrintSwitchResult();
        if (!printed.message.isEmpty())
            PrintError(printed.message);
        return printed.exitCode;
    }
    if (!started)
        return 1;
    // The loops of a running exchange end too: its transfer is aborted and the device closed
    // on the way out (see ResponsiveUsbLibrary).
    const TerminationSignals termination([] { QCoreApplication::exit(0); });
    return QApplication::exec();
}

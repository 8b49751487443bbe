// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PaintingApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>
#include <clocale>

namespace {

QtMessageHandler g_earlierHandler = nullptr;

// From cron or ssh there is no XDG_RUNTIME_DIR, and Qt warns of it (uncategorised) while it
// sets up; drawing into files needs no runtime folder, so that warning says nothing to the
// user. Every other message goes on as before.
void QuietAboutRuntimeDir(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
        return;
    }
    if (g_earlierHandler != nullptr) {
        g_earlierHandler(type, context, message);
    } else {
        qt_message_output(type, context, message);
    }
}

} // namespace

PaintingApplication::PaintingApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    g_earlierHandler = qInstallMessageHandler(QuietAboutRuntimeDir);
    m_handlerInstalled = true;
    m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    // Qt adopts the user's locale; numbers keep their full stop, as in the program.
    std::setlocale(LC_NUMERIC, "C");
}

PaintingApplication::~PaintingApplication() {
    m_app.reset();
    if (m_handlerInstalled) {
        qInstallMessageHandler(g_earlierHandler);
        g_earlierHandler = nullptr;
    }
}

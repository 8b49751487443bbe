// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QTimer>
#include <unistd.h>

namespace {
// How much data without a newline a connection may buffer before ReadFrom drops it.
constexpr qint64 kMaxMessage = 64 * 1024;
// The reply that confirms a file was taken; HandOver compares it byte for byte.
const QByteArray kAccepted = QByteArrayLiteral("1\n");
// A socket path has room for 107 bytes; a runtime folder leaves plenty for this much.
constexpr qsizetype kMaxDisplayPart = 48;

// ":0" and ":0.0" are one display (the screen does not matter); "wayland-0" or a socket path
// as given. Anything but letters, digits, '.', '-' and '_' becomes '_'.
QString DisplayPart(const QString& wayland, const QString& x11) {
    QString display = wayland;
    if (display.isEmpty()) {
        display = x11;
        // Only a dot after the last colon cuts off a screen number. E.g. DISPLAY ":0.0" becomes
        // ":0" and then "_0", because ':' is not kept.
        const qsizetype colon = display.lastIndexOf(u':');
        const qsizetype dot = display.lastIndexOf(u'.');
        if (colon >= 0 && dot > colon)
            display.truncate(dot);
    }
    // Every start without any display shares this one name.
    if (display.isEmpty())
        return QStringLiteral("nodisplay");
    QString part;
    for (const QChar c : display) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        part += plain ? c : QChar(u'_');
    }
    // The tail is kept when the name is too long, because that is where display numbers differ.
    return part.right(kMaxDisplayPart);
}

QString Env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}
} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_name(std::move(serverName)) {
    // The socket file is made accessible to the user only.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

// On AddressInUseError the code tries to connect for 500 ms. If something answers, another
// instance is live and Listen returns false; if nothing answers, the stale socket file is removed
// and listening is tried once more. Any other error returns false and removes nothing.
bool SingleInstance::Listen(FileHandler onFile) {
    m_onFile = std::move(onFile);
    if (m_server.listen(m_name))
        return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // A socket file left by a program that died answers nobody; take its place.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void SingleInstance::OnConnection() {
    // Takes every pending connection. Each socket deletes itself after it disconnects, and data
    // that arrived before readyRead was connected is read at once.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        if (socket->bytesAvailable() > 0)
            ReadFrom(socket);
    }
}

void SingleInstance::ReadFrom(QLocalSocket* socket) {
    // Waits for a whole line. A sender that has buffered more than kMaxMessage bytes without a
    // newline is cut off.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessage)
            socket->abort();
        return;
    }
    QByteArray line = socket->readLine();
    // Drops the trailing newline.
    line.chop(1);
    const QString path = QString::fromUtf8(line);
    // The sender is answered before the file is handed on.
    socket->write(kAccepted);
    socket->disconnectFromServer();
    // Opened from the event loop, so the sender is answered before any message box.
    if (!path.isEmpty() && m_onFile)
        QTimer::singleShot(0, this, [this, path] { m_onFile(path); });
}

// Returns false if the connect fails, the write fails, or a wait for data times out before a
// newline arrives. It returns true only when the answer equals kAccepted exactly.
bool SingleInstance::HandOver(const QString& serverName, const QString& path, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        answer += socket.readAll();
    }
    return answer == kAccepted;
}

// E.g. uid 1000, runtime folder "/run/user/1000", no WAYLAND_DISPLAY and DISPLAY ":1" give
// "/run/user/1000/termix-1000-_1".
QString SingleInstance::ServerNameFor(const Session& session) {
    const QString folder = session.runtimeDir.isEmpty() ? session.tempDir : session.runtimeDir;
    const QString name = QStringLiteral("termix-%1-%2")
                             .arg(session.uid)
                             .arg(DisplayPart(session.waylandDisplay, session.x11Display));
    return QDir(folder).filePath(name);
}

// The environment is read at each call.
QString SingleInstance::DefaultServerName() {
    return ServerNameFor({Env("XDG_RUNTIME_DIR"), Env("WAYLAND_DISPLAY"), Env("DISPLAY"),
                          QDir::tempPath(), static_cast<qulonglong>(getuid())});
}

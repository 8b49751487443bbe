// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

class QLocalSocket;

// One running program per user and graphical session: a second start on the same display hands
// its file to the first over a local socket and ends; a start on another display (a remote
// desktop beside the local one) gets a window of its own there.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    using FileHandler = std::function<void(const QString& path)>;

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);

    // Serves later starts; false when another running instance serves already.
    bool Listen(FileHandler onFile);

    // True when a running instance confirmed that it takes the file. Blocks for at most
    // timeoutMs; needs no event loop.
    static bool HandOver(const QString& serverName, const QString& path, int timeoutMs = 3000);

    // The socket's full path for this user and display, from the environment.
    static QString DefaultServerName();

    // Where the socket of a session lives: named by user and display (WAYLAND_DISPLAY before
    // DISPLAY, made fit for a file name), in the user's runtime folder, or in the temporary
    // folder when there is none.
    struct Session {
        QString runtimeDir;     // XDG_RUNTIME_DIR; empty: unset
        QString waylandDisplay; // WAYLAND_DISPLAY
        QString x11Display;     // DISPLAY
        QString tempDir;
        qulonglong uid = 0;
    };
    static QString ServerNameFor(const Session& session);

private:
    void OnConnection();
    void ReadFrom(QLocalSocket* socket);

    QString m_name;
    QLocalServer m_server;
    FileHandler m_onFile;
};

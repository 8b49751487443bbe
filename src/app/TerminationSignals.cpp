// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// g_previous keeps the earlier action of each signal at the same index as in this array.
constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
// The write end of the pipe the handler wakes the event loop through; -1 while none.
volatile std::sig_atomic_t g_wakeFd = -1;
struct sigaction g_previous[kSignals.size()];

// Does only work a signal handler may do: one write of the signal number to the non-blocking
// socket. errno is restored so the interrupted code sees its own value.
extern "C" void OnTerminationSignal(int signal) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; nothing else can be done in a handler.
    [[maybe_unused]] const ssize_t written = write(g_wakeFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
    // While another object is installed, or when socketpair fails, nothing is installed and
    // Installed() stays false.
    if (g_wakeFd != -1 ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0)
        return;
    // The handler writes to m_fds[0] and the notifier watches m_fds[1].
    g_wakeFd = m_fds[0];
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by these signals are resumed rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals() {
    if (!Installed())
        return;
    // The previous actions come back before the descriptors close, so the handler never writes to
    // a closed descriptor.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_wakeFd = -1;
    m_notifier.reset();
    close(m_fds[0]);
    close(m_fds[1]);
}

void TerminationSignals::OnReadable() {
    unsigned char drained[64];
    // Empties the socket, so several signals that arrive together give one callback. The
    // non-blocking read stops at -1 once nothing is left.
    while (read(m_fds[1], drained, sizeof drained) > 0) {
    }
    m_received = true;
    if (m_onSignal)
        m_onSignal();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <thread>

// How long a PostgreSQL archive waits for its server before it gives up with a message. The
// server ends a statement, a lock wait or an abandoned transaction itself; TCP keepalives and
// the user time-out notice a host or network gone quiet; and a server that is there but says
// nothing (stopped, or behind a proxy that stalls) is cut off by the client after `answer`.
struct ServerLimits {
    std::chrono::seconds connect{3};
    std::chrono::milliseconds lock{10000};
    std::chrono::milliseconds statement{30000};
    std::chrono::milliseconds idleInTransaction{60000};
    std::chrono::seconds keepalivesIdle{10};
    std::chrono::seconds keepalivesInterval{3};
    int keepalivesCount = 3;
    std::chrono::milliseconds tcpUserTimeout{20000};
    // Longer than `statement`, so that a slow statement ends with the server's own word.
    std::chrono::milliseconds answer{40000};
};

// Ends at once the waits of every archive opened on `thread`, now and later: a statement in
// progress fails, and so does whatever that thread still asks of a PostgreSQL server, until
// ForgetArchiveInterrupt. For quitting while a job waits for a server that does not answer.
void InterruptArchiveWaits(std::thread::id thread);
void ForgetArchiveInterrupt(std::thread::id thread);
bool ArchiveWaitsInterrupted(std::thread::id thread);

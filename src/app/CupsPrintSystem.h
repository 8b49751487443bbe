// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/PrintCommands.h"

// The print system as CUPS tells it. A printer that prints into a file has nothing to ask.
class CupsPrintSystem final : public PrintSystem {
public:
    QString QueueRefusal(const QPrinter& printer) override;
    // Qt sends the job to CUPS itself and drops the answer; libcups keeps the answer to the
    // last request of this thread, which is that job's, so this asks right after the print.
    QString JobRefusal(const QPrinter& printer) override;
};

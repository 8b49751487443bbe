// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CupsPrintSystem.h"

#include <QPrinter>
#include <cups/cups.h>
#include <memory>

namespace {

// cupsGetOption gives null for an option the destination does not carry, and that becomes an empty
// string here.
QString Option(const cups_dest_t& dest, const char* name) {
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

// An empty reason, or "none", ends the text with a period. Any other reason is added after a
// colon, as in "text: paper-empty".
QString WithReason(const QString& text, const QString& reason) {
    if (reason.isEmpty() || reason == QStringLiteral("none"))
        return text + QLatin1Char('.');
    return text + QStringLiteral(": ") + reason;
}

QString LastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

// The printer's own words for its state ("printer-state-message", which cupsdisable -r and
// cupsreject -r set); the destination's options do not carry them.
QString StateMessage(const cups_dest_t& dest) {
    // Without the printer's URI there is nothing to ask, so there is no message.
    const char* uri = cupsGetOption("printer-uri-supported", dest.num_options, dest.options);
    if (uri == nullptr)
        return {};
    // An IPP Get-Printer-Attributes request that asks only for "printer-state-message".
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    // cupsDoRequest takes the request and frees it.
    const std::unique_ptr<ipp_t, void (*)(ipp_t*)> response(
        cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"), ippDelete);
    // No answer from the server gives an empty message. The response itself is freed through
    // ippDelete when the unique_ptr goes out of scope.
    if (!response)
        return {};
    ipp_attribute_t* message =
        ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
    // Only the first value of the text attribute is read.
    return message != nullptr ? QString::fromUtf8(ippGetString(message, 0, nullptr)) : QString();
}

// Only native output with no output file goes through a CUPS queue. Output to a PDF or to a file
// has no queue to ask about.
bool PrintsThroughCups(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
}

} // namespace

// An empty string means nothing stops the print. Otherwise the text says why the queue takes no
// job.
QString CupsPrintSystem::QueueRefusal(const QPrinter& printer) {
    if (!PrintsThroughCups(printer))
        return {};
    // Qt names an instance of a queue "queue/instance".
    const QString name = printer.printerName();
    // A name such as "office/duplex" splits into queue "office" and instance "duplex". A name
    // without a slash has no instance, so null is passed and the queue's default destination is
    // looked up.
    const QByteArray queue = name.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = name.section(QLatin1Char('/'), 1).toUtf8();
    // The destination comes from libcups and is freed with cupsFreeDests, with a count of one.
    const std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                         instance.isEmpty() ? nullptr : instance.constData()),
        [](cups_dest_t* d) { cupsFreeDests(1, d); });
    // A queue that cannot be found is reported with the last CUPS error as the reason.
    if (!dest)
        return WithReason(QStringLiteral("Принтер «%1» недоступен").arg(name), LastCupsError());
    // A missing option reads as empty, so it is neither "false" nor a state number equal to
    // stopped. Such a printer counts as ready.
    const bool refusing = Option(*dest, "printer-is-accepting-jobs") == QStringLiteral("false");
    const bool stopped = Option(*dest, "printer-state").toInt() == IPP_PSTATE_STOPPED;
    if (!refusing && !stopped)
        return {};
    // The server's free-text state message is preferred. The destination's "printer-state-reasons"
    // keywords are the fallback, and "none" among them adds no reason.
    QString reason = StateMessage(*dest);
    if (reason.isEmpty())
        reason = Option(*dest, "printer-state-reasons");
    // A queue that refuses jobs is reported as refusing, even when it is also stopped.
    return WithReason(refusing ? QStringLiteral("Принтер «%1» не принимает задания").arg(name)
                               : QStringLiteral("Принтер «%1» остановлен").arg(name),
                      reason);
}

QString CupsPrintSystem::JobRefusal(const QPrinter& printer) {
    // Statuses below IPP_STATUS_REDIRECTION_OTHER_SITE are the successful ones. Any status from
    // there up counts as a refused job.
    if (!PrintsThroughCups(printer) || cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE)
        return {};
    return WithReason(QStringLiteral("Система печати не приняла задание для принтера «%1»")
                          .arg(printer.printerName()),
                      LastCupsError());
}

#include "app/CupsPrintSystem.h"

#include <QPrinter>
#include <cups/cups.h>
#include <memory>

namespace {

QString Option(const cups_dest_t& dest, const char* name) {
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

QString WithReason(const QString& text, const QString& reason) {
    if (reason.isEmpty() || reason == QStringLiteral("none"))
        return text + QLatin1Char('.');
    return text + QStringLiteral(": ") + reason;
}

QString LastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

bool PrintsThroughCups(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
}

} // namespace

QString CupsPrintSystem::QueueRefusal(const QPrinter& printer) {
    if (!PrintsThroughCups(printer))
        return {};
    // Qt names an instance of a queue "queue/instance".
    const QString name = printer.printerName();
    const QByteArray queue = name.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = name.section(QLatin1Char('/'), 1).toUtf8();
    const std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                         instance.isEmpty() ? nullptr : instance.constData()),
        [](cups_dest_t* d) { cupsFreeDests(1, d); });
    if (!dest)
        return WithReason(QStringLiteral("Принтер «%1» недоступен").arg(name), LastCupsError());
    QString reason = Option(*dest, "printer-state-message");
    if (reason.isEmpty())
        reason = Option(*dest, "printer-state-reasons");
    if (Option(*dest, "printer-is-accepting-jobs") == QStringLiteral("false"))
        return WithReason(QStringLiteral("Принтер «%1» не принимает задания").arg(name), reason);
    if (Option(*dest, "printer-state").toInt() == IPP_PSTATE_STOPPED)
        return WithReason(QStringLiteral("Принтер «%1» остановлен").arg(name), reason);
    return {};
}

QString CupsPrintSystem::JobRefusal(const QPrinter& printer) {
    if (!PrintsThroughCups(printer) || cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE)
        return {};
    return WithReason(QStringLiteral("Система печати не приняла задание для принтера «%1»")
                          .arg(printer.printerName()),
                      LastCupsError());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/PdfPage.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

QString PdfMetadataText(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
            c = u' ';
        } else if ((unit & 0xFF) == 0x0D || (unit >> 8) == 0x0D) {
            c = QChar::ReplacementCharacter;
        }
    }
    return safe;
}

std::string OnePagePdf(QPageLayout::Orientation orientation, const QString& title,
                       const std::function<void(QPdfWriter& writer, QPainter& painter)>& draw) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("Termix"));
        if (!title.isEmpty())
            writer.setTitle(PdfMetadataText(title));
        QPainter painter(&writer);
        draw(writer, painter);
    } // the painter ends the page and the writer the file before the bytes are taken
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

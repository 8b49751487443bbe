// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/PdfPage.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

QString PdfMetadataText(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t unit = c.unicode();
        // C0 and C1 control units, the carriage return itself among them, become spaces.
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
        // An empty title is not set at all.
        if (!title.isEmpty())
            writer.setTitle(PdfMetadataText(title));
        QPainter painter(&writer);
        draw(writer, painter);
    } // the painter ends the page and the writer the file before the bytes are taken
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

std::string RepeatablePdf(QPageLayout::Orientation orientation, const QString& title,
                          const std::optional<CivilDateTime>& createdAt,
                          const std::function<void(QPdfWriter& writer, QPainter& painter)>& draw) {
    std::string bytes = OnePagePdf(orientation, title, draw);
    // The entry is overwritten in place, padded with blanks, so that every offset in the
    // cross-reference table stays true.
    const std::string key = "/CreationDate (";
    const std::size_t at = bytes.find(key);
    // The closing parenthesis is searched for only after the key; when the key is missing, end
    // stays npos as well.
    const std::size_t end = at == std::string::npos ? at : bytes.find(')', at + key.size());
    // With no creation date entry, or none that is closed, the bytes are returned as written.
    if (end == std::string::npos) {
        return bytes;
    }
    // The length covers the whole entry, from the key through its closing parenthesis.
    const std::size_t length = end + 1 - at;
    std::string entry;
    // With no valid date, the entry stays empty and becomes all blanks, which drops the date from
    // the file.
    if (createdAt && IsValid(*createdAt)) {
        char date[64];
        std::snprintf(date, sizeof date, "/CreationDate (D:%04d%02d%02d%02d%02d%02d)",
                      createdAt->year, createdAt->month, createdAt->day, createdAt->hour,
                      createdAt->minute, createdAt->second);
        entry = date;
    }
    // A new entry longer than the old one would shift every later offset, so the date is left out
    // instead.
    if (entry.size() > length) {
        entry.clear();
    }
    // A 40-byte old entry and a 32-byte new one get 8 trailing blanks.
    entry.resize(length, ' ');
    bytes.replace(at, length, entry);
    return bytes;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CivilTime.h"

#include <QPageLayout>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QPainter;
class QPdfWriter;

// Every PDF the program writes: one A4 page without margins at this many dots per inch.
inline constexpr int kPdfResolution = 600;

// The text as the writer can carry it in the document's information, where Qt puts each
// UTF-16 unit's two bytes into a literal string and escapes only parentheses and backslashes:
// control characters become spaces, and a character with a carriage-return byte, which a
// reader would take for a line end, the replacement character. All else is kept.
QString PdfMetadataText(const QString& text);

// The bytes of a one-page A4 PDF on which draw paints; the page's size in device pixels is
// the writer's width() and height(). The title is the document's, made safe as above.
std::string OnePagePdf(QPageLayout::Orientation orientation, const QString& title,
                       const std::function<void(QPdfWriter& writer, QPainter& painter)>& draw);

// As OnePagePdf, with as many pages as draw begins (QPdfWriter::newPage), and the same bytes
// for the same drawing whenever it is made: the writer's own creation date, the clock's time
// at writing, becomes createdAt (written without a zone, as the logger's clock has none), or
// is left out.
std::string RepeatablePdf(QPageLayout::Orientation orientation, const QString& title,
                          const std::optional<CivilDateTime>& createdAt,
                          const std::function<void(QPdfWriter& writer, QPainter& painter)>& draw);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ChartExport.h"

#include "chart/PrintDrawing.h"
#include "document/DataLoggerDoc.h"
#include "export/BitmapFile.h"
#include "export/PdfPage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <cerrno>
#include <new>
#include <optional>

namespace {

// Paper lines are 10 pixels wide; at 600 dots per inch that is the usual hairline of a chart.
// Qt's PNG writer turns quality q into zlib level (100 - q) * 9 / 91.
constexpr int kPngQuality = 70;

std::string BufferBytes(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The chart has a handful of colours and no smoothing: a palette picture holds it exactly in a
// third of the bytes, which makes the PNG several times faster to compress. Empty when the
// picture has more colours than a palette takes.
std::optional<QImage> ExactIndexedPicture(const QImage& picture) {
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    if (rgb.isNull() || indexed.isNull()) {
        return std::nullopt;
    }
    QList<QRgb> palette;
    QRgb last = 0;
    uchar lastIndex = 0;
    bool haveLast = false;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* dst = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb colour = src[x] | 0xFF000000U;
            if (!haveLast || colour != last) {
                qsizetype at = palette.indexOf(colour);
                if (at < 0) {
                    if (palette.size() == 256)
                        return std::nullopt;
                    palette.append(colour);
                    at = palette.size() - 1;
                }
                last = colour;
                lastIndex = static_cast<uchar>(at);
                haveLast = true;
            }
            dst[x] = lastIndex;
        }
    }
    indexed.setColorTable(palette);
    return indexed;
}

} // namespace

QImage RenderChartBitmap(const CDataLoggerDoc& doc, const ViewSettings& settings, QSize size) {
    // Qt hands back a null picture when malloc fails; there is nothing to paint on then.
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull()) {
        return picture;
    }
    picture.fill(Qt::white);
    QPainter painter(&picture);
    DrawChartForPrint(painter, size, doc, settings, kBitmapSettings);
    return picture;
}

FileWriteResult WriteBitmapFile(const QImage& picture, const std::filesystem::path& path) {
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull()) {
        return {ENOMEM};
    }
    const PixelRows rows{rgb.width(), rgb.height(), rgb.constBits(), rgb.bytesPerLine()};
    std::string bytes;
    // The file is as large as the picture: a size the user picked may not fit beside it.
    try {
        bytes = BitmapFileBytes(rows);
    } catch (const std::bad_alloc&) {
        return {ENOMEM};
    }
    return WriteFileAtomically(path, bytes);
}

std::string PngFileBytes(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    // Qt's containers throw when they cannot grow; the picture then has no bytes.
    try {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const std::optional<QImage> indexed = ExactIndexedPicture(picture);
        // zlib's level 2: a chart compresses well at once; the higher levels only cost time.
        QImageWriter writer(&buffer, "PNG");
        writer.setQuality(kPngQuality);
        if (!writer.write(indexed ? *indexed : picture)) {
            return {};
        }
        return BufferBytes(bytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

FileWriteResult WritePngFile(const QImage& picture, const std::filesystem::path& path) {
    const std::string bytes = PngFileBytes(picture);
    if (bytes.empty()) {
        return {ENOMEM};
    }
    return WriteFileAtomically(path, bytes);
}

std::string ChartPdfBytes(const CDataLoggerDoc& doc, const ViewSettings& settings) {
    return OnePagePdf(QPageLayout::Landscape, {}, [&](QPdfWriter& writer, QPainter& painter) {
        DrawChartForPrint(painter, QSize(writer.width(), writer.height()), doc, settings,
                          kPaperSettings);
    });
}

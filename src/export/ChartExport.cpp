#include "export/ChartExport.h"

#include "chart/PrintDrawing.h"
#include "document/DataLoggerDoc.h"
#include "export/BitmapFile.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Paper lines are 10 pixels wide; at 600 dots per inch that is the usual hairline of a chart.
constexpr int kPdfResolution = 600;

std::string BufferBytes(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

QImage RenderChartBitmap(const CDataLoggerDoc& doc, const ViewSettings& settings, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    DrawChartForPrint(painter, size, doc, settings, kBitmapSettings);
    return picture;
}

FileWriteResult WriteBitmapFile(const QImage& picture, const std::filesystem::path& path) {
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    const PixelRows rows{rgb.width(), rgb.height(), rgb.constBits(), rgb.bytesPerLine()};
    return WriteFileAtomically(path, BitmapFileBytes(rows));
}

std::string PngFileBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return BufferBytes(bytes);
}

std::string ChartPdfBytes(const CDataLoggerDoc& doc, const ViewSettings& settings) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("Termix"));
        QPainter painter(&writer);
        DrawChartForPrint(painter, QSize(writer.width(), writer.height()), doc, settings,
                          kPaperSettings);
    }
    return BufferBytes(bytes);
}

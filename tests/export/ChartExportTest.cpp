// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ChartExport.h"

#include "SaveAsSupport.h"
#include "chart/ViewSettings.h"
#include "support/ConfigBuilder.h"

namespace {

CDataLoggerDoc& Ramp(CDataLoggerDoc& doc, int n) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back(static_cast<std::int16_t>(50 + (i * 13) % 200));
    doc.SetRecording(ConfigBuilder().Period(60).Stamp({2020, 1, 1, 0, 0, 0}).Alarms(5, 20),
                     std::move(samples));
    return doc;
}

} // namespace

// Qt's own BMP reader gives back exactly the picture drawn: an independent check of the layout
// on a real chart, at the two widths whose rows differ in padding.
TEST(ChartExport, BitmapFileReadsBackAsThePicture) {
    TempDir dir;
    CDataLoggerDoc doc;
    Ramp(doc, 500);
    for (const QSize size : {QSize(1023, 300), QSize(1920, 1080)}) {
        const QImage picture = RenderChartBitmap(doc, ViewSettings{}, size);
        ASSERT_TRUE(WriteBitmapFile(picture, dir / "c.bmp").Ok());
        const std::string bytes = FileBytes(dir / "c.bmp");
        EXPECT_EQ(bytes.size(), 54U + static_cast<std::size_t>(((24 * size.width() + 31) / 32) * 4 *
                                                               size.height()));
        EXPECT_EQ(DecodedBitmap(bytes), picture) << size.width();
    }
}

TEST(ChartExport, WhitePictureWithoutAChart) {
    CDataLoggerDoc doc;
    QImage white(QSize(200, 100), QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(RenderChartBitmap(doc, ViewSettings{}, {200, 100}), white);
}

// A chart's few colours go into a palette; a picture with more colours than that stays whole.
TEST(ChartExport, PngHoldsThePictureExactly) {
    CDataLoggerDoc doc;
    Ramp(doc, 500);
    QImage many(300, 20, QImage::Format_RGB32);
    for (int x = 0; x < many.width(); ++x)
        for (int y = 0; y < many.height(); ++y)
            many.setPixel(x, y, qRgb(x % 256, x / 256, y));
    for (const QImage& picture : {RenderChartBitmap(doc, ViewSettings{}, {640, 480}), many}) {
        const std::string png = PngFileBytes(picture);
        const QImage decoded = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                                static_cast<int>(png.size()), "PNG");
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), picture) << picture.width();
    }
}

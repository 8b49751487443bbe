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

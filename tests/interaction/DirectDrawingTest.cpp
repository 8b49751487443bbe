// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/DirectDrawing.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Each pixel gets an opaque random colour from the fixed seed 7, so every run sees the same image.
// XOR with 0x00FFFFFF always changes a colour, so any inverted pixel shows up as a difference.
QImage Noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, 0xFF000000u | (random.generate() & 0x00FFFFFFu));
        }
    }
    return image;
}

TEST(DirectDrawing, BandFrameIsItsOwnInverseForEveryShape) {
    const QImage original = Noise(64, 48);
    QImage image = original;
    const BandRect bands[] = {
        {10, 10, 30, 20}, {10, 10, 11, 20}, {10, 10, 30, 11},
        {10, 10, 11, 11}, {10, 10, 12, 12}, {-5, 10, 30, 60}, // partly beyond the image
        {-9, -9, -2, -2},                                     // wholly beyond it
        {20, 20, 20, 30},                                     // empty
    };
    // Each band is framed, every changed pixel is checked, and then the same frame is drawn again,
    // which must restore the original exactly.
    for (const BandRect& band : bands) {
        QRect changed;
        // The callback is given each changed rectangle, and their union must cover every changed
        // pixel.
        InvertBandFrame(image, band, [&](const QRect& r) { changed = changed.united(r); });
        int inverted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != original.pixel(x, y)) {
                    ++inverted;
                    EXPECT_EQ(image.pixel(x, y), original.pixel(x, y) ^ 0x00FFFFFFu);
                    // Only pixels whose x + y is even are inverted, a dotted checkerboard rather
                    // than a solid line.
                    EXPECT_EQ((x + y) % 2, 0);
                    EXPECT_TRUE(changed.contains(x, y));
                }
            }
        }
        // Pixels change exactly when the band is non-empty and its right edge is above 0. For
        // example, {-9, -9, -2, -2} has right -2, so nothing shows.
        EXPECT_EQ(inverted > 0, !band.IsEmpty() && band.right > 0)
            << band.left << " " << band.right;
        // An empty callback is accepted when the caller does not need the changed area.
        InvertBandFrame(image, band, {});
        EXPECT_EQ(image, original);
    }
}

TEST(DirectDrawing, MovingTheBandLeavesOnlyTheNewFrame) {
    const QImage original = Noise(64, 48);
    QImage moved = original;
    InvertBandFrame(moved, {5, 5, 40, 30}, {});
    // Drawing the old frame a second time erases it, so only the new frame should remain.
    InvertBandFrame(moved, {5, 5, 40, 30}, {});
    InvertBandFrame(moved, {5, 5, 20, 40}, {});
    QImage direct = original;
    InvertBandFrame(direct, {5, 5, 20, 40}, {});
    EXPECT_EQ(moved, direct);
}

TEST(DirectDrawing, CursorLineIsNotXorWithRed) {
    const QImage original = Noise(40, 30);
    QImage image = original;
    // The returned rectangle is column 7, from row 3 up to but not including 24, so its height is
    // 24 - 3 = 21.
    EXPECT_EQ(InvertCursorLine(image, 7, 3, 24), QRect(7, 3, 1, 21));
    for (int y = 0; y < 30; ++y) {
        const QRgb expected =
            y >= 3 && y < 24 ? (original.pixel(7, y) ^ 0x0000FFFFu) : original.pixel(7, y);
        EXPECT_EQ(image.pixel(7, y), expected) << y;
    }
    InvertCursorLine(image, 7, 3, 24);
    EXPECT_EQ(image, original);

    // The same pixels as the painter's NOT-XOR raster operation with a red pen.
    QImage painted = original;
    {
        QPainter painter(&painted);
        // NOT(red XOR pixel) leaves red unchanged and flips green and blue, the same as pixel ^
        // 0x0000FFFF.
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        painter.fillRect(QRect(7, 3, 1, 21), QColor(255, 0, 0));
    }
    InvertCursorLine(image, 7, 3, 24);
    EXPECT_EQ(image, painted);
    InvertCursorLine(image, 7, 3, 24);

    // Column 40 lies beyond a 40-wide image, so nothing changes and the returned rectangle is
    // empty.
    EXPECT_TRUE(InvertCursorLine(image, 40, 3, 24).isEmpty());
    EXPECT_EQ(image, original);
}

} // namespace

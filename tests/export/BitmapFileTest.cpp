// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/BitmapFile.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Reads size bytes starting at offset at as one little-endian number, taking the highest byte
// first and shifting each earlier one in below it. For example, the bytes 36 00 00 00 at offset 10
// give 54.
std::uint32_t Le(const std::string& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// A picture whose every pixel tells its place: blue = x, green = x >> 8, red = y.
std::vector<std::uint8_t> Pattern(int w, int h, std::ptrdiff_t stride) {
    // Every byte starts as 0xEE, so the bytes past each row's pixels (the stride gap) stay
    // non-zero. A writer that copied them into the file would then fail the zero-padding check
    // below.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride * h), 0xEE);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each source pixel is four bytes in blue, green, red, alpha order; the file is
            // expected to keep only the first three.
            std::uint8_t* p = bits.data() + y * stride + x * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(x >> 8);
            p[2] = static_cast<std::uint8_t>(y);
            p[3] = 0xFF;
        }
    }
    return bits;
}

} // namespace

TEST(BitmapFile, LayoutForWidths1023And1920) {
    struct Case {
        int width;
        std::uint32_t rowBytes;
        int padding;
    };
    // A row's bytes are width * 3 rounded up to a multiple of 4. For 1023 that is 3069, which
    // rounds to 3072 and leaves 3 padding bytes; for 1920 it is 5760, already a multiple of 4, so
    // there is no padding.
    const Case cases[] = {{1023, 3072, 3}, {1920, 5760, 0}};
    const int h = 5;
    for (const Case& c : cases) {
        // Rows of the source a little longer than the pixels, as a picture's may be.
        const std::ptrdiff_t stride = c.width * 4 + 8;
        const std::vector<std::uint8_t> bits = Pattern(c.width, h, stride);
        const std::string file = BitmapFileBytes({c.width, h, bits.data(), stride});
        SCOPED_TRACE(c.width);

        EXPECT_EQ(BitmapRowBytes(24, c.width), c.rowBytes);
        // 54 is the 14-byte file header plus the 40-byte info header, with no bytes between them
        // and the pixel rows.
        ASSERT_EQ(file.size(), 54U + c.rowBytes * h);
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(Le(file, 2, 4), file.size());
        EXPECT_EQ(Le(file, 6, 4), 0U);   // both reserved words
        EXPECT_EQ(Le(file, 10, 4), 54U); // no colour table
        EXPECT_EQ(Le(file, 14, 4), 40U);
        EXPECT_EQ(Le(file, 18, 4), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(Le(file, 22, 4), static_cast<std::uint32_t>(h)); // positive: bottom-up
        EXPECT_EQ(Le(file, 26, 2), 1U);
        EXPECT_EQ(Le(file, 28, 2), 24U);
        // Offsets 30 to 53 are the info header's compression, image size, resolutions and colour
        // counts, all expected to be zero.
        for (std::size_t at = 30; at < 54; at += 4)
            EXPECT_EQ(Le(file, at, 4), 0U) << at;

        for (int row = 0; row < h; ++row) {
            const std::size_t start = 54 + static_cast<std::size_t>(row) * c.rowBytes;
            const int y = h - 1 - row; // the bottom row of the picture comes first
            // Pixels 255 and 256 straddle the byte boundary, so green changes from 0 to 1 there;
            // width - 1 is the last pixel before any padding.
            for (const int x : {0, 1, 255, 256, c.width - 1}) {
                const std::size_t at = start + static_cast<std::size_t>(x) * 3;
                // The three stored bytes read back as blue | green << 8 | red << 16. For example,
                // x = 256 in picture row y = 4 must read 0x040100.
                EXPECT_EQ(Le(file, at, 3),
                          static_cast<std::uint32_t>((x & 0xFF) | ((x >> 8) << 8) | (y << 16)))
                    << "row " << row << " x " << x;
            }
            for (int i = 0; i < c.padding; ++i)
                EXPECT_EQ(file[start + static_cast<std::size_t>(c.width) * 3 +
                               static_cast<std::size_t>(i)],
                          '\0');
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/BitmapFile.h"

namespace {

// Stores the low 16 bits little-endian, as the bitmap format wants: 0x1234 lands as bytes 34 12.
void Put16(std::string& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x00012345 lands as 45 23 01 00.
void Put32(std::string& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

} // namespace

std::string BitmapFileBytes(const PixelRows& picture) {
    const int w = picture.width > 0 ? picture.width : 0;
    const int h = picture.height > 0 ? picture.height : 0;
    // A row of width 5 holds 15 pixel bytes and is rounded up to 16; the padding byte keeps the
    // zero the string was filled with.
    const auto rowBytes = static_cast<std::size_t>(BitmapRowBytes(24, w));
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(h);

    std::string out(kBitmapHeaderSize + pixelBytes, '\0');
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, kBitmapHeaderSize);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<std::uint32_t>(w));
    // A positive height tells readers that the rows are stored bottom-up.
    Put32(out, 22, static_cast<std::uint32_t>(h));
    Put16(out, 26, 1);
    Put16(out, 28, 24);
    // Compression, image size, resolutions and colour counts stay 0.

    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src =
            picture.bits + static_cast<std::ptrdiff_t>(y) * picture.bytesPerLine;
        // Source row y goes to stored row h-1-y, so the top row of the picture ends up last in the
        // file.
        char* dst = out.data() + kBitmapHeaderSize + rowBytes * static_cast<std::size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            dst[0] = static_cast<char>(src[0]);
            dst[1] = static_cast<char>(src[1]);
            dst[2] = static_cast<char>(src[2]);
            dst += 3;
            // Only three of each pixel's four bytes were copied, so the unused byte is skipped.
            src += 4;
        }
    }
    return out;
}

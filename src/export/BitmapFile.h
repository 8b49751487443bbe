// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A picture of 32-bit pixels as they lie in memory: blue, green, red and an unused byte each,
// the top row first.
struct PixelRows {
    int width = 0;
    int height = 0;
    const std::uint8_t* bits = nullptr;
    std::ptrdiff_t bytesPerLine = 0;
};

inline constexpr int kBitmapHeaderSize = 54; // file header 14, information header 40

// Bytes in one stored row of n bits per pixel: whole 32-bit words.
inline std::int64_t BitmapRowBytes(int bitsPerPixel, int width) {
    return ((static_cast<std::int64_t>(bitsPerPixel) * width + 31) / 32) * 4;
}

// The Windows bitmap file of the picture, uncompressed, 24 bits per pixel (every desktop this
// program runs on is deeper than 8 bits, so the file never needs a colour table): "BM"
// header, 40-byte information header, then the rows bottom-up, blue-green-red, each filled up
// with zero bytes to a multiple of 4.
std::string BitmapFileBytes(const PixelRows& picture);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AtomicFile.h"

#include <QImage>
#include <QSize>
#include <filesystem>
#include <string>

class CDataLoggerDoc;
struct ViewSettings;

// The bitmap export's picture: the document's window as the paper drawing draws it in bitmap
// mode (screen-thin lines and markers, the plot filled with the scheme's colour), on white,
// laid out over the whole picture. White only when there is no chart to draw. A null picture
// when its pixels cannot be allocated.
QImage RenderChartBitmap(const CDataLoggerDoc& doc, const ViewSettings& settings, QSize size);

// Writes the picture as an uncompressed 24-bit Windows bitmap (BitmapFileBytes) in one go. A
// null picture, or one whose file does not fit into memory, fails with ENOMEM and leaves the
// file as it was.
FileWriteResult WriteBitmapFile(const QImage& picture, const std::filesystem::path& path);

// The same picture as PNG bytes; empty when they cannot be made (a null picture, no memory).
std::string PngFileBytes(const QImage& picture);

// Writes PngFileBytes; fails with ENOMEM, leaving the file as it was, when they are empty.
FileWriteResult WritePngFile(const QImage& picture, const std::filesystem::path& path);

// One landscape A4 page in the paper drawing (wide lines, no plot fill), as vector PDF.
std::string ChartPdfBytes(const CDataLoggerDoc& doc, const ViewSettings& settings);

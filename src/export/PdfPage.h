#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>
#include <string>

class QPainter;
class QPdfWriter;

// Every PDF the program writes: one A4 page without margins at this many dots per inch.
inline constexpr int kPdfResolution = 600;

// The bytes of a one-page A4 PDF on which draw paints; the page's size in device pixels is
// the writer's width() and height().
std::string OnePagePdf(QPageLayout::Orientation orientation, const QString& title,
                       const std::function<void(QPdfWriter& writer, QPainter& painter)>& draw);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartDrawing.h"

#include <QRect>

class QPainter;

// The summary's own chart of the window inside area (device pixels): a value axis that holds
// the samples and both limits at round steps (SummaryValueAxis), the time axis ticked as the
// chart's, the trace solid, and each limit a dashed line of its own colour labelled with its
// value. Vector lines and real text; nothing drawn for a window outside the samples.
void DrawSummaryChart(QPainter& painter, const QRect& area, const ChartData& data);

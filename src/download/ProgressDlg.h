// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/ProgressWindow.h"

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QProgressBar;

// Where the progress window stands: centred across the chart, one window height below the
// chart's top edge. chart is the chart's client area in screen coordinates, outer the
// window's size with its frame.
QPoint ProgressWindowPlace(const QRect& chart, QSize outer);

// The small window that shows how far a data read has come. The link shows it before the
// first page (over the main window's chart), moves its bar after every page and hides it after
// the last page or a failure.
class CProgressDlg final : public QFrame, public ProgressWindow {
    Q_OBJECT
public:
    static constexpr int kDialogId = 157;
    static constexpr int kProgressId = 1090;

    // chart: the widget the window stands over; none, and it stands where it was.
    CProgressDlg(QWidget* owner, const QWidget* chart);

    void Create() override;
    void SetRange(int lo, int hi) override;
    void SetPos(int pos) override;
    void Destroy() override;

    QProgressBar* m_progress;

private:
    QPointer<const QWidget> m_chart;
};

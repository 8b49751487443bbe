// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class CDataLoggerDoc;
class QLabel;
class QPlainTextEdit;

// The figures of the samples the chart shows, in a window of its own beside the chart (not
// modal): it follows every zoom, and its text can be copied as a whole.
class StatisticsWindow final : public QDialog {
public:
    StatisticsWindow(const CDataLoggerDoc& doc, QWidget* parent);

    // Reads the document's window anew; cheap enough for every paint.
    void Refresh();
    QString Text() const;

private:
    const CDataLoggerDoc& m_doc;
    QPlainTextEdit* m_text = nullptr;
};

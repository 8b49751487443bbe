// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What the comparison window saves.
enum class CompareOutput {
    Png,    // the chart, 1920 x 1080
    Pdf,    // the chart on one A4 page
    Csv,    // every shown sample, long form
    Report, // the study report
};

// Asks where to save one of the comparison's files; tests answer without a window.
class CompareSaveDialog {
public:
    virtual ~CompareSaveDialog() = default;
    // The path as typed (the caller adds the extension); empty when the user cancelled.
    virtual QString AskSavePath(QWidget* parent, CompareOutput output) = 0;
};

// Asks for the recordings to compare; tests answer without a window.
class CompareFilesDialog {
public:
    virtual ~CompareFilesDialog() = default;
    // The chosen full paths; empty when the user cancelled.
    virtual QStringList AskOpenPaths(QWidget* parent) = 0;
};

class QtCompareSaveDialog final : public CompareSaveDialog {
public:
    QString AskSavePath(QWidget* parent, CompareOutput output) override;
};

class QtCompareFilesDialog final : public CompareFilesDialog {
public:
    QStringList AskOpenPaths(QWidget* parent) override;
};

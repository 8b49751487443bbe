// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

// The pages of a PDF file as its page objects tell; -1 when the file is missing or no PDF.
inline int PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF-"))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(bytes).count(page));
}

// poppler's tools read a PDF as a viewer does; empty when they are not installed.
inline QString PopplerTool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The text a reader can search and copy, as pdftotext extracts it; empty when that fails.
inline QString PdfText(const QString& path) {
    QProcess tool;
    tool.start(PopplerTool("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The document's title as pdfinfo reads it from the information dictionary; empty when that
// fails.
inline QString PdfInfoTitle(const QString& path) {
    QProcess tool;
    tool.start(PopplerTool("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Title:")))
            return line.mid(6).trimmed();
    }
    return {};
}

// The first page rendered at the given resolution; null when that fails.
inline QImage PdfFirstPage(const QString& path, int dotsPerInch) {
    QProcess tool;
    tool.start(PopplerTool("pdftoppm"),
               {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dotsPerInch),
                QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"), path});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    return QImage::fromData(tool.readAllStandardOutput(), "PNG");
}

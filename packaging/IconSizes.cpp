// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon at the sizes of the hicolor theme: icon-sizes SOURCE.png OUTDIR
// NAME SIZE... gives OUTDIR/SIZExSIZE/apps/NAME.png for each size.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

// Exits with 2 on bad usage or a non-positive size, and with 1 when the source cannot be read or
// an output cannot be written. Sizes listed before a failing one have already been written.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: icon-sizes SOURCE.png OUTDIR NAME SIZE...\n", stderr);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "icon-sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, so an argument such as "abc" is refused as a
        // bad size.
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "icon-sizes: bad size %s\n", argv[i]);
            return 2;
        }
        // Both %2 markers take the size, so outDir "icons" and size 48 give "icons/48x48/apps".
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        // A source already this wide is saved as it is. Any other source is scaled with its aspect
        // ratio kept, so a non-square source gives an icon whose longer side equals the size.
        const QImage image = size == source.width() ? source
                                                    : source.scaled(size, size, Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation);
        if (!QDir().mkpath(dir) || !image.save(dir + QLatin1Char('/') + name + ".png", "PNG")) {
            std::fprintf(stderr, "icon-sizes: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}

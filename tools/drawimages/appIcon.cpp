/*
 * Draws the application icon once in 256-unit coordinates and writes it as a PNG at each hicolor
 * size and as an SVG. writeThemeIcons scales the painter for each size, so paintIcon never
 * changes. Each file's folder is made before it is written. The first failure prints its path and
 * ends the run with false.
 */
#include "appIcon.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

// Drawn on a 256-unit square, scaled to each size.
constexpr int kUnits = 256;
// Each size becomes a "<size>x<size>" folder of the theme.
const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The blue scheme of the panel's artwork.
const QColor kFill(84, 128, 186);
const QColor kDeep(44, 80, 130);
const QColor kLight(235, 235, 235);

// The logo's ring over a plank of keys, on a rounded tile.
void paintIcon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kFill);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

    p.setPen(QPen(kLight, 16));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 96), 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(kDeep);
    p.drawEllipse(QPointF(128, 96), 13, 13);

    const QRectF plank(36, 164, 184, 48);
    p.setBrush(kLight);
    p.drawRoundedRect(plank, 10, 10);
    constexpr int keys = 8;
    p.setPen(QPen(kDeep, 5));
    for (int key = 1; key < keys; ++key) {
        // Seven lines make eight keys: key 4 gives 36 + 184 * 4 / 8 = 128, the tile's centre.
        const qreal x = plank.left() + plank.width() * key / keys;
        p.drawLine(QPointF(x, plank.top() + 8), QPointF(x, plank.bottom() - 8));
    }
}

bool fail(const QString &path)
{
    // Returns false so that callers can return its result directly.
    std::fprintf(stderr, "drawimages: cannot write %s\n", qPrintable(path));
    return false;
}

QString themeFile(const QDir &folder, const QString &size, const QString &file)
{
    return folder.filePath(QString("hicolor/%1/apps/%2").arg(size, file));
}

}

bool AppIcon::writeThemeIcons(const QString &folder, const QString &name)
{
    const QDir out(folder);
    for (const int size : kSizes) {
        const QString path = themeFile(out, QString("%1x%1").arg(size), name + ".png");
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // For size 16 the scale is 16 / 256 = 0.0625, so the 240-unit tile becomes 15 pixels.
        painter.scale(qreal(size) / kUnits, qreal(size) / kUnits);
        paintIcon(painter);
        painter.end();
        // The image is drawn premultiplied and saved as plain ARGB32.
        if (!out.mkpath(QFileInfo(path).path()) || !image.convertToFormat(QImage::Format_ARGB32).save(path))
            return fail(path);
    }

    const QString svgPath = themeFile(out, "scalable", name + ".svg");
    if (!out.mkpath(QFileInfo(svgPath).path()))
        return fail(svgPath);
    QSvgGenerator svg;
    svg.setFileName(svgPath);
    svg.setSize(QSize(kUnits, kUnits));
    svg.setViewBox(QRect(0, 0, kUnits, kUnits));
    svg.setTitle("N-Plank Editor");
    QPainter painter;
    if (!painter.begin(&svg))
        return fail(svgPath);
    paintIcon(painter);
    // The SVG is complete only once end() succeeds, so its result decides success.
    return painter.end() || fail(svgPath);
}

// Draws the editor's artwork: every caption, slider half, title, logo and indicator image of
// the compiled-in resource collection, in each colour scheme, and writes the collection file
// that lists them. Each image is drawn twice: at its size, and at twice its size for screens of
// twice the density ("name@2x.png", which Qt picks there). Run it after changing the art:
//
//     drawimages <repository>/ui
//
// With "icons", it draws the application's icon into a hicolor theme folder instead (the build
// does this for the installed files):
//
//     drawimages icons <folder> <icon name>
//
// The captions are set in the interface font, so League Spartan must be installed.

#include "appIcon.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

const char kFontFamily[] = "League Spartan";

struct Scheme
{
    const char *name;
    QColor fill;   // caption bars and the filled half of the sliders
    QColor text;   // text set on the fill
    QColor deep;   // marks and secondary text on the window's grey
};

// Grey is what the window shows; the others are the same art in their colour.
const Scheme kSchemes[] = {
    {"grey", QColor(169, 169, 169), QColor(235, 235, 235), QColor(112, 112, 112)},
    {"blue", QColor(84, 128, 186), QColor(235, 235, 235), QColor(44, 80, 130)},
    {"pink", QColor(214, 112, 160), QColor(235, 235, 235), QColor(150, 60, 104)},
    {"green", QColor(98, 164, 112), QColor(235, 235, 235), QColor(50, 108, 64)},
    {"purple", QColor(138, 104, 184), QColor(235, 235, 235), QColor(88, 58, 130)},
    // The high-contrast look: dark bars and panels, white letters, light marks.
    {"contrast", QColor(64, 64, 64), QColor(255, 255, 255), QColor(214, 214, 214)},
};

// The light inner panel the captions and sliders sit on.
const QColor kPanel(235, 235, 235);

QFont interfaceFont(int pixelSize, QFont::Weight weight, qreal letterSpacing = 0)
{
    QFont font(kFontFamily);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Caption text in the style of the panel: capitals, slightly spaced, left-aligned with the
// same inset as the number fields' digits, centred on the bar's height.
void drawCaption(QPainter &p, const QRect &bar, const QString &caption, const QColor &colour)
{
    p.setFont(interfaceFont(13, QFont::Medium, 0.8));
    p.setPen(colour);
    p.drawText(bar.adjusted(10, 2, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void captionBar(QPainter &p, const QSize &size, const Scheme &s, const QString &caption)
{
    p.fillRect(QRect(QPoint(), size), s.fill);
    drawCaption(p, QRect(QPoint(), size), caption, s.text);
}

// The empty half of a slider, right of the handle; the filled half, left of it, is a caption
// bar. The caption sits at the same place in both, so it reads as one.
void sliderEmpty(QPainter &p, const QSize &size, const Scheme &s, const QString &caption)
{
    const QRect bar(QPoint(), size);
    p.fillRect(bar, kPanel);
    p.setPen(QPen(s.fill, 2));
    p.drawRect(QRectF(bar).adjusted(1, 1, -1, -1));
    drawCaption(p, bar, caption, s.fill);
}

void title(QPainter &p, const QSize &size, const Scheme &s, const QString &caption)
{
    // The label that shows the title starts above the window's top edge: keep the art clear
    // of the top 6 pixels.
    p.setPen(s.text);
    p.setFont(interfaceFont(46, QFont::Bold, 1.5));
    p.drawText(QRect(0, 12, size.width(), 48), Qt::AlignHCenter | Qt::AlignBottom, caption);
    p.setPen(s.deep);
    p.setFont(interfaceFont(13, QFont::Medium, 7));
    p.drawText(QRect(0, 62, size.width() + 7, 18), Qt::AlignHCenter | Qt::AlignVCenter, "EDITOR");
}

void logo(QPainter &p, const QSize &size, const Scheme &s, const QString &caption)
{
    // Shown centred in a label that runs past the window's bottom and right edges: the mark
    // keeps to the upper left of the image.
    const QRectF ring(12, 12, 20, 20);
    p.setPen(QPen(s.text, 3));
    p.drawEllipse(ring);
    p.setBrush(s.deep);
    p.setPen(Qt::NoPen);
    p.drawEllipse(ring.center(), 3, 3);
    p.setPen(s.text);
    p.setFont(interfaceFont(14, QFont::DemiBold, 2));
    p.drawText(QRect(38, 12, size.width() - 38, 21), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void indicator(QPainter &p, const QSize &size, const Scheme &s, const QString &caption, bool on)
{
    const QPointF centre(9, size.height() / 2.0);
    if (on) {
        p.setPen(QPen(s.deep, 2));
        p.setBrush(s.text);
        p.drawEllipse(centre, 6, 6);
    } else {
        p.setPen(QPen(s.deep, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, 5.5, 5.5);
    }
    p.setPen(on ? s.text : s.deep);
    p.setFont(interfaceFont(12, QFont::Medium, 1));
    p.drawText(QRect(24, 2, size.width() - 24, size.height() - 2), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void indicatorOn(QPainter &p, const QSize &size, const Scheme &s, const QString &caption)
{
    indicator(p, size, s, caption, true);
}

void indicatorOff(QPainter &p, const QSize &size, const Scheme &s, const QString &caption)
{
    indicator(p, size, s, caption, false);
}

void settingsTitle(QPainter &p, const QSize &size, const Scheme &s, const QString &caption)
{
    p.setPen(s.text);
    p.setFont(interfaceFont(24, QFont::Bold, 3));
    p.drawText(QRect(0, 0, size.width() + 3, size.height() - 6), Qt::AlignCenter, caption);
    p.fillRect(QRect(size.width() / 2 - 24, size.height() - 4, 48, 2), s.deep);
}

// Two 3-row triangles, one up, one down, on the light combo box. Drawn pixel by pixel: at
// 5 x 13 anti-aliasing would only blur them.
void dropdownArrows(QPainter &p, const QSize &size, const Scheme &s, const QString &)
{
    const int middle = size.width() / 2;
    for (int row = 0; row < 3; ++row) {
        const int left = middle - row;
        const int right = middle + row;
        p.fillRect(QRect(QPoint(left, 3 + row), QPoint(right, 3 + row)), s.fill);
        p.fillRect(QRect(QPoint(left, 9 - row), QPoint(right, 9 - row)), s.fill);
    }
}

struct Density
{
    int ratio;
    const char *suffix; // Qt's name for the image at that density
};

const Density kDensities[] = {{1, ""}, {2, "@2x"}};

using Painter = void (*)(QPainter &, const QSize &, const Scheme &, const QString &);

struct Artwork
{
    const char *base;
    QSize size;
    Painter paint;
    const char *caption;
};

const Artwork kArtwork[] = {
    {"midi_channel", {171, 30}, captionBar, "MIDI CHANNEL"},
    {"pressure_cc", {171, 30}, captionBar, "PRESSURE CC"},
    {"tilt_cc", {171, 30}, captionBar, "TILT CC"},
    {"bend_range", {171, 30}, captionBar, "BEND RANGE"},
    {"bend_range_tilt", {171, 30}, captionBar, "TILT BEND RANGE"},
    {"velocity_sensitivity_leftside", {260, 30}, captionBar, "VELOCITY SENSITIVITY"},
    {"pressure_sensitivity_leftside", {260, 30}, captionBar, "PRESSURE SENSITIVITY"},
    {"tilt_sensitivity_leftside", {260, 30}, captionBar, "TILT SENSITIVITY"},
    {"velocity_sensitivity_rightside", {260, 30}, sliderEmpty, "VELOCITY SENSITIVITY"},
    {"pressure_sensitivity_rightside", {260, 30}, sliderEmpty, "PRESSURE SENSITIVITY"},
    {"tilt_sensitivity_rightside", {260, 30}, sliderEmpty, "TILT SENSITIVITY"},
    {"nplank_title", {256, 94}, title, "N-PLANK"},
    {"logo_orx", {126, 56}, logo, "ORVALIX"},
    {"connected_indicator_off", {170, 25}, indicatorOff, "NOT CONNECTED"},
    {"connected_indicator_on", {170, 25}, indicatorOn, "CONNECTED"},
    {"no_service_indicator", {170, 25}, indicatorOff, "NO MIDI SERVICE"},
    {"settings_title", {177, 39}, settingsTitle, "SETTINGS"},
    {"dropdown_arrows", {5, 13}, dropdownArrows, ""},
};

// The painters draw in the image's own size whatever the density.
QImage draw(const Artwork &art, const Scheme &scheme, int density)
{
    QImage image(art.size * density, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(density);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    art.paint(painter, art.size, scheme, QString::fromLatin1(art.caption));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool writeCollection(const QString &path, const QStringList &files)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "<RCC>\n    <qresource prefix=\"/ui\">\n";
    for (const QString &name : files)
        out << "        <file>ui_images/" << name << "</file>\n";
    out << "    </qresource>\n</RCC>\n";
    return true;
}

}

int main(int argc, char *argv[])
{
    // Draws into images only: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && !std::strcmp(argv[1], "icons"))
        return AppIcon::writeThemeIcons(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawimages <ui folder> | drawimages icons <folder> <icon name>\n");
        return 2;
    }
    if (QFontInfo(QFont(kFontFamily)).family() != kFontFamily) {
        std::fprintf(stderr, "drawimages: the font %s is not installed\n", kFontFamily);
        return 1;
    }

    const QDir ui(QString::fromLocal8Bit(argv[1]));
    if (!ui.mkpath("ui_images")) {
        std::fprintf(stderr, "drawimages: cannot create %s/ui_images\n", argv[1]);
        return 1;
    }
    QStringList files;
    for (const Artwork &art : kArtwork) {
        for (const Scheme &scheme : kSchemes) {
            for (const Density &density : kDensities) {
                const QString name = QString("%1_%2%3.png").arg(art.base, scheme.name, density.suffix);
                if (!draw(art, scheme, density.ratio).save(ui.filePath("ui_images/" + name))) {
                    std::fprintf(stderr, "drawimages: cannot write %s\n", qPrintable(name));
                    return 1;
                }
                files << name;
            }
        }
    }
    if (!writeCollection(ui.filePath("resources.qrc"), files)) {
        std::fprintf(stderr, "drawimages: cannot write resources.qrc\n");
        return 1;
    }
    return 0;
}

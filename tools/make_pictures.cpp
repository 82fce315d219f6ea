// Paints the program's own pictures: the view background, the dialog and print logos and the
// login dialog's bitmaps. Run once; its output is checked in under src/res/.
//   make_pictures <defaults folder> <dialog picture folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Each painter function builds an opaque RGB32 image from fixed shapes, and main hands the result
// straight to save, which encodes it and reports a failure on stderr. drawMark is the shared
// drawing, scaled into the background, the logos and the login picture; the key and cross bitmaps
// stand alone. No input is read, so apart from the font found for the logo text the pictures
// follow from the constants here.
const QColor kWood(164, 108, 58);
const QColor kWoodDark(110, 68, 34);
const QColor kBlue(40, 84, 150);

// The program's mark: a small armchair in a rounded square.
void drawMark(QPainter& p, const QRectF& box)
{
    // The restore at the end undoes the scaling, pen, brush and render hints, so callers go on
    // painting in image pixels.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // From here the mark is drawn on a 100 by 100 grid. In a box of 44 pixels one unit is 0.44
    // pixel, so the 96 unit square comes out about 42 pixels wide.
    p.scale(box.width() / 100.0, box.height() / 100.0);
    QLinearGradient bg(0, 0, 0, 100);
    bg.setColorAt(0, QColor(70, 120, 190));
    bg.setColorAt(1, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 18, 18);
    // Order matters from here: later parts cover earlier ones. The seat hides the back from y 52
    // to 58, and the arms hide the seat's ends.
    p.setBrush(kWood);
    p.drawRoundedRect(QRectF(24, 18, 52, 40), 8, 8);   // back
    p.setBrush(QColor(196, 142, 84));
    p.drawRoundedRect(QRectF(20, 52, 60, 16), 6, 6);   // seat
    p.setBrush(kWoodDark);
    p.drawRoundedRect(QRectF(14, 40, 12, 30), 5, 5);   // arms
    p.drawRoundedRect(QRectF(74, 40, 12, 30), 5, 5);
    p.drawRect(QRectF(22, 68, 6, 14));                 // legs
    p.drawRect(QRectF(72, 68, 6, 14));
    p.restore();
}

QImage background()
{
    QImage img(1024, 768, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 768);
    sky.setColorAt(0, QColor(232, 240, 250));
    sky.setColorAt(0.65, QColor(205, 222, 240));
    sky.setColorAt(1, QColor(236, 226, 208));
    p.fillRect(img.rect(), sky);
    // Soft floor boards.
    p.setPen(QPen(QColor(214, 196, 168), 2));
    // The upper ends are pulled towards x 512 to give perspective: the line that ends at x 950 on
    // the bottom edge starts at 643.4 on y 560.
    for (int x = -400; x < 1024; x += 90)
        p.drawLine(QPointF(512 + (x - 512) * 0.3, 560), QPointF(x, 768));
    p.setPen(Qt::NoPen);
    // The gradient's radius equals the ellipse's, so the white has faded to nothing at the rim and
    // no edge shows.
    QRadialGradient glow(760, 180, 420);
    glow.setColorAt(0, QColor(255, 255, 255, 150));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(760, 180), 420, 420);
    // A faint mark in the lower right corner.
    p.setOpacity(0.18);
    // drawMark sets no opacity of its own, so the 0.18 applies to each shape, and overlapping
    // parts show through one another.
    drawMark(p, QRectF(780, 500, 200, 200));
    return img;
}

QImage logo(int w, int h, bool withName)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Mark and text follow from the size: at 160 by 48 the side is 44, the text is 19 pixels high
    // and starts at x 52.
    const int side = qMin(w, h) - 4;
    drawMark(p, QRectF(2, (h - side) / 2.0, side, side));
    if (withName) {
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f(u"Noto Sans CJK SC"_s);
        f.setPixelSize(h * 2 / 5);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(QRect(side + 8, 0, w - side - 10, h), Qt::AlignVCenter | Qt::AlignLeft,
                   u"Quenlo"_s);
    }
    return img;
}

// The 登录 picture: a key; the 取消 picture: a cross. Grey background to match the dialog.
QImage keyBitmap(int w, int h, bool hover)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(201, 201, 201));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the colour depends on hover, so the shape stays in place when the two pictures are
    // swapped.
    const QColor c = hover ? QColor(210, 150, 20) : QColor(150, 110, 20);
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, h / 2.0 - 4, 8, 8));
    p.drawLine(QPointF(9.5, h / 2.0), QPointF(w - 1.5, h / 2.0));
    p.drawLine(QPointF(w - 3.5, h / 2.0), QPointF(w - 3.5, h / 2.0 + 4));
    p.drawLine(QPointF(w - 7, h / 2.0), QPointF(w - 7, h / 2.0 + 3));
    return img;
}

QImage crossBitmap(int w, int h, bool hover)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(201, 201, 201));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = hover ? QColor(220, 40, 40) : QColor(160, 40, 40);
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
    // At 22 by 18 this gives s = 12 and o = (5, 3). The margin of 3 leaves room for the round
    // caps, which reach 1.5 pixels past the ends.
    const qreal s = qMin(w, h) - 6;
    const QPointF o((w - s) / 2.0, (h - s) / 2.0);
    p.drawLine(o, o + QPointF(s, s));
    p.drawLine(o + QPointF(s, 0), o + QPointF(0, s));
    return img;
}

// The login dialog's picture: the mark with a small person in front.
QImage loginPicture()
{
    QImage img(48, 48, QImage::Format_RGB32);
    img.fill(QColor(201, 201, 201));
    QPainter p(&img);
    drawMark(p, QRectF(0, 0, 40, 40));
    // Needed again, because drawMark restored the painter's earlier hints.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(60, 150, 80));
    p.drawEllipse(QRectF(30, 26, 10, 10));
    // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse, the
    // shoulders from y 35 to 46.
    p.drawPie(QRectF(25, 35, 20, 22), 0, 180 * 16);
    return img;
}

bool save(const QImage& img, const QString& path, const char* format)
{
    // 92 is the JPEG quality; BMP pixels are stored uncompressed.
    if (!img.save(path, format, 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is built, which is when Qt loads its platform
    // plugin; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_pictures <defaults folder> <dialog picture folder>\n");
        return 2;
    }
    const QString defaults = QString::fromLocal8Bit(argv[1]) + u'/';
    const QString dialogs = QString::fromLocal8Bit(argv[2]) + u'/';
    QDir().mkpath(defaults);
    QDir().mkpath(dialogs);
    bool ok = save(background(), defaults + u"背景.jpg"_s, "JPG");
    // save stands to the left of &&, so the remaining pictures are still written after a failure
    // while ok stays false.
    ok = save(logo(160, 48, true), defaults + u"logo.bmp"_s, "BMP") && ok;
    ok = save(logo(200, 60, true), defaults + u"logoPrint.bmp"_s, "BMP") && ok;
    ok = save(loginPicture(), dialogs + u"login.bmp"_s, "BMP") && ok;
    ok = save(keyBitmap(20, 17, false), dialogs + u"loginOk.bmp"_s, "BMP") && ok;
    ok = save(keyBitmap(20, 17, true), dialogs + u"loginOkHover.bmp"_s, "BMP") && ok;
    ok = save(crossBitmap(22, 18, false), dialogs + u"loginCancel.bmp"_s, "BMP") && ok;
    ok = save(crossBitmap(22, 18, true), dialogs + u"loginCancelHover.bmp"_s, "BMP") && ok;
    return ok ? 0 : 1;
}

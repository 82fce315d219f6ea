/*
 * Paints the program's icons at run time with QPainter instead of loading image files. Every icon
 * function except the band background and the two command images goes through picture() and
 * render(), which set up a transparent pixmap and let drawPicture() paint one motif on a 16 x 16
 * design grid scaled to the wanted size. The functions keep no state of their own, and each call
 * paints anew. Pixmaps need a running QGuiApplication, so nothing here may be called before the
 * application object exists.
 */
#include "NavigationIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <initializer_list>

namespace navicons {

namespace {

// lighter(125) raises the brightness by a quarter; the hue stays, so a hot picture is still
// recognisable as the same one.
QColor lit(const QColor& c, bool hot)
{
    return hot ? c.lighter(125) : c;
}

// A closed outline through points of the 16 x 16 design grid, drawn at unit u.
void drawOutline(QPainter& p, qreal u, std::initializer_list<QPointF> points)
{
    // The points are scaled here rather than by the painter, because a scaled painter would also
    // widen the pen, which already holds its final width.
    QPainterPath path;
    for (const QPointF& pt : points) {
        const QPointF at(pt.x() * u, pt.y() * u);
        // An empty path has no elements, so the first point starts the figure and the later ones
        // add edges to it.
        path.elementCount() == 0 ? path.moveTo(at) : path.lineTo(at);
    }
    path.closeSubpath();
    p.drawPath(path);
}

// Paints into the square from (0, 0) to (s, s) of the painter's current coordinates. The caller
// moves the origin beforehand and supplies the background; areas outside the motif are left
// untouched.
void drawPicture(QPainter& p, Picture kind, qreal s, bool hot)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = s / 16.0; // drawing unit: the pictures are designed on a 16 x 16 grid
    // The outline grows with the picture but never gets thinner than one pixel: at size 16 the
    // unit is 1 and 0.8 is raised to 1, at size 32 the unit is 2 and the pen is 1.6 wide.
    const QPen outline(QColor(40, 40, 40), qMax<qreal>(1.0, u * 0.8));
    p.setPen(outline);
    switch (kind) {
    case Product: { // an armchair
        p.setBrush(lit(QColor(176, 112, 64), hot));
        p.drawRoundedRect(QRectF(3 * u, 2 * u, 10 * u, 7 * u), u, u);
        p.setBrush(lit(QColor(206, 140, 84), hot));
        p.drawRoundedRect(QRectF(1 * u, 7 * u, 14 * u, 5 * u), u, u);
        p.drawLine(QPointF(3 * u, 12 * u), QPointF(3 * u, 15 * u));
        p.drawLine(QPointF(13 * u, 12 * u), QPointF(13 * u, 15 * u));
        break;
    }
    case Purchase: { // a box with an arrow going in
        p.setBrush(lit(QColor(210, 170, 100), hot));
        p.drawRect(QRectF(2 * u, 8 * u, 12 * u, 7 * u));
        p.setBrush(lit(QColor(40, 160, 60), hot));
        drawOutline(p, u, {{6, 1}, {10, 1}, {10, 6}, {13, 6}, {8, 11}, {3, 6}, {6, 6}});
        break;
    }
    case Sales: { // a coin with an arrow going out
        p.setBrush(lit(QColor(240, 200, 40), hot));
        p.drawEllipse(QRectF(1 * u, 5 * u, 10 * u, 10 * u));
        p.drawLine(QPointF(6 * u, 7 * u), QPointF(6 * u, 13 * u));
        p.drawLine(QPointF(4 * u, 10 * u), QPointF(8 * u, 10 * u));
        p.setBrush(lit(QColor(40, 100, 200), hot));
        drawOutline(p, u, {{9, 1}, {15, 1}, {15, 7}, {13, 5}, {10, 8}, {8, 6}, {11, 3}});
        break;
    }
    case Stock: { // three stacked boxes
        p.setBrush(lit(QColor(200, 150, 80), hot));
        p.drawRect(QRectF(1 * u, 9 * u, 7 * u, 6 * u));
        p.drawRect(QRectF(8 * u, 9 * u, 7 * u, 6 * u));
        p.setBrush(lit(QColor(225, 180, 110), hot));
        p.drawRect(QRectF(4.5 * u, 3 * u, 7 * u, 6 * u));
        break;
    }
    case Finance: { // a stack of coins
        p.setBrush(lit(QColor(230, 180, 30), hot));
        // The coins are painted from the bottom up, with tops at 11, 8, 5 and 2. Each is 4 units
        // high, so it overlaps the one below by one unit and the highest coin ends up in front.
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QRectF(2 * u, (11 - 3 * i) * u, 12 * u, 4 * u));
        break;
    }
    case Exit: { // an open door
        p.setBrush(lit(QColor(120, 80, 50), hot));
        p.drawRect(QRectF(3 * u, 1 * u, 9 * u, 14 * u));
        p.setBrush(lit(QColor(200, 50, 40), hot));
        QPolygonF leaf;
        leaf << QPointF(3 * u, 1 * u) << QPointF(8 * u, 3 * u) << QPointF(8 * u, 15 * u)
             << QPointF(3 * u, 15 * u);
        p.drawPolygon(leaf);
        p.setBrush(Qt::yellow);
        p.drawEllipse(QPointF(6.8 * u, 8.5 * u), 0.8 * u, 0.8 * u);
        break;
    }
    case Document: {
        p.setBrush(lit(QColor(250, 250, 240), hot));
        p.drawRect(QRectF(3 * u, 1 * u, 10 * u, 14 * u));
        // Replaces the dark outline pen only after the sheet is drawn, so the sheet keeps its dark
        // border and just the text lines, at heights 4, 7, 10 and 13, are blue.
        p.setPen(QPen(QColor(60, 90, 160), u));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(5 * u, (4 + 3 * i) * u), QPointF(11 * u, (4 + 3 * i) * u));
        break;
    }
    case Search: {
        p.setBrush(lit(QColor(180, 220, 250), hot));
        p.drawEllipse(QRectF(1 * u, 1 * u, 9 * u, 9 * u));
        p.setPen(QPen(QColor(90, 60, 30), 2.5 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9 * u, 9 * u), QPointF(14.5 * u, 14.5 * u));
        break;
    }
    case Chart: {
        p.setBrush(lit(QColor(250, 250, 250), hot));
        p.drawRect(QRectF(1 * u, 1 * u, 14 * u, 14 * u));
        const QColor bars[3] = {QColor(220, 60, 60), QColor(60, 160, 60), QColor(60, 90, 200)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(lit(bars[i], hot));
            // Bars are 4, 7 and 10 units high. Subtracting the height from 14 puts them all on one
            // base line, since y grows downwards.
            const qreal h = (4 + 3 * i) * u;
            p.drawRect(QRectF((3 + 4 * i) * u, 14 * u - h, 3 * u, h));
        }
        break;
    }
    case People: {
        p.setBrush(lit(QColor(240, 200, 160), hot));
        p.drawEllipse(QRectF(5 * u, 1 * u, 6 * u, 6 * u));
        p.setBrush(lit(QColor(70, 120, 190), hot));
        p.drawRoundedRect(QRectF(2 * u, 8 * u, 12 * u, 7 * u), 3 * u, 3 * u);
        break;
    }
    case Gear: {
        p.setBrush(lit(QColor(150, 150, 160), hot));
        QPainterPath gear;
        const QPointF c(8 * u, 8 * u);
        for (int i = 0; i < 16; ++i) {
            // Sixteen corners at steps of 22.5 degrees, alternating between radius 7 and radius 5,
            // give a wheel with eight teeth.
            const qreal a = i * 3.14159265 / 8;
            const qreal r = (i % 2 ? 5.0 : 7.0) * u;
            const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
            i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        // The hub is painted white, not cut out, so it stays white on a coloured background and is
        // the same in the hot picture.
        p.setBrush(Qt::white);
        p.drawEllipse(c, 2 * u, 2 * u);
        break;
    }
    case Disk: {
        p.setBrush(lit(QColor(50, 70, 140), hot));
        p.drawRect(QRectF(1 * u, 1 * u, 14 * u, 14 * u));
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRectF(4 * u, 1 * u, 8 * u, 5 * u));
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(QRectF(3 * u, 9 * u, 10 * u, 6 * u));
        break;
    }
    // The end marker is no motif; asking for it gives a fully transparent pixmap. It is listed so
    // that the switch names every enumerator.
    case PictureCount:
        break;
    }
}

QPixmap render(Picture kind, int width, int height, bool hot)
{
    QPixmap pm(width, height);
    // A new QPixmap has undefined contents, so it must be cleared before the motif is painted over
    // part of it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const int s = qMin(width, height);
    // Centres the square motif when the pixmap is not square: 20 x 16 gives s = 16 and a shift of
    // 2 to the right. For a square pixmap the shift is zero.
    p.translate((width - s) / 2.0, (height - s) / 2.0);
    drawPicture(p, kind, s, hot);
    return pm;
}

} // namespace

QPixmap picture(Picture kind, int size, bool hot)
{
    return render(kind, size, size, hot);
}

QIcon toolbarIcon(int button)
{
    static const Picture kinds[6] = {Product, Purchase, Sales, Stock, Finance, Exit};
    // Out-of-range button numbers are clamped instead of reading past the table: -1 gives the
    // Product picture and 9 gives Exit.
    const Picture kind = kinds[qBound(0, button, 5)];
    QIcon icon;
    icon.addPixmap(picture(kind, 23), QIcon::Normal);
    // Qt picks the Active pixmap while the mouse is over an enabled button, which is what makes
    // the icon grow and brighten there.
    icon.addPixmap(picture(kind, 25, true), QIcon::Active);
    return icon;
}

QPixmap bandBackground()
{
    QPixmap pm(217, 45);
    QPainter p(&pm);
    // The gradient runs over exactly the pixmap's height. Since the fill covers the whole pixmap,
    // no clearing is needed first.
    QLinearGradient g(0, 0, 0, 45);
    g.setColorAt(0.0, QColor(250, 250, 252));
    g.setColorAt(0.5, QColor(226, 232, 240));
    g.setColorAt(1.0, QColor(206, 214, 226));
    p.fillRect(pm.rect(), g);
    return pm;
}

QList<QPixmap> largeNavigationIcons()
{
    // A picture's position in the list is its image number, so reordering the table changes which
    // picture an item shows.
    static const Picture kinds[7] = {Document, Search, Chart, Stock, People, Finance, Gear};
    QList<QPixmap> list;
    for (Picture k : kinds)
        list << picture(k, 32);
    return list;
}

QList<QPixmap> smallNavigationIcons()
{
    // The first seven entries repeat the large list in the same order, so image numbers 0 to 6
    // show the same motif in both views. Keep the two tables in step.
    static const Picture kinds[12] = {Document, Search, Chart,   Stock,    People, Finance,
                                      Gear,     Disk,   Product, Purchase, Sales,  Exit};
    QList<QPixmap> list;
    for (Picture k : kinds)
        list << picture(k, 16);
    return list;
}

QPixmap largeIconsCommandImage()
{
    QPixmap pm(16, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(90, 140, 210));
    p.drawRect(2, 2, 11, 10);
    return pm;
}

QPixmap smallIconsCommandImage()
{
    QPixmap pm(16, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(90, 140, 210));
    // Three rows, 5 pixels apart, each a small square with a line for its label. The last square
    // starts at y = 11 and its outline ends at 14, the bottom row of the image.
    for (int i = 0; i < 3; ++i) {
        p.drawRect(1, 1 + 5 * i, 3, 3);
        p.drawLine(6, 3 + 5 * i, 14, 3 + 5 * i);
    }
    return pm;
}

QIcon applicationIcon()
{
    QIcon icon;
    // Several sizes are supplied so that the icon is drawn sharply at each of them instead of
    // being scaled from a single pixmap.
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(picture(Product, size));
    return icon;
}

} // namespace navicons

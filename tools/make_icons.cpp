// Paints the program's icon for the desktop menu, from the same drawing as the window icon, in
// the sizes of the icon theme's folders. Run once; its output is checked in under src/res/icons/.
//   make_icons src/res/icons

#include "ui/NavigationIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icons <icon folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + u"/hicolor/"_s;
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = root + u"%1x%1/apps/"_s.arg(size);
        QDir().mkpath(folder);
        const QString file = folder + u"mervanta.png"_s;
        if (!navicons::picture(navicons::Product, size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

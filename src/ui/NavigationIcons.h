#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The pictures of the main window, drawn here at run time: toolbar buttons, the toolbar band's
// background, the navigation bar's large and small icons, the navigation menu's images and the
// window icon.
namespace navicons {

enum Picture {
    Product,  // a piece of furniture
    Purchase, // goods coming in
    Sales,    // goods going out for money
    Stock,    // stacked boxes
    Finance,  // coins
    Exit,     // a door
    Document,
    Search,
    Chart,
    People,
    Gear,
    Disk,
    PictureCount
};

// A picture at a square size; `hot` draws the brighter picture a button shows under the mouse.
QPixmap picture(Picture kind, int size, bool hot = false);

// The six toolbar buttons' icons (产品, 进货, 销售, 库存, 财务, 退出): 23 px normal, 25 px hot.
QIcon toolbarIcon(int button);
// The toolbar band's background, 217 x 45.
QPixmap bandBackground();
// Navigation bar icon lists: 7 large (32 x 32) and 12 small (16 x 16) images.
QList<QPixmap> largeNavigationIcons();
QList<QPixmap> smallNavigationIcons();
// Images of the navigation menu's 大图标 and 小图标 commands (16 x 15).
QPixmap largeIconsCommandImage();
QPixmap smallIconsCommandImage();
QIcon applicationIcon();

} // namespace navicons

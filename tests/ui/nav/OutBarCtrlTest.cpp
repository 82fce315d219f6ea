/*
 * Exercises COutBarCtrl alone, by sending it mouse events, setting the menu hit and calling its
 * commands. The fixture plays the owner: it records what navbarNotify reports and writes its
 * answer into the notification, which decides whether a move or rename takes effect. Because
 * opening a folder also notifies, tests clear the record after their preparations. Layout is
 * checked by rectangles, and hover frames by comparing grabbed images.
 */
#include "ui/IconPopupMenu.h"
#include "ui/OutBarCtrl.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One notification, copied while the signal runs, because the structure behind the pointer belongs
// to the sender. Clicks, renames and folder changes are checked through index, drags through
// folder and item.
struct Sent
{
    int code;
    int index;
    QString text;
    int folder;
    int item;
};

// A bar of three folders as the main window fills it, and an owner that records every
// notification and answers with `answer`.
class NavBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first seven pixmaps are 32 px and go to large, the other five are 16 px and go to
        // small. With the five blue ones added below, that makes 7 large and 10 small images.
        for (int i = 0; i < 12; ++i) {
            QPixmap pm(i < 7 ? 32 : 16, i < 7 ? 32 : 16);
            pm.fill(Qt::red);
            (i < 7 ? large : small) << pm;
        }
        for (int i = 0; i < 5; ++i) {
            QPixmap pm(16, 16);
            pm.fill(Qt::blue);
            small << pm;
        }
        // The second argument selects the view: 2 takes the large images and 1 the small ones.
        bar.SetImageList(&large, 2);
        bar.SetImageList(&small, 1);
        bar.resize(150, 600);
        const QStringList folders = {u"进货"_s, u"销售"_s, u"库存"_s};
        const QList<QStringList> items = {
            {u"进货"_s, u"进货结单/退货"_s, u"进货查询"_s},
            {u"销售"_s, u"销售结单/退货"_s, u"销售查询"_s, u"销售月查询"_s},
            {u"库存"_s, u"入库"_s}};
        for (int f = 0; f < folders.size(); ++f) {
            bar.AddFolder(folders[f], quint32(f));
            for (int i = 0; i < items[f].size(); ++i)
                bar.InsertItem(f, -1, items[f][i], i, 0);
        }
        // Connected after the folders are filled, so filling them leaves no entries in sent.
        QObject::connect(&bar, &COutBarCtrl::navbarNotify, [this](int code, NAVBARNOTIFY* info) {
            sent.append({code, info->nIndex, info->pszText, info->nFolder, info->nItem});
            // The connection is direct, so the result is in place before the bar continues after
            // its signal.
            info->result = answer;
        });
        bar.SelectFolder(0);
        // Selecting the folder has just notified; the tests start with an empty record.
        sent.clear();
    }

    // Sends one event straight to the bar. Moves report the left button as held, even in the hover
    // test where no press came first; a release reports none held.
    void mouse(QEvent::Type type, const QPoint& pt, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, QPointF(pt), QPointF(bar.mapToGlobal(pt)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(&bar, &e);
    }
    void press(const QPoint& pt) { mouse(QEvent::MouseButtonPress, pt); }
    void move(const QPoint& pt) { mouse(QEvent::MouseMove, pt); }
    void release(const QPoint& pt) { mouse(QEvent::MouseButtonRelease, pt); }
    // The index counts within the open folder, so the result changes with SelectFolder().
    QPoint itemPoint(int i) const { return bar.GetIconRect(i).center(); }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < bar.GetItemCount(); ++i)
            out << bar.GetItemText(i);
        return out;
    }
    QList<int> codes() const
    {
        QList<int> out;
        for (const Sent& s : sent)
            out << s.code;
        return out;
    }

    // Declared before bar, which was given their addresses, so they are destroyed after it.
    QList<QPixmap> large, small;
    COutBarCtrl bar;
    QList<Sent> sent;
    // The reply to a notification: 1 accepts, 0 refuses.
    long answer = 1;
};

} // namespace

TEST_F(NavBar, HeadersStackAboveAndBelowTheOpenFolder)
{
    bar.SelectFolder(1);
    // Headers are 22 px high and the first starts at -1. The open folder 1 therefore covers 21 to
    // 42 and its items begin at 43, while folder 2 sits at the bottom from 600 - 22 = 578. That
    // leaves 535 px between them.
    EXPECT_EQ(bar.GetFolderRect(0), QRect(0, -1, 150, 22));
    EXPECT_EQ(bar.GetFolderRect(1), QRect(0, 21, 150, 22));
    EXPECT_EQ(bar.GetFolderRect(2), QRect(0, 600 - 22, 150, 22));
    EXPECT_EQ(bar.GetInsideRect(), QRect(0, 43, 150, 600 - 43 - 22));
    // Every folder change is told, also one to the open folder.
    bar.SelectFolder(1);
    EXPECT_EQ(codes(), (QList<int>{NAVBARN_FOLDERCHANGED, NAVBARN_FOLDERCHANGED}));
    EXPECT_EQ(sent[0].index, 1);

    COutBarCtrl empty;
    empty.resize(100, 200);
    int index = 5;
    // Without folders there are no headers to subtract, so the inside is the whole bar, yet
    // nothing in it can be hit.
    EXPECT_EQ(empty.GetInsideRect(), empty.rect());
    EXPECT_EQ(empty.HitTest(QPoint(50, 50), &index), NAVHT_NOTHING);
}

TEST_F(NavBar, ClickOnAnItemTellsItsIndexOnce)
{
    bar.SelectFolder(1);
    sent.clear();
    press(itemPoint(2));
    release(itemPoint(2));
    ASSERT_EQ(codes(), QList<int>{NAVBARN_ITEMCLICK});
    EXPECT_EQ(sent[0].index, 2);
    EXPECT_EQ(bar.GetSelectedItem(), 2);

    // Pressed on an item, released elsewhere: nothing.
    sent.clear();
    press(itemPoint(1));
    move(bar.GetFolderRect(0).center());
    // The press was on an item, so releasing on a header does not open that folder.
    release(bar.GetFolderRect(0).center());
    EXPECT_TRUE(sent.isEmpty());
    press(itemPoint(1));
    move(itemPoint(3));
    release(itemPoint(3)); // straight onto another item: neither a click nor a drag
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(NavBar, ReleasingOnAHeaderOpensThatFolderOnly)
{
    const QPoint open = bar.GetFolderRect(0).center();
    press(open);
    release(open);
    // The header of the folder that is already open stays silent when clicked, although a direct
    // SelectFolder() on the open folder does notify.
    EXPECT_TRUE(sent.isEmpty());
    const QPoint other = bar.GetFolderRect(2).center();
    press(other);
    release(other);
    EXPECT_EQ(codes(), QList<int>{NAVBARN_FOLDERCHANGED});
    EXPECT_EQ(bar.GetOpenFolder(), 2);
}

TEST_F(NavBar, DraggingMovesAnItemBeforeTheTarget)
{
    bar.SelectFolder(1);
    // Lies inside the open folder but below its four items, which the height of 600 leaves room
    // for.
    const QPoint empty(bar.width() / 2, bar.GetInsideRect().bottom() - 30);
    // The header of folder 2, outside the item area.
    const QPoint farAway(bar.width() / 2, bar.GetFolderRect(2).center().y());
    struct Case
    {
        int from;
        int to; // -1: the empty part below the last item, -2: outside the item area
        bool accept;
        QStringList order;
        // Whether the owner is asked at all. A refused move is still told; a drop on the item
        // itself or outside the area is not.
        bool told;
    };
    const QStringList start = {u"销售"_s, u"销售结单/退货"_s, u"销售查询"_s, u"销售月查询"_s};
    // The item lands before the target as it stood at the drop. Moving 0 to 3 takes 销售 out, which
    // shifts 销售月查询 from 3 to 2, and 销售 is put in front of it at index 2.
    const QList<Case> cases = {
        {0, 3, true, {u"销售结单/退货"_s, u"销售查询"_s, u"销售"_s, u"销售月查询"_s}, true},
        {3, 0, true, {u"销售月查询"_s, u"销售"_s, u"销售结单/退货"_s, u"销售查询"_s}, true},
        {1, -1, true, {u"销售"_s, u"销售查询"_s, u"销售月查询"_s, u"销售结单/退货"_s}, true},
        {0, 3, false, start, true},
        {2, 2, true, start, false},
        {2, -2, true, start, false},
    };
    for (const Case& c : cases) {
        // Put the folder back in its first order.
        while (bar.GetItemCount())
            bar.RemoveItem(0);
        for (int i = 0; i < start.size(); ++i)
            bar.InsertItem(1, -1, start[i], i, 0);
        // Cleared once the items are rebuilt, so only the drag itself is counted.
        sent.clear();
        answer = c.accept ? 1 : 0;
        press(itemPoint(c.from));
        move(empty); // off the item: the drag begins
        // Turns the case's code into a point: an item's icon, the empty part for -1 or the foreign
        // header for -2.
        const QPoint target = c.to >= 0 ? itemPoint(c.to) : c.to == -1 ? empty : farAway;
        move(target);
        release(target);
        EXPECT_EQ(texts(), c.order) << c.from << " -> " << c.to;
        if (c.told) {
            ASSERT_EQ(codes(), QList<int>{NAVBARN_ITEMDRAGGED});
            EXPECT_EQ(sent[0].folder, 1);
            // The notification gives the index the item had before the move.
            EXPECT_EQ(sent[0].item, c.from);
        } else {
            EXPECT_TRUE(sent.isEmpty()) << c.from << " -> " << c.to;
        }
    }
}

TEST_F(NavBar, RenamingAsksTheOwner)
{
    struct Case
    {
        const char* name;
        int hit;
        QString typed;
        Qt::Key key;
        long answer;
        // The text found afterwards, which is the old one when the owner refuses or the edit is
        // left empty or cancelled.
        QString stored;
        bool told;
    };
    // The folder case comes last because its new name is not put back, while item 0 is renewed
    // before each case.
    const QList<Case> cases = {
        {"item accepted", NAVHT_ITEM, u"进货单"_s, Qt::Key_Return, 1, u"进货单"_s, true},
        {"item refused", NAVHT_ITEM, u"进货单"_s, Qt::Key_Return, 0, u"进货"_s, true},
        {"empty text", NAVHT_ITEM, QString(), Qt::Key_Return, 1, u"进货"_s, false},
        {"escape", NAVHT_ITEM, u"进货单"_s, Qt::Key_Escape, 1, u"进货"_s, false},
        {"folder accepted", NAVHT_FOLDER, u"采购"_s, Qt::Key_Return, 1, u"采购"_s, true},
    };
    for (const Case& c : cases) {
        // Restores item 0: the fresh 进货 goes in front, and the one the previous case may have
        // renamed is then at index 1 and is removed.
        bar.InsertItem(0, 0, u"进货"_s, 0, 0);
        bar.RemoveItem(1);
        sent.clear();
        answer = c.answer;
        // Stands in for the right click that normally notes what the menu was opened on.
        bar.m_nMenuHit = c.hit;
        bar.m_nMenuIndex = 0;
        bar.OnCommand(ID_NAVBAR_RENAME);
        COutBarEdit* edit = bar.GetRenameEdit();
        ASSERT_NE(edit, nullptr) << c.name;
        edit->setText(c.typed);
        QTest::keyClick(edit, c.key);
        const QString now = c.hit == NAVHT_ITEM ? bar.GetItemText(0) : bar.GetFolderName(0);
        EXPECT_EQ(now, c.stored) << c.name;
        if (c.told) {
            ASSERT_EQ(sent.size(), 1) << c.name;
            EXPECT_EQ(sent[0].code, c.hit == NAVHT_ITEM ? NAVBARN_ITEMRENAMED
                                                         : NAVBARN_FOLDERRENAMED);
            EXPECT_EQ(sent[0].index, 0);
            // The owner is told the typed text, even where it then refuses it.
            EXPECT_EQ(sent[0].text, c.typed);
        } else {
            EXPECT_TRUE(sent.isEmpty()) << c.name;
        }
        // Deferred deletions are not run by themselves in a test without an event loop; this lets
        // the closed edit go before the next case opens one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(NavBar, DeletingKeepsAValidFolderAndSelection)
{
    struct Case
    {
        int open;
        int removed;
        int openAfter;
        QString openName;
    };
    const QList<Case> cases = {
        {2, 2, 1, u"销售"_s}, // the open folder: the one before it opens
        {0, 0, 0, u"销售"_s}, // folder 0 while open: the new folder 0
        {2, 0, 1, u"库存"_s}, // one before the open folder: the same folder stays open
        {0, 2, 0, u"进货"_s},
    };
    for (const Case& c : cases) {
        // A new bar for each case, since a removed folder would shift the indices of the next.
        COutBarCtrl b;
        b.resize(150, 600);
        for (const QString& name : {u"进货"_s, u"销售"_s, u"库存"_s}) {
            const int f = b.AddFolder(name, 0);
            b.InsertItem(f, -1, u"a"_s, 0, 0);
        }
        b.SelectFolder(c.open);
        b.m_nMenuHit = NAVHT_FOLDER;
        b.m_nMenuIndex = c.removed;
        b.OnCommand(ID_NAVBAR_REMOVE);
        EXPECT_EQ(b.GetFolderCount(), 2);
        // With folder 2 open, removing folder 0 moves the open index down to 1, and the name check
        // shows that it still means 库存.
        EXPECT_EQ(b.GetOpenFolder(), c.openAfter) << c.open << "/" << c.removed;
        EXPECT_EQ(b.GetFolderName(b.GetOpenFolder()), c.openName);
        b.grab(); // paints without reaching past the lists
    }

    // The selected item deleted: nothing stays selected, painting still works.
    bar.SelectFolder(1);
    // A full click selects item 3, the last of four, so removing it would leave the selection one
    // past the end if it were kept.
    press(itemPoint(3));
    release(itemPoint(3));
    ASSERT_EQ(bar.GetSelectedItem(), 3);
    bar.m_nMenuHit = NAVHT_ITEM;
    bar.m_nMenuIndex = 3;
    bar.OnCommand(ID_NAVBAR_REMOVE);
    EXPECT_EQ(bar.GetItemCount(), 3);
    EXPECT_EQ(bar.GetSelectedItem(), -1);
    bar.grab();

    // Removing every folder leaves a bar that paints its background and hits nothing.
    while (bar.GetFolderCount())
        bar.RemoveFolder(0);
    int index = 0;
    // Also guards the state left by removal, which differs from a bar that never had folders.
    EXPECT_EQ(bar.HitTest(QPoint(20, 100), &index), NAVHT_NOTHING);
    bar.grab();
}

TEST_F(NavBar, ArrowsAppearOnlyWhenThereIsMoreToSee)
{
    // At 200 px, folder 1 has 200 - 43 - 22 = 135 px for its four large icons, which is too little
    // to show them all.
    bar.resize(150, 200);
    bar.SelectFolder(1);
    bar.grab();
    EXPECT_FALSE(bar.IsUpArrowShown());
    EXPECT_TRUE(bar.IsDownArrowShown());
    bar.ScrollItems(1);
    EXPECT_EQ(bar.GetFirstItem(), 1);
    EXPECT_TRUE(bar.IsUpArrowShown());
    for (int i = 0; i < 5; ++i)
        bar.ScrollItems(1);
    EXPECT_FALSE(bar.IsDownArrowShown());
    // Scrolling stops once the last item is in view; the five steps above ask for more than four
    // items allow, and one more must change nothing.
    const int last = bar.GetFirstItem();
    bar.ScrollItems(1);
    EXPECT_EQ(bar.GetFirstItem(), last);
    // Switching the view scrolls back to the first item.
    bar.SetSmallIcons(true);
    EXPECT_EQ(bar.GetFirstItem(), 0);
    EXPECT_TRUE(bar.UsesSmallIcons());
}

TEST_F(NavBar, RightClickMenuOffersWhatTheFlagsAllow)
{
    // Writes the menu as text: a dash for a separator, and (x) after an entry that is disabled.
    // The entry for the current view is the disabled one.
    auto entries = [](CIconPopupMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? u"-"_s : a->text() + (a->isEnabled() ? u""_s : u"(x)"_s));
        return out;
    };
    bar.m_nMenuHit = NAVHT_ITEM;
    // The menu is handed to the caller, who has to delete it; reset() frees the previous one.
    std::unique_ptr<CIconPopupMenu> menu(bar.BuildContextMenu());
    EXPECT_EQ(entries(menu.get()),
              (QStringList{u"小图标"_s, u"大图标(x)"_s, u"-"_s, u"删除"_s, u"改名"_s}));
    EXPECT_FALSE(menu->FindCommand(ID_NAVBAR_LARGEICONS)->icon().isNull());

    bar.SetSmallIcons(true);
    // With nothing under the mouse, the delete and rename entries disappear together with their
    // separator.
    bar.m_nMenuHit = NAVHT_NOTHING;
    menu.reset(bar.BuildContextMenu());
    EXPECT_EQ(entries(menu.get()), (QStringList{u"小图标(x)"_s, u"大图标"_s}));

    // Replaces the whole flag set. Folders may be removed but not renamed, so 改名 is missing from
    // the menu below.
    bar.m_dwFlags = NAVBAR_REMOVEFOLDERS | NAVBAR_SMALLICONS;
    bar.m_nMenuHit = NAVHT_FOLDER;
    menu.reset(bar.BuildContextMenu());
    EXPECT_EQ(entries(menu.get()), (QStringList{u"小图标(x)"_s, u"大图标"_s, u"-"_s, u"删除"_s}));
}

TEST_F(NavBar, HoverFramesTheItemOrHeaderUnderTheMouse)
{
    bar.SelectFolder(1);
    sent.clear();
    // The reference picture. It is taken before the first move, so a later difference in the
    // sampled rows comes from hovering.
    const QImage idle = bar.grab().toImage();
    // The pixel row just above an icon and the bottom line of a header.
    auto iconTop = [](const QImage& img, const QRect& icon) {
        QList<QRgb> line;
        // Reaches one pixel past the icon on either side, to cover the frame's corners.
        for (int x = icon.left() - 1; x <= icon.right() + 1; ++x)
            line << img.pixel(x, icon.top() - 1);
        return line;
    };
    auto headerBottom = [](const QImage& img, const QRect& header) {
        QList<QRgb> line;
        // Leaves out two pixels at each end, so the corners do not take part in the comparison.
        for (int x = header.left() + 2; x < header.right() - 2; ++x)
            line << img.pixel(x, header.bottom());
        return line;
    };
    const QRect icon1 = bar.GetIconRect(1), icon2 = bar.GetIconRect(2);
    // The drawn header is one pixel smaller than its rectangle at the top, right and bottom, and
    // its bottom line is the row to sample.
    const QRect header2 = bar.GetFolderRect(2).adjusted(0, 1, -1, -1);

    struct Case
    {
        const char* name;
        QPoint at;
        bool item1, item2, header;
    };
    const QList<Case> cases = {
        {"over item 1", itemPoint(1), true, false, false},
        {"over item 2", itemPoint(2), false, true, false},
        {"over the header of folder 2", bar.GetFolderRect(2).center(), false, false, true},
        {"over the empty part", {bar.width() / 2, bar.GetInsideRect().bottom() - 5}, false, false,
         false},
    };
    for (const Case& c : cases) {
        move(c.at);
        const QImage now = bar.grab().toImage();
        // Compares whether the row changed with whether it should. Going from item 1 to item 2
        // thus also proves that the frame around item 1 has been removed.
        EXPECT_EQ(iconTop(now, icon1) != iconTop(idle, icon1), c.item1) << c.name;
        EXPECT_EQ(iconTop(now, icon2) != iconTop(idle, icon2), c.item2) << c.name;
        EXPECT_EQ(headerBottom(now, header2) != headerBottom(idle, header2), c.header) << c.name;
        EXPECT_TRUE(sent.isEmpty()) << c.name; // hovering tells the owner nothing
    }

    // Leaving the bar takes the frame away.
    move(itemPoint(1));
    // Sent directly, since no real pointer leaves the widget here.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar, &leave);
    EXPECT_EQ(iconTop(bar.grab().toImage(), icon1), iconTop(idle, icon1));
}

// A large-icon label that needs more room than the edit has wraps: the edit grows taller (never
// past the bar's bottom); a small-icon label grows wider on one line instead.
TEST_F(NavBar, RenameEditGrowsForItsText)
{
    bar.resize(150, 400);
    bar.SelectFolder(0);
    for (bool smallIcons : {false, true}) {
        SCOPED_TRACE(smallIcons);
        bar.SetSmallIcons(smallIcons);
        bar.m_nMenuHit = NAVHT_ITEM;
        bar.m_nMenuIndex = 0;
        bar.OnCommand(ID_NAVBAR_RENAME);
        COutBarEdit* edit = bar.GetRenameEdit();
        ASSERT_NE(edit, nullptr);
        const QSize before = edit->size();
        // The bar must adjust the edit within setText(), as no events are processed before the
        // sizes are compared.
        edit->setText(u"进货单 采购单 销售单 出入库单 退货单 结算单"_s);
        if (smallIcons) {
            EXPECT_EQ(edit->height(), before.height());
            EXPECT_GT(edit->width(), before.width());
            EXPECT_LE(edit->geometry().right(), bar.width());
        } else {
            EXPECT_GT(edit->height(), before.height());
            EXPECT_LE(edit->geometry().bottom(), bar.height());
        }
        // Escape discards the long text, so the small-icon round starts from the same short label.
        QTest::keyClick(edit, Qt::Key_Escape);
        // Deletes the closed edit now, so the next round measures a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

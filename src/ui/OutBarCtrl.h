#pragma once

#include "NavigationCommands.h"
#include <QPlainTextEdit>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <vector>

class CIconPopupMenu;

// Behaviour flags of the navigation bar.
enum : unsigned {
    NAVBAR_SMALLICONS = 0x1,
    NAVBAR_EDITFOLDERS = 0x4,
    NAVBAR_EDITITEMS = 0x8,
    NAVBAR_REMOVEFOLDERS = 0x10,
    NAVBAR_REMOVEITEMS = 0x20,
    NAVBAR_DRAGITEMS = 0x80,
    NAVBAR_ANIMATEFOLDERS = 0x100,
    NAVBAR_SELHIGHLIGHT = 0x200,
    NAVBAR_DEFAULTFLAGS = 0x3FC,
};

// What the bar tells its owner.
enum {
    NAVBARN_ITEMCLICK = 1,
    NAVBARN_ITEMRENAMED = 2,
    NAVBARN_FOLDERRENAMED = 3,
    NAVBARN_ITEMDRAGGED = 4,
    NAVBARN_FOLDERCHANGED = 5,
};

// Hit kinds of HitTest.
enum { NAVHT_NOTHING = -1, NAVHT_FOLDER = 0, NAVHT_ITEM = 1, NAVHT_UPARROW = 2, NAVHT_DOWNARROW = 3 };

// One notification. For ITEMCLICK and FOLDERCHANGED nIndex is the item or folder; for the renames
// nIndex and pszText; for ITEMDRAGGED nFolder and nItem. The owner accepts a rename or a move by
// setting result to nonzero; without an answer the bar changes nothing.
struct NAVBARNOTIFY
{
    int nIndex = -1;
    QString pszText;
    int nFolder = -1;
    int nItem = -1;
    long result = 0;
};

class COutBarCtrl;

// The in-place edit of a folder name or an item label. A large-icon label wraps its words and
// the edit grows taller for them; a small-icon label is one line that grows wider.
class COutBarEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    COutBarEdit(COutBarCtrl* bar, int nKind, int nIndex, bool smallIconLabel);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);

    int m_nIndex = -1;
    int m_nKind = NAVBARN_FOLDERRENAMED;
    bool m_bSmallIconLabel = false;
    bool m_bCancelled = false;
    QString m_strText;

    // Ends the edit as losing the focus does: a non-empty, not cancelled text goes to the bar.
    void Finish();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void GrowToFit();
    COutBarCtrl* m_pBar;
    bool m_bDone = false;
};

// The navigation bar: a stack of folder headers, one open at a time, showing its items with
// large or small icons. It knows nothing of what the items do: every click, rename, move and
// folder change goes to the owner through navbarNotify.
class COutBarCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit COutBarCtrl(QWidget* parent = nullptr);
    ~COutBarCtrl() override;

    bool Create(unsigned style, const QRect& rect, QWidget* parent, int id,
                unsigned flags = NAVBAR_DEFAULTFLAGS);
    // which: 1 small icons, 2 large icons. The lists stay the caller's.
    const QList<QPixmap>* SetImageList(const QList<QPixmap>* list, int which);
    int AddFolder(const QString& name, quint32 dwData);
    int InsertItem(int folder, int index, const QString& text, int image, quint32 dwData);
    void SelectFolder(int folder);
    void SetAnimationInterval(int ms);
    QString GetItemText(int index) const;
    QString GetFolderName(int folder) const;
    quint32 GetFolderData(int folder) const;
    int GetItemImage(int index) const;
    int GetFolderCount() const { return static_cast<int>(m_arrFolders.size()); }
    int GetItemCount() const; // of the open folder
    int GetOpenFolder() const { return m_nOpenFolder; }
    int GetSelectedItem() const { return m_nSelectedItem; }
    int GetFirstItem() const { return m_nFirstItem; }
    void SetSmallIcons(bool small);
    bool UsesSmallIcons() const { return m_dwFlags & NAVBAR_SMALLICONS; }
    void RemoveFolder(int folder);
    void RemoveItem(int item);
    int HitTest(const QPoint& pt, int* index) const;

    // Geometry, also for tests.
    QRect GetFolderRect(int folder) const;
    QRect GetInsideRect() const;
    QRect GetItemRect(int item) const;
    QRect GetIconRect(int item) const;
    QRect GetLabelRect(int item) const;
    bool IsUpArrowShown() const { return m_bUpArrowShown; }
    bool IsDownArrowShown() const { return m_bDownArrowShown; }
    void ScrollItems(int delta); // one item per step, within the limits

    // The right-click menu for the hit recorded in m_nMenuHit / m_nMenuIndex, and its commands.
    CIconPopupMenu* BuildContextMenu();
    void OnCommand(int id);
    COutBarEdit* GetRenameEdit() const { return m_pEdit; }
    void OnEditDone(COutBarEdit* edit);

    int m_nFolderSwitchDelay = 10;
    int m_nMenuHit = NAVHT_NOTHING;
    int m_nMenuIndex = -1;
    unsigned m_dwFlags = NAVBAR_DEFAULTFLAGS;

Q_SIGNALS:
    // Delivered directly while the bar waits: the owner answers through info->result.
    void navbarNotify(int code, NAVBARNOTIFY* info);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Item
    {
        QString text;
        int image = -1;
        quint32 data = 0;
    };
    struct Folder
    {
        QString name;
        quint32 data = 0;
        std::vector<Item> items;
    };

    long Notify(int code, NAVBARNOTIFY& info);
    const Folder* OpenFolder() const;
    const QList<QPixmap>* CurrentImages() const;
    QSize IconSize(int item) const;
    QSize LabelSize(int item) const;
    QSize ItemSize(int item) const;
    int ItemTop(int item) const; // before the scroll offset
    void UpdateArrows();
    bool LastItemFullyVisible() const;
    QRect DropMarkRect() const;
    void UpdateDropTarget(const QPoint& pt);
    void EndDrag(const QPoint& pt);
    void StartRename();

    std::vector<Folder> m_arrFolders;
    int m_nOpenFolder = 1;
    int m_nFirstItem = 0;
    int m_nSelectedItem = -1;
    int m_nHotFolder = -1;
    int m_nHotItem = -1;
    bool m_bHotPressed = false;
    int m_nDropTarget = -1;
    int m_nDropMarkKind = 0;
    const QList<QPixmap>* m_pLargeImages = nullptr;
    const QList<QPixmap>* m_pSmallImages = nullptr;
    int m_nAnimationInterval = 0;
    int m_nAnimationFrame = 0;
    int m_nAnimationTimer = 0;
    bool m_bUpArrowShown = false;
    bool m_bDownArrowShown = false;
    bool m_bUpArrowPressed = false;
    bool m_bDownArrowPressed = false;
    QRect m_rcUpArrow;
    QRect m_rcDownArrow;

    // The left button's tracking.
    enum class Track { None, Folder, Item, Arrow };
    Track m_track = Track::None;
    int m_nTrackIndex = -1;
    bool m_bDragging = false;
    int m_nArrowTimer = 0;
    int m_nTrackArrow = 0;

    QPointer<COutBarEdit> m_pEdit;
};

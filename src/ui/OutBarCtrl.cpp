/*
 * Implements a folder-style navigation bar: headers stacked at the top and bottom, the open
 * folder's items between them, and an in-place edit for renaming. Geometry is computed afresh from
 * the folder list, the open folder and the first visible item, and painting and hit testing share
 * those functions, so what is drawn and what is clicked agree. A mouse press records what is being
 * tracked, moves update the feedback, and the release carries out the action. The owner is told
 * through Notify(), and its answer decides whether a rename or a drag takes effect.
 */
#include "OutBarCtrl.h"

#include "IconPopupMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

using namespace Qt::StringLiterals;

namespace {

// Header height in pixels. GetFolderRect() and GetInsideRect() must both use it, or headers and
// item area would overlap or leave gaps.
constexpr int kFolderHeight = 22;
constexpr int kSmallSpacing = 10;
constexpr int kLargeSpacing = 8;
// Distance of the first item from the top of the item area, of small-view items from its left
// edge, and of the scroll arrows from its edges.
constexpr int kMargin = 5;
constexpr int kLabelGap = 3; // large view: label below the icon
constexpr int kArrowRepeatMs = 300;

// The bar's colours: a desktop-like blue-grey ground with white labels, face-coloured headers.
struct BarColours
{
    QColor background{58, 110, 165};
    QColor text{255, 255, 255};
    QColor face;
    QColor light;
    QColor highlight;
    QColor shadow;
    QColor darkShadow;
    explicit BarColours(const QPalette& pal)
        : face(pal.color(QPalette::Button)), light(pal.color(QPalette::Midlight)),
          highlight(pal.color(QPalette::Light)), shadow(pal.color(QPalette::Mid)),
          darkShadow(pal.color(QPalette::Shadow))
    {
    }
};

// Draws a one-pixel frame inside r. The second colour is painted last and takes the top right and
// bottom left corners. Swapping the two colours turns a raised frame into a sunken one.
void frame3d(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// COutBarEdit

COutBarEdit::COutBarEdit(COutBarCtrl* bar, int nKind, int nIndex, bool smallIconLabel)
    : QPlainTextEdit(bar), m_nIndex(nIndex), m_nKind(nKind), m_bSmallIconLabel(smallIconLabel),
      m_pBar(bar)
{
    setFont(QApplication::font());
    // Tab leaves the field instead of being typed, and losing the focus accepts the text.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (smallIconLabel) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
    } else {
        // Used for folder names and large-view labels, which are centred; the wrap mode also
        // breaks inside a word when a single word is too wide.
        QTextOption option = document()->defaultTextOption();
        option.setAlignment(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDefaultTextOption(option);
    }
    // setText() fires this signal too, so the edit must have its geometry before it gets its text.
    connect(this, &QPlainTextEdit::textChanged, this, &COutBarEdit::GrowToFit);
}

void COutBarEdit::setText(const QString& text)
{
    setPlainText(text);
}

void COutBarEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Must be set before Finish(), which otherwise takes the text over.
        m_bCancelled = true;
        Finish();
        return;
    }
    // Enter ends the edit and is not passed on, so it never puts a line break into the name.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Finish();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void COutBarEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    Finish();
}

void COutBarEdit::Finish()
{
    // Hiding the edit or moving the focus to the bar triggers focusOutEvent(), which calls
    // Finish() again; the flag makes the second call do nothing, so the owner is told once.
    if (m_bDone)
        return;
    m_bDone = true;
    if (!m_bCancelled) {
        // An emptied field counts as no change: the old name stays and no notification is sent.
        m_strText = text();
        if (!m_strText.isEmpty() && m_pBar)
            m_pBar->OnEditDone(this);
    }
    hide();
    if (m_pBar)
        m_pBar->setFocus();
    // Finish() often runs inside one of the edit's own event handlers, so the object may only be
    // deleted once control is back in the event loop.
    deleteLater();
}

void COutBarEdit::GrowToFit()
{
    // Folder edits keep the size of their header; only item labels grow.
    if (m_nKind != NAVBARN_ITEMRENAMED || !m_pBar)
        return;
    const QFontMetrics fm(font());
    const int margins = 2 * frameWidth() + 2 * int(document()->documentMargin()) + 4;
    const QString t = text();
    // Wider up to the bar's right edge; once the width is all there is, taller (a large-icon
    // label wraps) up to the bar's bottom.
    int w = width();
    // Room from the edit's left edge to the bar's right edge, but never less than the present
    // width, so the edit does not shrink. With a bar 200 wide and the edit at x = 30 it may grow
    // to 170.
    const int maxWidth = qMax(w, m_pBar->width() - x());
    const int lineWidth = fm.horizontalAdvance(t) + margins;
    if (lineWidth > w)
        w = qMin(lineWidth, maxWidth);
    int h = height();
    if (!m_bSmallIconLabel) {
        // Measures the wrapped text at the width just chosen; the huge height means only the width
        // limits the layout.
        const QRect wrapped = fm.boundingRect(QRect(0, 0, qMax(1, w - margins), 1 << 20),
                                              Qt::TextWordWrap | Qt::AlignHCenter, t);
        const int needed = wrapped.height() + margins;
        if (needed > h)
            h = qMin(needed, qMax(h, m_pBar->height() - y()));
    }
    // The edit only grows while typing; deleting text does not make it smaller again.
    if (w != width() || h != height())
        resize(w, h);
}

// ---------------------------------------------------------------------------------------------
// COutBarCtrl

COutBarCtrl::COutBarCtrl(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"COutBarCtrl"_s);
    // Without tracking, move events arrive only while a button is down and headers and items would
    // get no hover feedback.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(0, 0);
}

COutBarCtrl::~COutBarCtrl() = default;

// The first argument is ignored and the result is always true. setParent() hides a widget, so
// show() has to come after it.
bool COutBarCtrl::Create(unsigned, const QRect& rect, QWidget* parent, int id, unsigned flags)
{
    m_dwFlags = flags;
    if (parent)
        setParent(parent);
    setGeometry(rect);
    setProperty("ctrlId", id);
    show();
    return true;
}

// List 1 is the small one and 2 the large one; any other number changes nothing and returns null.
// Only the pointer is kept, so the caller must keep the list alive as long as the bar uses it.
const QList<QPixmap>* COutBarCtrl::SetImageList(const QList<QPixmap>* list, int which)
{
    const QList<QPixmap>* previous = nullptr;
    if (which == 1) {
        previous = m_pSmallImages;
        m_pSmallImages = list;
    } else if (which == 2) {
        previous = m_pLargeImages;
        m_pLargeImages = list;
    }
    update();
    return previous;
}

// Returns the new folder's index. The folder is only appended, not opened; opening takes
// SelectFolder().
int COutBarCtrl::AddFolder(const QString& name, quint32 dwData)
{
    m_arrFolders.push_back(Folder{name, dwData, {}});
    update();
    return GetFolderCount() - 1;
}

int COutBarCtrl::InsertItem(int folder, int index, const QString& text, int image, quint32 dwData)
{
    if (folder < 0 || folder >= GetFolderCount())
        return -1;
    auto& items = m_arrFolders[size_t(folder)].items;
    // Any position outside the list, such as -1, appends. The return value is the position
    // actually used, or -1 when there is no such folder.
    if (index < 0 || index > int(items.size()))
        index = int(items.size());
    items.insert(items.begin() + index, Item{text, image, dwData});
    update();
    return index;
}

// Scroll position, selection and hover belong to the old folder's items and are reset before the
// owner is notified, so its handler already sees the new folder. The notification is also sent
// when the folder was open before.
void COutBarCtrl::SelectFolder(int folder)
{
    if (folder < 0 || folder >= GetFolderCount())
        return;
    m_nOpenFolder = folder;
    m_nFirstItem = 0;
    m_nSelectedItem = -1;
    m_nHotItem = -1;
    NAVBARNOTIFY info;
    info.nIndex = folder;
    Notify(NAVBARN_FOLDERCHANGED, info);
    update();
}

void COutBarCtrl::SetAnimationInterval(int ms)
{
    m_nAnimationInterval = ms;
    if (m_nAnimationTimer)
        killTimer(m_nAnimationTimer);
    // Zero or a negative interval leaves the timer off, and paintEvent() then draws the selected
    // icon without movement.
    m_nAnimationTimer = ms > 0 ? startTimer(ms) : 0;
}

// Null when no folder is open, which the item getters turn into "no items". Use the pointer at
// once, since adding or removing folders can move the entries.
const COutBarCtrl::Folder* COutBarCtrl::OpenFolder() const
{
    if (m_nOpenFolder < 0 || m_nOpenFolder >= GetFolderCount())
        return nullptr;
    return &m_arrFolders[size_t(m_nOpenFolder)];
}

int COutBarCtrl::GetItemCount() const
{
    const Folder* f = OpenFolder();
    return f ? int(f->items.size()) : 0;
}

QString COutBarCtrl::GetItemText(int index) const
{
    const Folder* f = OpenFolder();
    if (!f || index < 0 || index >= int(f->items.size()))
        return QString();
    return f->items[size_t(index)].text;
}

int COutBarCtrl::GetItemImage(int index) const
{
    const Folder* f = OpenFolder();
    // The answer -1 makes IconSize() reserve no room and paintEvent() draw no icon.
    if (!f || index < 0 || index >= int(f->items.size()))
        return -1;
    return f->items[size_t(index)].image;
}

QString COutBarCtrl::GetFolderName(int folder) const
{
    return folder >= 0 && folder < GetFolderCount() ? m_arrFolders[size_t(folder)].name
                                                    : QString();
}

quint32 COutBarCtrl::GetFolderData(int folder) const
{
    return folder >= 0 && folder < GetFolderCount() ? m_arrFolders[size_t(folder)].data : 0;
}

void COutBarCtrl::SetSmallIcons(bool small)
{
    // Item heights differ between the two views, so the list goes back to its start, even when the
    // view does not change.
    m_nFirstItem = 0;
    if (small != UsesSmallIcons()) {
        if (small)
            m_dwFlags |= NAVBAR_SMALLICONS;
        else
            m_dwFlags &= ~unsigned(NAVBAR_SMALLICONS);
    }
    update();
}

void COutBarCtrl::RemoveFolder(int folder)
{
    if (folder < 0 || folder >= GetFolderCount())
        return;
    m_arrFolders.erase(m_arrFolders.begin() + folder);
    // The folder that was open stays open when it is still there; when it was the one removed,
    // the one before it opens (or the new first one).
    if (GetFolderCount() == 0) {
        m_nOpenFolder = -1;
    } else if (folder < m_nOpenFolder) {
        // Keeps the same folder open under its new index: with folder 3 open, removing folder 1
        // makes it folder 2.
        --m_nOpenFolder;
    } else if (folder == m_nOpenFolder) {
        // Removing open folder 2 opens folder 1; removing open folder 0 leaves index 0, now the
        // former second folder. No folder-changed notification is sent for this.
        m_nOpenFolder = qMax(folder - 1, 0);
        m_nFirstItem = 0;
        m_nSelectedItem = -1;
    }
    m_nHotFolder = -1;
    m_nHotItem = -1;
    update();
}

void COutBarCtrl::RemoveItem(int item)
{
    if (!OpenFolder() || item < 0 || item >= GetItemCount())
        return;
    auto& items = m_arrFolders[size_t(m_nOpenFolder)].items;
    items.erase(items.begin() + item);
    // Painting and the item animation must never reach past the list.
    if (m_nSelectedItem == item)
        m_nSelectedItem = -1;
    else if (m_nSelectedItem > item)
        --m_nSelectedItem;
    // With five items scrolled to index 4, removing one leaves four and pulls the first visible
    // index back to 3. An emptied list gives 0.
    m_nFirstItem = qBound(0, m_nFirstItem, qMax(0, int(items.size()) - 1));
    m_nHotItem = -1;
    update();
}

long COutBarCtrl::Notify(int code, NAVBARNOTIFY& info)
{
    // The result is cleared first, so without a receiver the answer is 0 and callers that ask for
    // consent get a refusal. The receiver gets a pointer to the caller's local variable, so the
    // signal needs a direct connection.
    info.result = 0;
    Q_EMIT navbarNotify(code, &info);
    return info.result;
}

// --- geometry -------------------------------------------------------------------------------

QRect COutBarCtrl::GetFolderRect(int folder) const
{
    const QRect client = rect();
    const int n = GetFolderCount();
    if (folder < 0 || folder >= n)
        return QRect();
    // Headers up to the open folder stack down from the top, the rest stack up from the bottom. In
    // a bar 400 high with four folders and folder 1 open, the tops are -1, 21, 356 and 378.
    if (folder <= m_nOpenFolder) {
        const int top = client.top() + folder * kFolderHeight - 1;
        return QRect(client.left(), top, client.width(), kFolderHeight);
    }
    const int top = client.top() + client.height() - kFolderHeight * (n - folder);
    return QRect(client.left(), top, client.width(), kFolderHeight);
}

QRect COutBarCtrl::GetInsideRect() const
{
    QRect r = rect();
    const int n = GetFolderCount();
    if (n == 0 || !OpenFolder())
        return r;
    // Fits exactly between the two header groups: with the same 400 pixels, four folders and
    // folder 1 open, it runs from 43 to 355. Without an open folder the whole client area is
    // returned.
    r.setTop(r.top() + (m_nOpenFolder + 1) * kFolderHeight - 1);
    r.setBottom(r.bottom() - (n - m_nOpenFolder - 1) * kFolderHeight);
    return r;
}

const QList<QPixmap>* COutBarCtrl::CurrentImages() const
{
    return UsesSmallIcons() ? m_pSmallImages : m_pLargeImages;
}

// The first image's size stands for the whole list, so the images of one list must be equally
// large for the layout to fit.
QSize COutBarCtrl::IconSize(int item) const
{
    const int image = GetItemImage(item);
    const QList<QPixmap>* list = CurrentImages();
    if (image < 0 || !list || list->isEmpty())
        return QSize(0, 0);
    // An index beyond the list shows no icon but keeps the list's image size.
    return list->first().size();
}

QSize COutBarCtrl::LabelSize(int item) const
{
    const QFontMetrics fm(font());
    const QString text = GetItemText(item);
    if (UsesSmallIcons())
        return QSize(fm.horizontalAdvance(text), fm.height());
    // Large-view labels wrap at the width of the item area, so a narrower bar can make items
    // taller. The minimum of 1 keeps the width usable when the bar has collapsed.
    const int width = qMax(1, GetInsideRect().width());
    return fm.boundingRect(QRect(0, 0, width, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text)
        .size();
}

QSize COutBarCtrl::ItemSize(int item) const
{
    const QSize icon = IconSize(item);
    const QSize label = LabelSize(item);
    // With a 16 x 16 icon and a 60 x 14 label an item is 80 x 16. In the large view a 32-pixel
    // icon over the same label gives a height of 3 + 14 + 32 = 49.
    if (UsesSmallIcons())
        return QSize(label.width() + 4 + icon.width(), qMax(icon.height(), label.height()));
    return QSize(qMax(icon.width(), label.width()), kLabelGap + label.height() + icon.height());
}

// Offset of an item from the start of the unscrolled list. Heights vary with the label, so the
// earlier items have to be added up one by one.
int COutBarCtrl::ItemTop(int item) const
{
    const int spacing = UsesSmallIcons() ? kSmallSpacing : kLargeSpacing;
    int y = 0;
    for (int i = 0; i < item; ++i)
        y += ItemSize(i).height() + spacing;
    return y;
}

QRect COutBarCtrl::GetItemRect(int item) const
{
    if (item < 0 || item >= GetItemCount())
        return QRect();
    const QRect inside = GetInsideRect();
    // Subtracting the first visible item's offset does the scrolling. With items 49 high and 8
    // apart, item 3 lies 5 + 171 - 57 = 119 pixels below the area's top when item 1 is first.
    // Items scrolled away get positions above the area.
    const int top = inside.top() + kMargin + ItemTop(item) - ItemTop(m_nFirstItem);
    const QSize size = ItemSize(item);
    if (UsesSmallIcons())
        return QRect(inside.left() + kMargin, top, size.width(), size.height());
    return QRect(inside.left(), top, inside.width(), size.height());
}

QRect COutBarCtrl::GetIconRect(int item) const
{
    // A missing item gives a null rectangle, which is passed on to the caller.
    const QRect r = GetItemRect(item);
    const QSize icon = IconSize(item);
    if (r.isNull())
        return r;
    if (UsesSmallIcons())
        return QRect(r.left() + 2, r.top() + (r.height() - icon.height()) / 2, icon.width(),
                     icon.height());
    return QRect(r.left() + (r.width() - icon.width()) / 2, r.top(), icon.width(), icon.height());
}

QRect COutBarCtrl::GetLabelRect(int item) const
{
    const QRect r = GetItemRect(item);
    const QSize icon = IconSize(item);
    const QSize label = LabelSize(item);
    if (r.isNull())
        return r;
    if (UsesSmallIcons())
        return QRect(r.left() + icon.width() + 4, r.top() + (r.height() - label.height()) / 2,
                     label.width(), label.height());
    return QRect(r.left(), r.top() + icon.height() + kLabelGap, r.width(), label.height());
}

bool COutBarCtrl::LastItemFullyVisible() const
{
    const int n = GetItemCount();
    // An empty folder counts as fully visible, so it gets no down arrow.
    if (n == 0)
        return true;
    const QRect last = GetItemRect(n - 1);
    return last.bottom() <= GetInsideRect().bottom();
}

// Stores the arrows' places and visibility in members that HitTest() reads, so it has to run after
// anything that changes the layout or the scroll position.
void COutBarCtrl::UpdateArrows()
{
    const QRect inside = GetInsideRect();
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int x = inside.right() - kMargin - s + 1;
    m_rcUpArrow = QRect(x, inside.top() + kMargin, s, s);
    m_rcDownArrow = QRect(x, inside.bottom() - kMargin - s + 1, s, s);
    m_bUpArrowShown = OpenFolder() && m_nFirstItem >= 1;
    m_bDownArrowShown = OpenFolder() && !LastItemFullyVisible();
}

// Only the sign of delta counts; the list moves by one item per call. It stops at the first item
// and, going down, as soon as the last item is completely visible.
void COutBarCtrl::ScrollItems(int delta)
{
    UpdateArrows();
    if (delta < 0 && m_nFirstItem > 0)
        --m_nFirstItem;
    else if (delta > 0 && !LastItemFullyVisible() && m_nFirstItem + 1 < GetItemCount())
        ++m_nFirstItem;
    UpdateArrows();
    update();
}

int COutBarCtrl::HitTest(const QPoint& pt, int* index) const
{
    if (index)
        *index = -1;
    // The arrows are tested first because they lie on top of the items; otherwise a click on an
    // arrow could select the item beneath it.
    if (m_bUpArrowShown && m_rcUpArrow.contains(pt))
        return NAVHT_UPARROW;
    if (m_bDownArrowShown && m_rcDownArrow.contains(pt))
        return NAVHT_DOWNARROW;
    for (int f = 0; f < GetFolderCount(); ++f) {
        if (GetFolderRect(f).contains(pt)) {
            if (index)
                *index = f;
            return NAVHT_FOLDER;
        }
    }
    const QRect inside = GetInsideRect();
    if (!OpenFolder() || !inside.contains(pt))
        return NAVHT_NOTHING;
    // Starts at the first visible item and stops at the first one that begins below the area, so
    // items scrolled out of view cannot be hit.
    for (int i = m_nFirstItem; i < GetItemCount(); ++i) {
        const QRect item = GetItemRect(i);
        if (item.top() > inside.bottom())
            break;
        // In the large view the space beside the icon is no hit, while the label counts over its
        // full width. The label is extended upwards by 3 pixels, the value of kLabelGap, so the
        // gap under the icon counts as well.
        bool hit;
        if (UsesSmallIcons())
            hit = item.contains(pt);
        else
            hit = GetIconRect(i).contains(pt) || GetLabelRect(i).adjusted(0, -3, 0, 0).contains(pt);
        if (hit) {
            if (index)
                *index = i;
            return NAVHT_ITEM;
        }
    }
    return NAVHT_NOTHING;
}

// --- painting -------------------------------------------------------------------------------

void COutBarCtrl::paintEvent(QPaintEvent*)
{
    const BarColours c(palette());
    QPainter p(this);
    p.fillRect(rect(), c.background);

    for (int f = 0; f < GetFolderCount(); ++f) {
        const QRect r = GetFolderRect(f);
        // The header looks pressed only while the pointer is over it; mouseMoveEvent() clears the
        // flag when it leaves.
        const bool pressed = m_track == Track::Folder && m_nTrackIndex == f && m_bHotPressed;
        p.setPen(c.background);
        p.drawLine(r.topLeft(), r.topRight());
        const QRect body = r.adjusted(0, 1, -1, -1);
        p.fillRect(body, c.face);
        if (pressed) {
            frame3d(p, body, c.darkShadow, c.highlight);
            frame3d(p, body.adjusted(1, 1, -1, -1), c.background, c.face);
        } else {
            frame3d(p, body, c.highlight, c.background);
            if (f == m_nHotFolder) {
                p.setPen(c.darkShadow);
                p.drawLine(body.bottomLeft(), body.bottomRight());
                p.drawLine(body.topRight(), body.bottomRight());
            }
        }
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(body, Qt::AlignCenter | Qt::TextSingleLine, m_arrFolders[size_t(f)].name);
    }

    if (!OpenFolder())
        return;
    const QRect inside = GetInsideRect();
    // Refreshes the arrow state before it is used below; the mouse handlers then hit-test against
    // what was last painted.
    UpdateArrows();
    p.save();
    // Keeps a partly visible last item from being painted over the headers at the bottom.
    p.setClipRect(inside);
    const QList<QPixmap>* images = CurrentImages();
    const bool animating = m_nAnimationInterval > 0 && m_nSelectedItem >= 0;
    for (int i = m_nFirstItem; i < GetItemCount(); ++i) {
        const QRect item = GetItemRect(i);
        if (item.top() > inside.bottom())
            break;
        QRect icon = GetIconRect(i);
        const int image = GetItemImage(i);
        if (i == m_nSelectedItem && animating) {
            // Offsets for animation frames 0 to 3: the icon moves down-left, back, down-right and
            // back. In other frames it rests in place.
            static const QPoint jiggle[4] = {{-1, 1}, {0, 0}, {1, 1}, {0, 0}};
            if (m_nAnimationFrame >= 0 && m_nAnimationFrame < 4)
                icon.translate(jiggle[m_nAnimationFrame]);
        }
        // An image number outside the list draws only the label.
        if (images && image >= 0 && image < images->size())
            p.drawPixmap(icon.topLeft(), images->at(image));
        p.setPen(c.text);
        if (UsesSmallIcons())
            p.drawText(GetLabelRect(i), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       GetItemText(i));
        else
            p.drawText(GetLabelRect(i), Qt::AlignHCenter | Qt::TextWordWrap, GetItemText(i));
        const QRect frame = GetIconRect(i).adjusted(-1, -1, 1, 1);
        if (i == m_nSelectedItem && (m_dwFlags & NAVBAR_SELHIGHLIGHT)) {
            // The hover frame is left out on the selected item while it is animated, since the
            // icon moves and the frame would not.
            frame3d(p, frame, c.darkShadow, c.face);
        } else if (i == m_nHotItem && !(i == m_nSelectedItem && animating)) {
            if (m_bHotPressed)
                frame3d(p, frame, c.darkShadow, c.face);
            else
                frame3d(p, frame, c.face, c.darkShadow);
        }
    }
    if (m_nDropTarget >= 0 || m_nDropMarkKind == 2) {
        const QRect mark = DropMarkRect();
        if (!mark.isNull()) {
            p.setPen(QPen(Qt::black, 1));
            const int y = mark.center().y();
            p.drawLine(mark.left(), y, mark.right(), y);
            // Vertical strokes shrink from 7 pixels at the ends to 1 pixel three columns further
            // in, so both arrowheads point inwards.
            for (int k = 0; k < 4; ++k) { // small arrowheads at both ends
                p.drawLine(mark.left() + k, y - (3 - k), mark.left() + k, y + (3 - k));
                p.drawLine(mark.right() - k, y - (3 - k), mark.right() - k, y + (3 - k));
            }
        }
    }
    p.restore();

    // The arrows are painted last and so cover the items, matching the order in which HitTest()
    // looks for them.
    auto drawArrow = [&](const QRect& r, bool pressed, QStyle::PrimitiveElement arrow) {
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        p.fillRect(r, c.face);
        frame3d(p, r, pressed ? c.shadow : c.highlight, pressed ? c.highlight : c.darkShadow);
        style()->drawPrimitive(arrow, &opt, &p, this);
    };
    if (m_bUpArrowShown)
        drawArrow(m_rcUpArrow, m_bUpArrowPressed, QStyle::PE_IndicatorArrowUp);
    if (m_bDownArrowShown)
        drawArrow(m_rcDownArrow, m_bDownArrowPressed, QStyle::PE_IndicatorArrowDown);
}

QRect COutBarCtrl::DropMarkRect() const
{
    const QRect inside = GetInsideRect();
    const int n = GetItemCount();
    if (n == 0)
        return QRect();
    const int left = inside.left() + 2;
    const int width = inside.width() - 4;
    // Dropping at the end has no target item, so the mark is placed just below the last one.
    if (m_bDragging && m_nDropMarkKind == 2 && m_nDropTarget < 0) {
        const QRect last = GetItemRect(n - 1);
        return QRect(left, last.bottom() + 6, width, 5);
    }
    if (m_nDropTarget < 0)
        return QRect();
    const QRect target = GetItemRect(m_nDropTarget);
    if (m_nDropTarget == 0)
        return QRect(left, target.top() - 2 - 5, width, 5);
    // The line is drawn through the middle of the returned rectangle: 9 pixels above the target in
    // the large view and, after the shift by 8, 1 pixel above it in the small view.
    int bottom = target.top() - 4;
    if (UsesSmallIcons())
        bottom += 8;
    return QRect(left, bottom - 9, width, 9);
}

// --- mouse ----------------------------------------------------------------------------------

void COutBarCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // The hit is remembered because BuildContextMenu(), OnCommand() and StartRename() all act
        // on the place that was clicked, not on where the mouse is later.
        m_nMenuHit = HitTest(pt, &m_nMenuIndex);
        CIconPopupMenu* menu = BuildContextMenu();
        // exec() waits until the menu closes and returns null when nothing was chosen. The action
        // belongs to the menu, so the menu is deleted only after the command has run.
        if (QAction* chosen = menu->exec(event->globalPosition().toPoint()))
            OnCommand(chosen->data().toInt());
        delete menu;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Taking the focus ends an open rename, which may change a label and with it the layout, so
    // the hit test comes afterwards.
    setFocus();
    int index = -1;
    const int hit = HitTest(pt, &index);
    m_bDragging = false;
    // The press only records what is tracked; opening a folder, clicking an item or dropping it
    // happens on release, so the user can still move away to cancel a click.
    switch (hit) {
    case NAVHT_FOLDER:
        m_track = Track::Folder;
        m_nTrackIndex = index;
        m_bHotPressed = true;
        break;
    case NAVHT_ITEM:
        m_track = Track::Item;
        m_nTrackIndex = index;
        m_nHotItem = index;
        m_bHotPressed = true;
        break;
    case NAVHT_UPARROW:
    case NAVHT_DOWNARROW:
        m_track = Track::Arrow;
        m_nTrackArrow = hit;
        (hit == NAVHT_UPARROW ? m_bUpArrowPressed : m_bDownArrowPressed) = true;
        // Repeats scrolling while the button is held. A short click still scrolls, because the
        // release does one step itself.
        m_nArrowTimer = startTimer(kArrowRepeatMs);
        break;
    default:
        m_track = Track::None;
        break;
    }
    update();
}

void COutBarCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    int index = -1;
    const int hit = HitTest(pt, &index);
    switch (m_track) {
    case Track::None: {
        // Hover feedback, not while the rename edit has the focus.
        const bool editing = m_pEdit && m_pEdit->hasFocus();
        const int hotFolder = !editing && hit == NAVHT_FOLDER ? index : -1;
        const int hotItem = !editing && hit == NAVHT_ITEM ? index : -1;
        // Repaints only when the hover target changes, not for each mouse movement.
        if (hotFolder != m_nHotFolder || hotItem != m_nHotItem) {
            m_nHotFolder = hotFolder;
            m_nHotItem = hotItem;
            update();
        }
        setCursor(hit == NAVHT_FOLDER ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case Track::Folder: {
        const bool over = hit == NAVHT_FOLDER && index == m_nTrackIndex;
        if (over != m_bHotPressed) {
            m_bHotPressed = over;
            update();
        }
        break;
    }
    case Track::Item:
        // A drag begins when the pointer leaves the items, not after a certain distance. Moving
        // straight onto another item only removes the pressed look, and once a drag has begun it
        // lasts until the release.
        if (!m_bDragging) {
            if (hit == NAVHT_ITEM) {
                m_bHotPressed = index == m_nTrackIndex;
                m_nHotItem = m_nTrackIndex;
            } else if (m_dwFlags & NAVBAR_DRAGITEMS) {
                m_bDragging = true; // the pressed item stays drawn pressed
                m_bHotPressed = true;
            }
        }
        if (m_bDragging)
            UpdateDropTarget(pt);
        update();
        break;
    case Track::Arrow: {
        const bool over = hit == m_nTrackArrow;
        // timerEvent() reads the same flag, so sliding off the arrow pauses the repeated scrolling
        // and coming back resumes it.
        bool& pressed = m_nTrackArrow == NAVHT_UPARROW ? m_bUpArrowPressed : m_bDownArrowPressed;
        if (over != pressed) {
            pressed = over;
            update();
        }
        break;
    }
    }
}

void COutBarCtrl::UpdateDropTarget(const QPoint& pt)
{
    int index = -1;
    const int hit = HitTest(pt, &index);
    const QRect inside = GetInsideRect();
    // The target is worked out afresh on each move. Mark kind 0 means before the first item, 1
    // before a later item, 2 after the last one and -1 no place to drop.
    m_nDropTarget = -1;
    m_nDropMarkKind = -1;
    if (hit == NAVHT_ITEM && index != m_nTrackIndex) {
        m_nDropTarget = index;
        m_nDropMarkKind = index == 0 ? 0 : 1;
        setCursor(Qt::DragMoveCursor);
    } else if (hit == NAVHT_NOTHING && GetItemCount() > 0 && pt.y() >= inside.top() &&
               pt.y() <= inside.bottom() &&
               pt.y() > GetItemRect(GetItemCount() - 1).bottom()) {
        // Kind 2 applies in the empty space under the last item; the target index stays -1 there.
        m_nDropMarkKind = 2;
        setCursor(Qt::DragMoveCursor);
    } else {
        setCursor(Qt::ForbiddenCursor);
    }
}

void COutBarCtrl::EndDrag(const QPoint& pt)
{
    // The release point may differ from the last move, so the target is determined once more
    // before the drag state is cleared.
    UpdateDropTarget(pt);
    const int source = m_nTrackIndex;
    int target = -2; // -2 none, -1 the end
    if (m_nDropTarget >= 0)
        target = m_nDropTarget;
    else if (m_nDropMarkKind == 2)
        target = -1;
    m_nDropTarget = -1;
    m_nDropMarkKind = 0;
    m_bDragging = false;
    unsetCursor();
    if (target == -2 || !OpenFolder())
        return;
    NAVBARNOTIFY info;
    info.nFolder = m_nOpenFolder;
    info.nItem = source;
    // The owner must answer with a non-zero result for the move to happen. Its handler may have
    // changed the bar, so the open folder and the source index are checked again afterwards.
    if (!Notify(NAVBARN_ITEMDRAGGED, info) || !OpenFolder() || source >= GetItemCount())
        return;
    auto& items = m_arrFolders[size_t(m_nOpenFolder)].items;
    Item moved = items[size_t(source)];
    items.erase(items.begin() + source);
    if (target < 0) {
        items.push_back(moved);
    } else {
        // Removing the source shifts later items down by one. Moving item 1 before item 3 in A B C
        // D leaves A C D, so the target becomes 2 and the result is A C B D.
        if (target > source)
            --target;
        items.insert(items.begin() + target, moved);
    }
    // The indices have shifted, so the old selection could point to another item.
    m_nSelectedItem = -1;
}

void COutBarCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pt = event->position().toPoint();
    int index = -1;
    const int hit = HitTest(pt, &index);
    // The tracking state is cleared before the action runs, so an owner's handler finds the bar
    // with no press in progress.
    const Track track = m_track;
    m_track = Track::None;
    m_bHotPressed = false;
    switch (track) {
    case Track::Folder:
        // Releasing elsewhere cancels the press, and a click on the folder already open does
        // nothing.
        if (hit == NAVHT_FOLDER && index != m_nOpenFolder)
            SelectFolder(index);
        break;
    case Track::Item:
        if (m_bDragging) {
            EndDrag(pt);
        } else if (hit == NAVHT_ITEM && index == m_nTrackIndex) {
            m_nSelectedItem = index;
            // Starts the animation from rest; the next timer tick moves it to frame 0.
            m_nAnimationFrame = -1;
            update();
            NAVBARNOTIFY info;
            info.nIndex = index;
            Notify(NAVBARN_ITEMCLICK, info);
        }
        break;
    case Track::Arrow:
        // This step comes on top of those the timer has made and is skipped when the pointer has
        // left the arrow.
        if (hit == m_nTrackArrow)
            ScrollItems(m_nTrackArrow == NAVHT_UPARROW ? -1 : 1);
        if (m_nArrowTimer)
            killTimer(m_nArrowTimer);
        m_nArrowTimer = 0;
        m_bUpArrowPressed = m_bDownArrowPressed = false;
        break;
    case Track::None:
        break;
    }
    update();
}

void COutBarCtrl::leaveEvent(QEvent*)
{
    if (m_nHotFolder >= 0 || m_nHotItem >= 0) {
        m_nHotFolder = -1;
        // While a button is down the hot item is kept, so an item dragged outside the bar stays
        // drawn as pressed.
        if (m_track == Track::None)
            m_nHotItem = -1;
        update();
    }
}

void COutBarCtrl::resizeEvent(QResizeEvent*)
{
    m_bUpArrowPressed = m_bDownArrowPressed = false;
    // The arrows hang on the right and bottom edges, and a new size can change whether the last
    // item fits.
    UpdateArrows();
}

void COutBarCtrl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nArrowTimer) {
        const bool pressed =
            m_nTrackArrow == NAVHT_UPARROW ? m_bUpArrowPressed : m_bDownArrowPressed;
        if (pressed)
            ScrollItems(m_nTrackArrow == NAVHT_UPARROW ? -1 : 1);
    } else if (event->timerId() == m_nAnimationTimer) {
        if (m_nSelectedItem < 0 || m_nSelectedItem >= GetItemCount())
            return;
        // The frame runs from -1 to 10 and wraps, a cycle of 12 ticks.
        m_nAnimationFrame = m_nAnimationFrame >= 10 ? -1 : m_nAnimationFrame + 1;
        // Only frames -1 to 4 repaint, the last of them with the icon back in place; frames 5 to
        // 10 are a pause. The two extra pixels cover the shifted icon and its frame.
        if (m_nAnimationFrame >= -1 && m_nAnimationFrame <= 4)
            update(GetIconRect(m_nSelectedItem).adjusted(-2, -2, 2, 2));
    }
}

// --- right-click menu and renaming ----------------------------------------------------------

CIconPopupMenu* COutBarCtrl::BuildContextMenu()
{
    // The caller deletes the menu after use.
    auto* menu = new CIconPopupMenu(this);
    menu->AppendCommand(ID_NAVBAR_SMALLICONS, u"小图标"_s);
    menu->AppendCommand(ID_NAVBAR_LARGEICONS, u"大图标"_s);
    const bool onItem = m_nMenuHit == NAVHT_ITEM;
    const bool onFolder = m_nMenuHit == NAVHT_FOLDER;
    // For a click beside items and folders the folder flags are picked too, but the test below
    // then adds no edit commands.
    const unsigned remove = onItem ? NAVBAR_REMOVEITEMS : NAVBAR_REMOVEFOLDERS;
    const unsigned edit = onItem ? NAVBAR_EDITITEMS : NAVBAR_EDITFOLDERS;
    if ((onItem || onFolder) && (m_dwFlags & (remove | edit))) {
        menu->AppendSeparator();
        if (m_dwFlags & remove)
            menu->AppendCommand(ID_NAVBAR_REMOVE, u"删除"_s);
        if (m_dwFlags & edit)
            menu->AppendCommand(ID_NAVBAR_RENAME, u"改名"_s);
    }
    menu->LoadToolbar(128);
    menu->ConvertToOwnerDraw();
    // The callback gives false for the view already in use and true for all other commands.
    menu->UpdateCommandUI([this](int id) {
        if (id == ID_NAVBAR_LARGEICONS)
            return UsesSmallIcons();
        if (id == ID_NAVBAR_SMALLICONS)
            return !UsesSmallIcons();
        return true;
    });
    return menu;
}

void COutBarCtrl::OnCommand(int id)
{
    switch (id) {
    case ID_NAVBAR_LARGEICONS:
        SetSmallIcons(false);
        break;
    case ID_NAVBAR_SMALLICONS:
        SetSmallIcons(true);
        break;
    case ID_NAVBAR_REMOVE:
        if (m_nMenuHit == NAVHT_FOLDER)
            RemoveFolder(m_nMenuIndex);
        else if (m_nMenuHit == NAVHT_ITEM)
            RemoveItem(m_nMenuIndex);
        break;
    case ID_NAVBAR_RENAME:
        StartRename();
        break;
    default:
        break;
    }
}

void COutBarCtrl::StartRename()
{
    // An earlier rename is completed first, and its text accepted, so two edits are never open at
    // once.
    if (m_pEdit)
        m_pEdit->Finish();
    if (m_nMenuHit == NAVHT_FOLDER && m_nMenuIndex >= 0 && m_nMenuIndex < GetFolderCount()) {
        m_pEdit = new COutBarEdit(this, NAVBARN_FOLDERRENAMED, m_nMenuIndex, false);
        // The geometry is set before the text because setText() runs GrowToFit(), which starts
        // from the current position and size.
        m_pEdit->setGeometry(GetFolderRect(m_nMenuIndex).adjusted(2, 2, -2, -2));
        m_pEdit->setText(GetFolderName(m_nMenuIndex));
    } else if (m_nMenuHit == NAVHT_ITEM && m_nMenuIndex >= 0 && m_nMenuIndex < GetItemCount()) {
        const bool small = UsesSmallIcons();
        m_pEdit = new COutBarEdit(this, NAVBARN_ITEMRENAMED, m_nMenuIndex, small);
        QRect r = GetLabelRect(m_nMenuIndex);
        if (small) {
            // Moving up by 6 and adding 12 to the height keeps the edit centred on the label; a
            // width of at least 60 leaves room to type when the name is short.
            r.translate(1, -6);
            r.setHeight(r.height() + 12);
            r.setWidth(qMax(r.width() + 12, 60));
        } else {
            const QRect inside = GetInsideRect();
            // In the large view the edit spans the item area less 5 pixels on each side, so it can
            // only grow in height as the text wraps.
            r = QRect(inside.left() + 5, r.top(), inside.width() - 10, r.height() + 5);
        }
        m_pEdit->setGeometry(r);
        m_pEdit->setText(GetItemText(m_nMenuIndex));
    } else {
        return;
    }
    m_pEdit->selectAll();
    m_pEdit->show();
    m_pEdit->setFocus();
}

void COutBarCtrl::OnEditDone(COutBarEdit* edit)
{
    NAVBARNOTIFY info;
    info.nIndex = edit->m_nIndex;
    info.pszText = edit->m_strText;
    // The edit's kind doubles as the notification code. A zero answer leaves the old name in
    // place.
    if (!Notify(edit->m_nKind, info))
        return;
    if (edit->m_nKind == NAVBARN_ITEMRENAMED) {
        // Index and text are read back from info, so a receiver may change them before they are
        // stored. The index is checked again because the handler may also have removed entries;
        // items are looked up in the folder open now.
        if (OpenFolder() && info.nIndex >= 0 && info.nIndex < GetItemCount())
            m_arrFolders[size_t(m_nOpenFolder)].items[size_t(info.nIndex)].text = info.pszText;
    } else if (info.nIndex >= 0 && info.nIndex < GetFolderCount()) {
        m_arrFolders[size_t(info.nIndex)].name = info.pszText;
    }
    update();
}

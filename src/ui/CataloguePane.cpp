/*
 * Joins controls that a dialog owns into one working catalogue, with the dialog's own behaviour
 * supplied as callbacks. Attach comes first, because the search row, neighbour, picture and
 * splitter code reads the controls it stores. A fill ends in FillFrom, which writes the grid rows
 * that OnClick later looks up by row number. The first OnDialogResized makes the bars and later
 * ones stretch them; a drag goes through Move, which resizes the neighbours and then lays the
 * search row out again.
 */
#include "ui/CataloguePane.h"

#include "platform/db/Recordset.h"
#include "posting/ListColumns.h"
#include "ui/CategoryTreePanel.h"
#include "ui/DragTreeCtrl.h"
#include "ui/ListGridFill.h"
#include "ui/Picture.h"
#include "ui/Progress.h"
#include "ui/grid/GridCtrl.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidgetItem>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRowHeight = 18;

} // namespace

CCataloguePane::CCataloguePane(QWidget* dialog, CGridCtrl& grid) : m_dialog(dialog), m_grid(grid)
{
    connect(&m_vertical, &CSplitterBar::moved, this, &CCataloguePane::OnVerticalMoved);
    connect(&m_horizontal, &CSplitterBar::moved, this, &CCataloguePane::OnHorizontalMoved);
}

CCataloguePane::~CCataloguePane() = default;

void CCataloguePane::Attach(const Controls& controls)
{
    m_controls = controls;
    if (controls.gridId)
        DDX_Grid(m_dialog, controls.gridId, m_grid);
    // Every catalogue lies on pale yellow.
    m_grid.m_crBack = QColor(255, 255, 224);
    if (controls.tree) {
        m_categories = new CCategoryTreePanel(controls.tree, m_dialog);
        connect(m_categories, &CCategoryTreePanel::categoryChosen, this,
                [this](QTreeWidgetItem* item) {
                    // The member is read at each choice, so OnCategoryChosen may be called after
                    // Attach.
                    if (m_chosen)
                        m_chosen(item);
                });
    }
    if (controls.editCategories)
        connect(controls.editCategories, &QAbstractButton::clicked, this,
                &CCataloguePane::OnEditCategories);
    if (controls.pictureFrame)
        m_pictureFrame =
            new CPictureFrame(controls.pictureFrame, controls.picture, controls.pictureOptions);
    m_searchGaps.clear();
    const QVector<QWidget*>& row = controls.searchRow;
    for (int i = 0; i < row.size(); ++i) {
        // QRect::right() is the last pixel inside, hence the extra 1: a control at x 10 and 50
        // wide ends at 59, so a next one at 65 gives a gap of 5. Controls that touch or overlap
        // get 2. The gaps are measured here, before ArrangeSearchRow moves anything.
        const int gap = i == 0 ? 0 : row[i]->x() - row[i - 1]->geometry().right() - 1;
        m_searchGaps.append(std::max(2, gap));
    }
    if (controls.findButton)
        connect(controls.findButton, &QAbstractButton::clicked, this, &CCataloguePane::OnFind);
}

void CCataloguePane::OnCategoryChosen(std::function<void(QTreeWidgetItem*)> chosen)
{
    m_chosen = std::move(chosen);
}

void CCataloguePane::OnEditCategories()
{
    if (m_categories)
        m_categories->OnEditCategories();
}

void CCataloguePane::SetSearch(Search search)
{
    m_search = std::move(search);
}

void CCataloguePane::OnFind()
{
    if (!m_search.text)
        return;
    const QString text = m_search.text();
    // An empty text returns before the focus rule below is applied, so the focus moves only if
    // `none` moves it.
    if (text.isEmpty()) {
        if (m_search.none)
            m_search.none();
        return;
    }
    if (m_search.find)
        m_search.find(text);
    // The focus is settled after the search has run, so that BoxWhenNoneFound judges the grid as
    // the search left it.
    QLineEdit* box = m_controls.searchEdit;
    if (!box)
        return;
    switch (m_search.focus) {
    case SearchFocus::Stays:
        break;
    case SearchFocus::BoxWhenNoneFound:
        // Row 0 is the title, so a count of 1 means that nothing is listed.
        if (m_grid.GetRowCount() > 1)
            break;
        [[fallthrough]];
    case SearchFocus::Box:
        box->setFocus();
        break;
    case SearchFocus::BoxSelected:
        box->setFocus();
        box->selectAll();
        break;
    }
}

void CCataloguePane::SetClick(Click click)
{
    m_click = std::move(click);
}

void CCataloguePane::OnClick(int row, int column)
{
    if (m_click.counts && !m_click.counts(column))
        return;
    if (row < 1 || row >= m_grid.GetRowCount())
        return;
    if (m_click.taken)
        m_click.taken(row, column);
    // `taken` has already run, so a row without a code still counts as clicked; only `product` is
    // withheld from it.
    const QString code = m_click.code ? m_click.code(row) : m_grid.GetItemText(row, 1).trimmed();
    if (code.isEmpty()) {
        ui::MessageBox::show(m_dialog, u"编码为空，请检查数据"_s, u"提示"_s,
                             ui::MessageBox::Buttons::Ok, m_click.icon);
        return;
    }
    if (m_click.product)
        m_click.product(row, column);
}

int CCataloguePane::FillRows(db::Recordset& rs, const RowTexts& texts, const Fill& how)
{
    return FillFrom(rs, &texts, nullptr, how);
}

int CCataloguePane::FillRows(db::Connection& connection, const db::BoundStatement& statement,
                             const RowTexts& texts, const Fill& how)
{
    db::Recordset rs;
    Open(rs, connection, statement, how);
    return FillFrom(rs, &texts, nullptr, how);
}

int CCataloguePane::FillRows(db::Connection& connection, const db::BoundStatement& statement,
                             const CColumnMap& columns, const Fill& how)
{
    db::Recordset rs;
    Open(rs, connection, statement, how);
    return FillFrom(rs, nullptr, &columns, how);
}

void CCataloguePane::Open(db::Recordset& rs, db::Connection& connection,
                          const db::BoundStatement& statement, const Fill& how)
{
    // The fill walks its statement once from the first row to the last: without a limit it holds
    // one portion of rows at a time, however many the catalogue has.
    if (how.limit > 0)
        rs.openInPortions(connection, statement.sql, how.limit, statement.values);
    else
        rs.openForward(connection, statement.sql, kFillPortionRows, statement.values);
}

int CCataloguePane::FillFrom(db::Recordset& rs, const RowTexts* texts, const CColumnMap* map,
                             const Fill& how)
{
    const int count = rs.recordCount();
    // Drawing is held back until the walk is over. Cutting the grid to one row keeps the title and
    // drops the old list, so a statement without rows leaves no stale ones.
    m_grid.m_bRedrawEnabled = false;
    m_grid.SetRowCount(1);
    // With a map each row is composed in one string straight from the record (its cell ends
    // beside it) and handed to the grid whole; the search looks into each cell of it.
    const int columns = map ? map->Columns() : 0;
    // A composed row goes over in one piece only when the map has exactly as many columns as the
    // grid; otherwise its cells are set one by one.
    const bool wholeRows = map && columns == m_grid.GetColumnCount();
    std::vector<quint32> ends(static_cast<size_t>(columns));
    QString line; // the row being composed; its room serves every row
    auto cell = [&](int c) {
        const quint32 from = c > 0 ? ends[size_t(c) - 1] : 0;
        return QStringView(line).mid(from, ends[size_t(c)] - from);
    };
    CProgressPace pace;
    bool progressShown = false;
    // `row` is the number the next kept record will get, and after the walk the grid's row count
    // with the title. With a limit of 2, rows 1 and 2 are kept, `row` becomes 3 and the loop ends.
    // `read` counts the records passed over as well.
    int row = 1;
    int read = 0;
    // The walk never steps past the last row kept: a statement read in portions reads no more.
    for (bool first = true; how.limit <= 0 || row <= how.limit; first = false) {
        if (!first)
            rs.moveNext();
        if (rs.isEOF())
            break;
        ++read;
        if (how.progress && pace.Due()) {
            if (const int position = how.progress(read, count); position > 0) {
                ReportProgress(position);
                progressShown = true;
            }
        }
        // A record skipped by `continue` uses up no row number, and the walk still moves on,
        // because `first` is cleared in the loop's own step.
        if (how.kept && !how.kept(rs))
            continue;
        QStringList cells;
        if (map) {
            ListRowText(rs, *map, row, line, ends.data());
            // The search begins at column 1. Column 0 holds the row number, and a search for 3
            // would otherwise keep a third row whatever its product.
            if (!how.search.isEmpty()) {
                bool found = false;
                for (int c = 1; c < columns && !found; ++c)
                    found = cell(c).contains(how.search);
                if (!found)
                    continue;
            }
        } else {
            // The list must hold at least the row number, since the search below starts one past
            // its beginning.
            cells = (*texts)(rs, row);
            if (!how.search.isEmpty() &&
                std::none_of(cells.begin() + 1, cells.end(),
                             [&](const QString& text) { return text.contains(how.search); }))
                continue;
        }
        // The picture is read while the statement still stands on the first kept record; records
        // filtered out before it left `row` at 1.
        if (row == 1 && how.pictureOfFirst)
            ShowPictureOf(rs, how.keepPicture);
        // A new row takes its formats from the row above: the rows after the first find theirs
        // set already.
        m_grid.SetRowCount(row + 1);
        // `shown` changes texts, so the composed line is split into strings for it. It runs after
        // the search, which therefore matches the texts as read and not as displayed.
        if (map && how.shown) {
            for (int c = 0; c < columns; ++c)
                cells.append(cell(c).toString());
        }
        if (!map || how.shown) {
            if (how.shown)
                how.shown(cells);
            m_grid.SetItemTexts(row, 0, cells);
        } else if (wholeRows) {
            // This copies just the text's length. Passing `line` itself would share its buffer,
            // and composing the next row could then need a new one.
            m_grid.SetRowText(row, QString(line.constData(), line.size()), ends.data(), columns);
        } else {
            for (int c = 0; c < columns; ++c)
                m_grid.SetItemText(row, c, cell(c).toString());
        }
        for (int c = 1; c < m_formats.size(); ++c)
            m_grid.SetItemFormat(row, c, m_formats[c]);
        m_grid.SetRowHeight(row, kRowHeight);
        ++row;
    }
    // Position 0 is reported only if this fill put a position there itself.
    if (progressShown)
        ReportProgress(0);
    m_nRowsRead = rs.recordCount();
    m_grid.SetRowCount(row);
    m_grid.m_bRedrawEnabled = true;
    m_grid.UpdateScrollBars();
    m_grid.viewport()->update();
    if (row == 1 && how.logoWhenNone)
        ShowLogo();
    return row;
}

void CCataloguePane::ShowPicture(const QByteArray& bytes, bool keepWhenNone)
{
    CPicture* picture = m_controls.picture;
    if (!picture)
        return;
    if (keepWhenNone) {
        if (bytes.isEmpty() || !picture->LoadPictureData(bytes))
            return;
    } else {
        // The old picture is freed first, so a product with no bytes does not go on showing the
        // previous product's picture.
        picture->FreePictureData();
        if (!bytes.isEmpty())
            picture->LoadPictureData(bytes);
    }
    // Relies on Attach having been given a pictureFrame together with the picture.
    m_pictureFrame->Refresh();
}

void CCataloguePane::ShowPictureOf(const db::Recordset& rs, bool keepWhenNone)
{
    // A statement that does not select 图片 is treated like a product without a picture.
    const int field = rs.fieldIndex(u"图片"_s);
    ShowPicture(field >= 0 ? rs.value(field).toByteArray() : QByteArray(), keepWhenNone);
}

void CCataloguePane::ArrangeSearchRow()
{
    QVector<QWidget*> row;
    QVector<int> gaps;
    QWidget* stretch = m_controls.searchEdit;
    for (int i = 0; i < m_controls.searchRow.size(); ++i) {
        QWidget* w = m_controls.searchRow[i];
        // isHidden() tells which controls were hidden themselves; isVisible() would be false for
        // all of them while the dialog is not yet on screen.
        if (!w->isHidden()) {
            gaps.append(row.isEmpty() ? 0 : m_searchGaps[i]);
            row.append(w);
        }
    }
    if (row.size() < 2 || !stretch || !row.contains(stretch))
        return;
    // The room the row spans now: the others keep their widths and gaps, the search box takes the
    // rest (never less than 40 pixels).
    int left = row.first()->x();
    int right = left;
    for (QWidget* w : row)
        right = std::max(right, w->geometry().right());
    int fixed = 0;
    for (int i = 0; i < row.size(); ++i)
        fixed += gaps[i] + (row[i] == stretch ? 0 : row[i]->width());
    // With the row spanning 10 to 309, gaps of 0, 5 and 5 and other controls 60 and 40 wide,
    // `fixed` is 110 and the box gets 190. When the 40 pixel minimum applies, the controls after
    // the box are pushed to the right rather than covered.
    const int stretchWidth = std::max(40, right - left + 1 - fixed);
    for (int i = 0; i < row.size(); ++i) {
        QWidget* w = row[i];
        left += gaps[i];
        const int width = w == stretch ? stretchWidth : w->width();
        w->setGeometry(left, w->y(), width, w->height());
        left += width;
    }
}

void CCataloguePane::SetNeighbours(Neighbours vertical, Neighbours horizontal)
{
    // Attach must have run, or the tree, the horizontal bar and the search box are left out of the
    // lists. The bar itself may be made later, since the list holds the address of a member.
    if (m_controls.tree)
        vertical.grow.prepend(m_controls.tree);
    QVector<QWidget*> narrowed = {&m_grid};
    if (m_controls.horizontalPlace)
        narrowed.append(&m_horizontal);
    if (m_controls.searchEdit)
        narrowed.append(m_controls.searchEdit);
    vertical.shrink = narrowed + vertical.shrink;
    horizontal.grow.prepend(&m_grid);
    m_verticalNeighbours = std::move(vertical);
    m_horizontalNeighbours = std::move(horizontal);
}

void CCataloguePane::CreateSplitters(const Bar& vertical, const Bar& horizontal)
{
    m_bSplittersCreated = true;
    if (QWidget* place = m_controls.verticalPlace) {
        m_vertical.Create(vertical.rect, m_dialog, vertical.id);
        m_vertical.SetRange(200, 500);
        // Measured once, when the bar is made: a bar ending at 400 over a place ending at 396
        // gives 4, and when the place later ends at 496 FollowPlaces stretches the bar to 500.
        m_nVerticalOverhang = m_vertical.geometry().bottom() - place->geometry().bottom();
    }
    if (QWidget* place = m_controls.horizontalPlace) {
        m_horizontal.Create(horizontal.rect, m_dialog, horizontal.id);
        m_horizontal.SetRange(200, 500);
        m_nHorizontalOverhang = m_horizontal.geometry().right() - place->geometry().right();
    }
}

void CCataloguePane::OnDialogResized()
{
    ArrangeSearchRow();
    if (m_bSplittersCreated) {
        FollowPlaces();
        return;
    }
    // An unset function gives an empty Bar, which CreateSplitters does not use where the controls
    // name no place.
    CreateSplitters(m_bars.vertical ? m_bars.vertical() : Bar(),
                    m_bars.horizontal ? m_bars.horizontal() : Bar());
    if (m_bars.made)
        m_bars.made();
}

// Only the far end follows: the bar's place across (and its near end, which the other bar's
// drag moves) stays where the operator left it.
void CCataloguePane::FollowPlaces()
{
    if (m_controls.verticalPlace && m_vertical.parentWidget()) {
        QRect r = m_vertical.geometry();
        // The bottom never passes above the top, so in a very low dialog the bar keeps a height of
        // one pixel.
        r.setBottom(
            std::max(r.top(), m_controls.verticalPlace->geometry().bottom() + m_nVerticalOverhang));
        m_vertical.setGeometry(r);
    }
    if (m_controls.horizontalPlace && m_horizontal.parentWidget()) {
        QRect r = m_horizontal.geometry();
        r.setRight(std::max(r.left(), m_controls.horizontalPlace->geometry().right() +
                                          m_nHorizontalOverhang));
        m_horizontal.setGeometry(r);
    }
}

void CCataloguePane::OnVerticalMoved(int distance)
{
    Move(m_verticalNeighbours, distance, true);
}

void CCataloguePane::OnHorizontalMoved(int distance)
{
    Move(m_horizontalNeighbours, distance, false);
}

// A drag of d pixels along the bar's axis; a vertical bar's positions run the other way.
void CCataloguePane::Move(const Neighbours& neighbours, int d, bool sideways)
{
    for (QWidget* w : neighbours.grow) {
        if (sideways)
            CSplitterBar::ChangeWidth(w, d, SPLITBAR_ANCHOR_RIGHT);
        else
            CSplitterBar::ChangeHeight(w, d, SPLITBAR_ANCHOR_BOTTOM);
    }
    for (QWidget* w : neighbours.shrink) {
        if (sideways)
            CSplitterBar::ChangeWidth(w, -d, SPLITBAR_ANCHOR_LEFT);
        else
            CSplitterBar::ChangeHeight(w, -d, SPLITBAR_ANCHOR_TOP);
    }
    // For d = 10 a vertical bar moves `shift` by -10 across and `shiftBack` by 10; a horizontal
    // bar moves them by 10 and -10 down.
    const QPoint step = sideways ? QPoint(-d, 0) : QPoint(0, d);
    for (QWidget* w : neighbours.shift)
        CSplitterBar::ChangePos(w, step.x(), step.y());
    for (QWidget* w : neighbours.shiftBack)
        CSplitterBar::ChangePos(w, -step.x(), -step.y());
    // This comes after all the lists, since the drag may have changed the search box's width
    // without moving the controls beside it.
    ArrangeSearchRow();
    m_dialog->update();
}

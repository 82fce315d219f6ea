#pragma once

#include "platform/db/BoundStatement.h"
#include "platform/ui/MessageBox.h"
#include "ui/PictureFrame.h"
#include "ui/SplitterBar.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>

class CCategoryTreePanel;
struct CColumnMap;
class CDragTreeCtrl;
class CGridCtrl;
class CPicture;
class QAbstractButton;
class QTreeWidgetItem;
class QLineEdit;
class QWidget;
namespace db {
class Connection;
class Recordset;
} // namespace db

// The catalogue beside a document or list, as one unit: the category tree with 编辑类别, the
// catalogue grid, the quick search row below or above it, the picture frame with the shop's logo
// and the two splitter bars between the tree, the catalogue and the rest of the dialog. The
// dialog's template places these controls (among the document's own, so that no container can
// enclose them) and hands them to the pane once; the dialog then says what they do (which
// statement, which columns and tints, what a click or 查找 does) and the pane does the rest the
// same way everywhere:
//
// - Fill: the rows of one open statement into the grid, all of them or those holding the search
//   text in any field, with the title row kept. Every catalogue fill goes through it, so that the
//   way rows are read (all at once today) is decided in this one place.
// - 查找: the search text taken from the dialog's boxes; an empty one does nothing (or what the
//   dialog says), any other runs the dialog's search; the focus goes where the dialog says.
// - A click on the catalogue: rows outside the listed ones do nothing; a listed row whose product
//   has no code says so and goes no further.
// - The search row: its controls keep their order from left to right and never cover each other;
//   the search box takes the room the others leave.
// - The splitter bars: made over their placeholders once the dialog has its size; a drag moves
//   and resizes the pane's own controls and the neighbours the dialog named; they lengthen and
//   shorten with their places when the dialog is resized.
class CCataloguePane : public QObject
{
    Q_OBJECT

public:
    CCataloguePane(QWidget* dialog, CGridCtrl& grid);
    ~CCataloguePane() override;

    // The template's controls the pane is made of; a control a dialog does not have stays null.
    struct Controls
    {
        int gridId = 0;                            // the grid's place in the template
        CDragTreeCtrl* tree = nullptr;             // the category tree
        QAbstractButton* editCategories = nullptr; // 编辑类别
        QWidget* pictureFrame = nullptr;           // where the picture or the logo is painted
        CPicture* picture = nullptr;               // the dialog's own picture (null: the logo only)
        CPictureFrame::Options pictureOptions;     // its border, a missing logo told
        QLineEdit* searchEdit = nullptr;           // the search text
        QAbstractButton* findButton = nullptr;     // 查找
        QVector<QWidget*> searchRow;               // from left to right, arranged by the pane
        QWidget* verticalPlace = nullptr;          // the splitter bars' placeholders
        QWidget* horizontalPlace = nullptr;
    };
    // Takes the controls: the grid over its place on pale yellow, the category tree (with
    // 编辑类别) and the picture frame made; the search row keeps the template's gaps.
    void Attach(const Controls& controls);
    CDragTreeCtrl* Tree() const { return m_controls.tree; }
    QLineEdit* SearchEdit() const { return m_controls.searchEdit; }
    QAbstractButton* FindButton() const { return m_controls.findButton; }
    QWidget* PictureFrame() const { return m_controls.pictureFrame; }

    // --- the category tree ---

    // The tree's panel (null without a tree); the dialog sets what the tree stores and loads it.
    CCategoryTreePanel* Categories() const { return m_categories; }
    // A category chosen in the tree runs `chosen` with its item.
    void OnCategoryChosen(std::function<void(QTreeWidgetItem* item)> chosen);
    void OnEditCategories();

    // --- 查找 ---

    enum class SearchFocus {
        Stays,            // where it was
        Box,              // on the search box
        BoxWhenNoneFound, // on the search box when the catalogue lists nothing
        BoxSelected,      // on the search box, its text selected
    };
    struct Search
    {
        // The search text as the dialog takes it from its boxes (its exchange).
        std::function<QString()> text;
        // What a text does; an empty one does `none` (nothing when not set).
        std::function<void(const QString& text)> find;
        std::function<void()> none;
        SearchFocus focus = SearchFocus::Stays;
    };
    // 查找 (and OnFind) runs the search.
    void SetSearch(Search search);
    void OnFind();

    // --- a click on the catalogue ---

    struct Click
    {
        // Whether a click on that column counts now (none: always).
        std::function<bool(int column)> counts;
        // A listed row clicked, before its product's code is looked at.
        std::function<void(int row, int column)> taken;
        // Then, when the row's product has a code: what the click does with it.
        std::function<void(int row, int column)> product;
        // The product code the row shows, empty when it has none (none set: the first column's
        // text without blanks).
        std::function<QString(int row)> code;
        ui::MessageBox::Icon icon = ui::MessageBox::Icon::None; // of "编码为空，请检查数据"
    };
    void SetClick(Click click);
    // The grid's focus moved to the cell.
    void OnClick(int row, int column = 0);

    // --- the fill ---

    // The display texts of the current record: [0] the row number, [c] the text of column c.
    using RowTexts = std::function<QStringList(const db::Recordset& rs, int row)>;
    struct Fill
    {
        QString search; // keep the rows where a column holds it; empty: every row
        int limit = 0;  // at most that many rows (0: all)
        // The status bar position after `read` of `count` records (0: none shown).
        std::function<int(int read, int count)> progress;
        // The first row kept shows its product's picture in the frame (none: the logo); with
        // `keepPicture`, a first product without one leaves the picture shown.
        bool pictureOfFirst = false;
        bool keepPicture = false;
        // A fill that keeps no row shows the logo (a search that found nothing after a product
        // had been chosen, say).
        bool logoWhenNone = false;
        // A kept row's texts as they are shown (a note in place of a searched text, say).
        std::function<void(QStringList& texts)> shown;
    };
    // Cell formats by display column (0 unused); none set leaves the grid's own.
    void SetFormats(QVector<quint32> formats) { m_formats = std::move(formats); }
    // Replaces the grid's rows by the statement's; returns the grid's row count (title included).
    int FillRows(db::Recordset& rs, const RowTexts& texts, const Fill& how);
    // The same from a statement opened here: a fill with a limit reads the statement's rows only
    // as far as it keeps them, so that a big catalogue shows its first rows without reading the
    // rest.
    int FillRows(db::Connection& connection, const db::BoundStatement& statement,
                 const RowTexts& texts, const Fill& how);
    // The same where column c shows the text of field columns.fieldOfColumn[c] as read (column 0
    // the row number): each row composed in one string straight from the record.
    int FillRows(db::Connection& connection, const db::BoundStatement& statement,
                 const CColumnMap& columns, const Fill& how);
    // The records the last fill read from its statement.
    int RowsRead() const { return m_nRowsRead; }

    // --- the picture ---

    // The product's picture from its stored bytes; none, the logo. With `keepWhenNone`, bytes
    // that hold no picture leave the one shown.
    void ShowPicture(const QByteArray& bytes, bool keepWhenNone = false);
    // The picture stored with the statement's current product.
    void ShowPictureOf(const db::Recordset& rs, bool keepWhenNone = false);
    void ShowLogo() { ShowPicture({}); }

    // --- the search row ---

    // The row's controls placed again within the room they span now (after a resize or a drag).
    void ArrangeSearchRow();

    // --- the splitter bars ---

    // What a drag of d pixels does: `grow` widen (taller) by d, `shrink` narrow (shorter) by d
    // from the left (top), `shift` move by d. The pane's own controls move by its rule, which the
    // dialog adds to: the vertical bar trades width between the tree and the catalogue with the
    // search box and the horizontal bar; the horizontal bar makes the catalogue taller.
    struct Neighbours
    {
        QVector<QWidget*> grow;
        QVector<QWidget*> shrink;
        QVector<QWidget*> shift;
        QVector<QWidget*> shiftBack; // moved by d the other way (the stock list's totals)
    };
    void SetNeighbours(Neighbours vertical, Neighbours horizontal);
    // A bar over its placeholder: made on `rect` (the place's rectangle or one the dialog makes
    // from it); as the dialog is resized, the bar's far end (a vertical bar's bottom, a
    // horizontal bar's right) keeps its distance to the place's far end, which the layout table
    // moves.
    struct Bar
    {
        QRect rect;
        int id = 0;
    };
    // The bars over the places the controls named (one without a place: no such bar), made when
    // the dialog first has its size: `vertical` and `horizontal` give their rectangles from the
    // places as the layout left them, `made` runs once they are there. Both are dragged 200
    // pixels back and 500 on, as the dialogs have them.
    struct Bars
    {
        std::function<Bar()> vertical;
        std::function<Bar()> horizontal;
        std::function<void()> made;
    };
    void SetBars(Bars bars) { m_bars = std::move(bars); }
    // After the dialog's layout moved its controls: the search row placed again; the bars made
    // the first time, lengthened with their places after.
    void OnDialogResized();
    bool SplittersCreated() const { return m_bSplittersCreated; }
    CSplitterBar& Vertical() { return m_vertical; }
    CSplitterBar& Horizontal() { return m_horizontal; }
    void OnVerticalMoved(int distance);
    void OnHorizontalMoved(int distance);

private:
    static void Open(db::Recordset& rs, db::Connection& connection,
                     const db::BoundStatement& statement, const Fill& how);
    // The fill behind every FillRows: the texts of a row from `texts`, or straight from the
    // record by `map`.
    int FillFrom(db::Recordset& rs, const RowTexts* texts, const CColumnMap* map, const Fill& how);
    void CreateSplitters(const Bar& vertical, const Bar& horizontal);
    void Move(const Neighbours& neighbours, int d, bool sideways);
    void FollowPlaces();

    QWidget* m_dialog;
    CGridCtrl& m_grid;
    Controls m_controls;
    CCategoryTreePanel* m_categories = nullptr;
    std::function<void(QTreeWidgetItem*)> m_chosen;
    CPictureFrame* m_pictureFrame = nullptr;
    Search m_search;
    Click m_click;
    QVector<quint32> m_formats;
    int m_nRowsRead = 0;
    QVector<int> m_searchGaps; // [i]: the template's gap before control i of the search row
    Neighbours m_verticalNeighbours;
    Neighbours m_horizontalNeighbours;
    Bars m_bars;
    CSplitterBar m_vertical;
    CSplitterBar m_horizontal;
    int m_nVerticalOverhang = 0;   // the bar's bottom below its place's
    int m_nHorizontalOverhang = 0; // the bar's right beyond its place's
    bool m_bSplittersCreated = false;
};

#pragma once

#include "platform/db/BoundStatement.h"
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

// The catalogue beside a document or list: its grid, the quick search row below or above it and
// the two splitter bars between the category tree, the catalogue and the rest of the dialog. The
// dialog places the controls in its template and says what they do (which statement, which
// columns and tints, what a click or 查找 does); the pane does the rest the same way everywhere:
//
// - Fill: the rows of one open statement into the grid, all of them or those holding the search
//   text in any field, with the title row kept. Every catalogue fill goes through it, so that the
//   way rows are read (all at once today) is decided in this one place.
// - The search row: its controls keep their order from left to right and never cover each other;
//   the search box takes the room the others leave.
// - The splitter bars: made over their placeholders once the dialog has its size; a drag moves
//   and resizes the neighbours the dialog named; they lengthen and shorten with their places when
//   the dialog is resized.
class CCataloguePane : public QObject
{
    Q_OBJECT

public:
    CCataloguePane(QWidget* dialog, CGridCtrl& grid);
    ~CCataloguePane() override;

    // --- the category tree ---

    // The tree of product categories over the template's tree control: a category chosen runs
    // `chosen` with its item; `editButton` (编辑类别, when there is one) opens the tree's editor.
    // The dialog sets what the tree stores and loads it.
    CCategoryTreePanel* SetCategoryTree(CDragTreeCtrl* tree, QAbstractButton* editButton,
                                        std::function<void(QTreeWidgetItem* item)> chosen);
    void OnEditCategories();

    // --- the fill ---

    // The display texts of the current record: [0] the row number, [c] the text of column c.
    using RowTexts = std::function<QStringList(const db::Recordset& rs, int row)>;
    struct Fill
    {
        QString search; // keep the rows where a column holds it; empty: every row
        int limit = 0;  // at most that many rows (0: all)
        // The status bar position after `read` of `count` records (0: none shown).
        std::function<int(int read, int count)> progress;
        // The first row kept, with the statement on its record (its picture, say).
        std::function<void(const db::Recordset& rs)> firstRow;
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

    // The frame over `place` paints `picture` (the dialog's own member), or the shop's logo
    // while it holds none.
    void SetPicture(QWidget* place, CPicture* picture, CPictureFrame::Options options);
    // The product's picture from its stored bytes; none, the logo. With `keepWhenNone`, bytes
    // that hold no picture leave the one shown.
    void ShowPicture(const QByteArray& bytes, bool keepWhenNone = false);
    // The picture stored with the statement's current product.
    void ShowPictureOf(const db::Recordset& rs, bool keepWhenNone = false);
    void ShowLogo() { ShowPicture({}); }

    // --- the search row ---

    // The row's controls from left to right, as the template spaces them; `stretch` (the search
    // box) takes the room the others leave.
    // 查找 runs `find`.
    void SetSearchRow(QVector<QWidget*> leftToRight, QWidget* stretch, QAbstractButton* findButton,
                      std::function<void()> find);
    // The row's controls placed again within the room they span now (after a resize or a drag).
    void ArrangeSearchRow();

    // --- the splitter bars ---

    // What a drag of d pixels does: `grow` widen (taller) by d, `shrink` narrow (shorter) by d
    // from the left (top), `shift` move by d.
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
        QWidget* place = nullptr;
        QRect rect;
        int id = 0;
    };
    // Makes the bars (one without a place: no such bar); both are dragged 200 pixels back and
    // 500 on, as the dialogs have them.
    void CreateSplitters(const Bar& vertical, const Bar& horizontal);
    void CreateSplitters(const Bar& vertical) { CreateSplitters(vertical, Bar()); }
    // After the dialog's layout moved its controls: the search row placed again and the bars
    // lengthened with their places.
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
    void Move(const Neighbours& neighbours, int d, bool sideways);
    void FollowPlaces();

    QWidget* m_dialog;
    CGridCtrl& m_grid;
    CCategoryTreePanel* m_categories = nullptr;
    CPicture* m_picture = nullptr;
    CPictureFrame* m_pictureFrame = nullptr;
    QVector<quint32> m_formats;
    int m_nRowsRead = 0;
    QVector<QPointer<QWidget>> m_searchRow;
    QVector<int> m_searchGaps; // [i]: the template's gap before control i
    QPointer<QWidget> m_searchStretch;
    Neighbours m_verticalNeighbours;
    Neighbours m_horizontalNeighbours;
    CSplitterBar m_vertical;
    CSplitterBar m_horizontal;
    QPointer<QWidget> m_verticalPlace;
    QPointer<QWidget> m_horizontalPlace;
    int m_nVerticalOverhang = 0;   // the bar's bottom below its place's
    int m_nHorizontalOverhang = 0; // the bar's right beyond its place's
    bool m_bSplittersCreated = false;
};

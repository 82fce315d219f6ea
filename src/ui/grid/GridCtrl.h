#pragma once

#include "ui/grid/GridCellEnds.h"
#include "ui/grid/GridDefs.h"
#include "ui/grid/GridStyles.h"
#include "ui/grid/GridTitleLayout.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CGridTitleTip;
class QMimeData;
class QPainter;

// The program's spreadsheet-like grid: fixed title rows and columns that do not scroll, cells with
// texts, formats, colours and states, a focus cell and a selection, in-place editing and the
// clipboard. The owner learns what the operator did through notify(), which is emitted
// synchronously: its handler has run before the grid operation that emitted it returns.
class CGridCtrl : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Text layout flags of a cell's format (the dialogs write 0x811: centred, word break, no
    // prefix; 0x810: left). There is no vertical centring unless DT_SINGLELINE | DT_VCENTER.
    enum : quint32 {
        DT_LEFT = 0x0000,
        DT_CENTER = 0x0001,
        DT_RIGHT = 0x0002,
        DT_VCENTER = 0x0004,
        DT_BOTTOM = 0x0008,
        DT_WORDBREAK = 0x0010,
        DT_SINGLELINE = 0x0020,
        DT_NOPREFIX = 0x0800,
    };
    // The two formats the lists use: centred and left, both wrapped and without prefixes.
    static constexpr quint32 kCentredCell = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    static constexpr quint32 kLeftCell = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

    // Key codes of the keyboard handling, the start characters and the end keys of an edit.
    enum : quint32 {
        VK_LBUTTON = 1,
        VK_BACK = 8,
        VK_TAB = 9,
        VK_RETURN = 13,
        VK_ESCAPE = 27,
        VK_SPACE = 32,
        VK_PRIOR = 33,
        VK_NEXT = 34,
        VK_END = 35,
        VK_HOME = 36,
        VK_LEFT = 37,
        VK_UP = 38,
        VK_RIGHT = 39,
        VK_DOWN = 40,
        VK_DELETE = 46,
    };
    // Marks a typed character handed to BeginCellEdit whose code would read as a page, end,
    // home or arrow key ('!' to '('): the editor still takes it as the first character typed.
    static constexpr quint32 GRID_TYPED_CHAR = 0x100000;
    // The code of a key as the keyboard handling and the editors read it; 0 for a key neither
    // handles.
    static quint32 VirtualKey(const QKeyEvent* e);

    // Scroll bar requests (the codes of a scroll bar's own actions).
    enum ScrollCode {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_TOP = 6,
        SB_BOTTOM = 7,
    };
    enum ScrollBar { SB_HORZ = 0, SB_VERT = 1 };

    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0,
                       QWidget* parent = nullptr);
    ~CGridCtrl() override;

    // Binding to a dialog: applies the grid font (font-derived default sizes), creates the title
    // tip and sets the scroll ranges. DDX_Grid calls it.
    bool SubclassWindow();
    // The numeric control id (dynamic property "ctrlId"), sent along with every notification.
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);

    // --- counts and sizes (all counts include the fixed rows and columns) ---
    int GetRowCount() const { return m_nRowCount; }
    int GetColumnCount() const { return m_nColumnCount; }
    int GetFixedRowCount() const { return m_nFixedRowCount; }
    int GetFixedColumnCount() const { return m_nFixedColumnCount; }
    bool SetRowCount(int nRows);
    bool SetColumnCount(int nCols);
    bool SetFixedRowCount(int nFixedRows);
    bool SetFixedColumnCount(int nFixedCols);
    // The start of every list: the title row and the row-number column, no data rows yet.
    void StartList(int columns);
    bool DeleteRow(int nRow);
    bool DeleteAllItems();

    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    bool SetRowHeight(int nRow, int height);
    bool SetColumnWidth(int nCol, int width);
    int GetFixedRowsHeight() const;
    int GetFixedColumnsWidth() const;
    int GetTotalHeight() const;
    int GetTotalWidth() const;

    // --- cells ---
    bool IsValidCell(int nRow, int nCol) const;
    bool IsValidCell(const CCellID& cell) const { return IsValidCell(cell.row, cell.col); }
    bool IsValidRange(const CCellRange& range) const;
    bool SetItemText(int nRow, int nCol, const QString& text);
    // The texts of columns nFirstCol, nFirstCol + 1, ... of a row at once, as SetItemText of
    // each would set them (texts past the last column are left out); a fill builds each row's
    // text in one piece this way. False for a cell outside the grid.
    bool SetItemTexts(int nRow, int nFirstCol, const QStringList& texts);
    // Every cell's text of a row at once: the texts end to end, cell c ending at ends[c] (one end
    // for each column). A list's fill composes a row's text once and hands it over whole.
    bool SetRowText(int nRow, QString text, const quint32* ends, int count);
    virtual QString GetItemText(int nRow, int nCol) const;
    bool SetItem(const GRIDITEM* pItem);
    bool GetItem(GRIDITEM* pItem) const;
    bool SetItemState(int nRow, int nCol, quint32 state);
    quint32 GetItemState(int nRow, int nCol) const;
    bool SetItemFormat(int nRow, int nCol, quint32 nFormat);
    quint32 GetItemFormat(int nRow, int nCol) const;
    bool SetItemImage(int nRow, int nCol, int iImage);
    int GetItemImage(int nRow, int nCol) const;
    bool SetItemData(int nRow, int nCol, qintptr lParam);
    qintptr GetItemData(int nRow, int nCol) const;
    bool SetItemFont(int nRow, int nCol, const QFont* pFont);
    // The cell's font (the grid font unless the cell has its own); null outside the grid.
    const QFont* GetItemFont(int nRow, int nCol) const;
    bool SetCellBackColor(int nRow, int nCol, const QColor& cr);
    QColor GetCellBackColor(int nRow, int nCol) const;
    // A row's formats and tint at once, as SetItemFormat and SetCellBackColor of each cell would
    // set them: the formats of columns nFirstCol, nFirstCol + 1, ... (formats past the last
    // column are left out), the background of columns nFirstCol..nLastCol. False for a cell
    // outside the grid.
    bool SetItemFormats(int nRow, int nFirstCol, const QVector<quint32>& formats);
    bool SetCellBackColors(int nRow, int nFirstCol, int nLastCol, const QColor& cr);
    // Row nRow's cells take the styles (formats, states, colours) of row nFrom's cells: a fill
    // whose rows look alike styles one row and copies it. False for a row outside the grid.
    bool CopyRowStyles(int nFrom, int nRow);
    bool SetCellTextColor(int nRow, int nCol, const QColor& cr);
    QColor GetCellTextColor(int nRow, int nCol) const;

    // --- grid font ---
    void SetFont(const QFont& font, bool redraw = true);
    const QFont& GetFont() const { return m_lfFont; }
    int GetCellMargin() const { return m_nCellMargin; }

    // --- print title (the window text) ---
    void SetWindowText(const QString& text) { m_strWindowText = text; }
    QString GetWindowText() const { return m_strWindowText; }

    // --- focus, selection, notifications ---
    CCellID SetFocusCell(int nRow, int nCol);
    CCellID SetFocusCell(const CCellID& cell) { return SetFocusCell(cell.row, cell.col); }
    CCellID GetFocusCell() const { return m_cellFocus; }
    void SelectRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, bool redrawNow = false);
    void SelectAll();
    void SelectColumnSpan(const CCellID& cell);
    void SelectRowSpan(const CCellID& cell);
    void SelectCellSpan(const CCellID& cell);
    void ExtendSelection(const CCellID& cell);
    CCellRange GetSelectedRange() const;
    int GetSelectedCount() const { return int(m_mapSelected.size()); }
    // The cells the selection map holds room for (for tests: a cleared selection keeps none).
    qsizetype GetSelectionCapacity() const { return m_mapSelected.capacity(); }
    void ClearSelectionAndFocus();
    int SendNotify(int nRow, int nCol, int code);

    // --- geometry and scrolling (viewport coordinates, inclusive rectangles) ---
    bool GetCellOrigin(int nRow, int nCol, QPoint* p) const;
    bool GetCellRect(int nRow, int nCol, QRect* pRect) const;
    // Whether a cell's text is a figure (a number as the lists show it), which is never cut on
    // its left.
    static bool IsFigure(const QString& text);
    bool GetCellRect(const CCellID& cell, QRect* pRect) const
    {
        return GetCellRect(cell.row, cell.col, pRect);
    }
    CCellID GetCellFromPoint(QPoint point, bool allowFixed = true) const;
    CCellID GetTopLeftScrollCell() const;
    CCellRange GetVisibleRange(QRect* pCellsRect = nullptr) const;
    CCellRange GetFullyVisibleRange() const;
    bool IsCellVisible(int nRow, int nCol) const;
    bool IsCellVisible(const CCellID& cell) const { return IsCellVisible(cell.row, cell.col); }
    void EnsureVisible(int nRow, int nCol);
    void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.row, cell.col); }
    bool RedrawCell(int nRow, int nCol);
    bool RedrawRow(int nRow);
    bool InvalidateCell(const CCellID& cell);
    void UpdateScrollBars();
    int GetScrollOffset(int bar, bool trackPosition = false) const;
    void SetScrollOffset(int bar, int position, bool redraw = true);
    void OnVScroll(int code, int trackPos = 0);
    void OnHScroll(int code, int trackPos = 0);
    int GetVScrollMax() const { return m_nVScrollMax; }
    int GetHScrollMax() const { return m_nHScrollMax; }

    // --- sizing to contents and sorting ---
    virtual QSize MeasureCell(int nRow, int nCol) const;
    bool FitColumnToText(int nCol);
    bool FitRowToText(int nRow);
    bool SortTextItems(int nCol, bool ascending);
    bool SortTextItems(int nCol, bool ascending, int low, int high);

    // --- keyboard, as the grid handles a key press (also used by the editors' end keys) ---
    void OnKeyDown(quint32 nChar, Qt::KeyboardModifiers mods = Qt::NoModifier);

    // --- in-place editing ---
    virtual void BeginCellEdit(int nRow, int nCol, quint32 firstChar);
    virtual void OnCellEditEnd(int nRow, int nCol, const QString& text);
    // The editor currently open (null when none).
    QWidget* GetCellEditor() const { return m_pEditor; }
    // The end of an in-place edit: stores the text, notifies GRIDN_ENDEDIT and, for a page or
    // arrow end key, moves on and edits the next cell.
    void OnEndInPlaceEdit(const GRIDITEM& item);
    // An in-place editor's end: the grid forgets the editor, takes its text and lets it go.
    void FinishInPlaceEdit(QWidget* editor, int nRow, int nCol, const QString& text, int nLastChar);

    // --- clipboard and drag and drop ---
    // The selected cells as text: rows by LF, columns by TAB, a selected empty cell as " ", an
    // unselected cell inside the selection's bounds as an empty field. Null when none selected.
    virtual QString CopySelectionToText() const;
    QMimeData* CopySelectionToData() const; // null when nothing is selected
    virtual void CutSelection();
    virtual bool PasteTextAt(int nRow, int nCol, const QString& text);
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();

    // How the title of a fixed cell is set at the cell's present size (lines, spacing, cut).
    CTitleLayout TitleLayout(int nRow, int nCol) const;

    // The title tip (created by SubclassWindow or on first use).
    CGridTitleTip* GetTitleTip() const { return m_titleTip; }

    // Calls onFocus(row, column) whenever the focus moves to a cell of row firstRow or a later
    // one, for as long as receiver lives.
    void OnFocusChanged(QObject* receiver, std::function<void(int row, int column)> onFocus,
                        int firstRow = 0);

Q_SIGNALS:
    // Every notification, emitted synchronously (connect with the default connection).
    void notify(const GRIDNOTIFY& notification);
    // A left button release over the cell it was pressed on; delivered queued, as a posted
    // command.
    void clicked(int id);

public:
    // Counts and state the dialogs read directly (write them only through the setters).
    int m_nRowCount = 0;
    int m_nColumnCount = 0;
    int m_nFixedRowCount = 0;
    int m_nFixedColumnCount = 0;
    CCellID m_cellFocus;
    CCellID m_cellClicked;
    CCellID m_cellSelectionStart;
    CCellID m_cellDropTarget;

    // Colours; an invalid QColor in a cell means "the grid's colour". The dialogs set m_crBack.
    QColor m_crText;
    QColor m_crBack;
    QColor m_crEmptyArea;
    QColor m_crFixedText;
    QColor m_crFixedBack;
    QColor m_crGridLines;

    // Behaviour; the dialogs switch m_bEditable.
    bool m_bEditable = true;
    int m_nGridLineMode = GRIDLINES_BOTH;
    bool m_bRedrawEnabled = true;
    bool m_bSelectionEnabled = true;
    bool m_bRowMode = false;
    bool m_bHeaderSort = true;
    bool m_bDragDropEnabled = false;
    bool m_bTabMoves = true;
    bool m_bBufferedPaint = true;
    bool m_bShowTitleTips = true;
    bool m_bRowSizing = true;
    bool m_bColumnSizing = true;
    int m_nSizingMargin = 3;
    int m_nAutoScrollPeriod = 25;
    int m_nWheelLines = 3;

    int m_nDefaultColumnWidth = 20;
    int m_nDefaultRowHeight = 25;
    int m_nCellMargin = 0;
    QFont m_lfFont;

    int m_nMouseMode = GRIDMOUSE_NONE;
    QPoint m_ptButtonDown;
    QPoint m_ptLastMouse;
    int m_nAutoScrollTimer = 0;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;

protected:
    // Editors are created here; CDropDownGridCtrl opens a choice list for its choice columns.
    virtual QWidget* CreateCellEditor(const QRect& rect, Qt::Alignment align, int id, int nRow,
                                      int nCol, const QString& text, quint32 firstChar);
    virtual void OnHeaderColumnClick(const CCellID& cell);
    virtual void OnHeaderRowClick(const CCellID& cell);
    virtual void OnDraw(QPainter& dc, const QRect& clip);
    virtual bool DrawHeaderCell(QPainter& dc, int nRow, int nCol, QRect rect, bool erase);
    virtual bool DrawCell(QPainter& dc, int nRow, int nCol, QRect rect, bool erase);
    void PaintBackground(QPainter& dc, const QRect& clip);
    void DestroyCell(int nRow, int nCol);

    // Drag and drop of cell texts between grids (off unless m_bDragDropEnabled).
    void StartDrag();

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Storage: one record per row holding all its texts back to back, so that a filled row
    // costs one text buffer instead of one object per cell. A row's cell styles (format, state,
    // colours) are one shared row of m_styles: rows that look alike, as the rows of a list do,
    // cost a number each. Colours are numbers into the grid's few distinct colours; images, item
    // data and fonts are rare and kept per row by column.
    struct CellExtra
    {
        int image = -1;
        qintptr data = 0;
        bool hasFont = false;
        QFont font;
    };
    struct CGridRow
    {
        QString text;
        CGridCellEnds ends; // end of each cell's text in text
        quint32 style = 0;  // the row's cell styles in m_styles
        std::unique_ptr<std::map<int, CellExtra>> extras;
    };

    CGridStyles::Style CellStyle(int nRow, int nCol) const
    {
        return m_styles.Cell(m_rowCells[size_t(nRow)].style, nCol);
    }
    // Sets one field of a cell's style; a fill that sets what the cell already has (the format a
    // new row took from the row above) costs a comparison.
    void SetCellStyle(int nRow, int nCol, CGridStyles::Field field, quint32 value)
    {
        quint32& style = m_rowCells[size_t(nRow)].style;
        if (CGridStyles::Get(m_styles.Cell(style, nCol), field) != value)
            style = m_styles.With(style, nCol, field, value);
    }
    static quint64 SelKey(int row, int col) { return (quint64(quint32(col)) << 32) | quint32(row); }
    QStringView CellText(int nRow, int nCol) const;
    const CellExtra* Extra(int nRow, int nCol) const;
    CellExtra& ExtraFor(int nRow, int nCol);
    void AppendCells(CGridRow& row, int count);
    CGridRow MakeRow(int nRow);
    // The number of a colour among m_colours (added when new); 0 for an invalid colour.
    quint16 ColourNumber(const QColor& cr);
    QColor ColourOf(quint16 number) const;

    // Row and column positions: prefix sums rebuilt lazily from the first changed index.
    qint64 RowPos(int nRow) const;
    qint64 ColPos(int nCol) const;
    void RowsChanged(int from) { m_nRowPosValid = qMin(m_nRowPosValid, from); }
    void ColsChanged(int from) { m_nColPosValid = qMin(m_nColPosValid, from); }
    // The first row (column) from `first` whose top (left) lies `offset` pixels or more below
    // (right of) the top of `first`; at most the last one.
    int RowAtOffset(int first, qint64 offset) const;
    int ColAtOffset(int first, qint64 offset) const;

    void ScheduleScrollBarUpdate();
    void ScrollBy(int bar, int code, int trackPos);
    void OnScrollAction(int bar, int action);
    void InvalidateFixedOf(const CCellID& cell, bool rowChanged, bool colChanged);
    void DrawSizingBand(QPainter& dc);
    void DrawHeaderEdges(QPainter& dc, const QRect& r, bool raised);
    void DrawTitleText(QPainter& dc, const QRect& rect, const CTitleLayout& layout, quint32 format,
                       const QColor& color, const QFont& font);
    void DrawCellText(QPainter& dc, int nRow, int nCol, QRect rect, const QString& text,
                      quint32 format, const QColor& color, const QFont& font);
    bool UpdateHoverAt(const QPoint& point);
    void OnAutoScroll();
    void StopAutoScroll();
    void CancelMouseDrag();
    bool MouseDragAlive() const;
    void OnSysColorChange();
    void ReadSysColours(QColor* text, QColor* window, QColor* face, QColor* shadow) const;
    QRect ClientRect() const;
    void NotifyEndEdits(std::vector<CCellID> cells);
    void SetDropTarget(const CCellID& cell);
    bool AcceptsDrops() const; // drag and drop on and the grid editable

    std::vector<CGridRow> m_rowCells;
    // The rows of a list cut from thousands to a few (a click that lists one document's lines
    // after the month's, a search's matches after the whole catalogue): let go of once the event
    // loop turns, after the new rows are painted, or at once when the grid grows past a thousand
    // rows again.
    std::vector<CGridRow> m_droppedRows;
    void DropRows(int nRows);
    void ReleaseDroppedRows();
    CGridStyles m_styles;
    std::vector<QColor> m_colours; // every distinct cell colour set so far
    std::vector<int> m_rowHeights;
    std::vector<int> m_columnWidths;
    mutable std::vector<qint64> m_rowPos; // m_rowPos[i] = top of row i, from row 0
    mutable std::vector<qint64> m_colPos;
    mutable int m_nRowPosValid = 0; // entries below this index are up to date
    mutable int m_nColPosValid = 0;

    // Selected cells keyed by column and row; 64 bits so that no two cells ever share a key.
    QHash<quint64, CCellID> m_mapSelected;
    QHash<quint64, CCellID> m_mapPrevSelected;

    int m_nVScrollMax = 0;
    int m_nHScrollMax = 0;
    bool m_bScrollUpdatePending = false;
    bool m_bInScrollUpdate = false;
    bool m_bScrollAgain = false;
    bool m_bLastWasPress = false;
    int m_nWheelRemainder = 0;
    int m_nModeBeforePress = GRIDMOUSE_NONE;
    bool m_bHadFocusOnPress = false;
    bool m_bSizingBand = false;

    QColor m_crSysWindowText, m_crSysWindow, m_crSysButtonFace, m_crSysButtonShadow;
    QString m_strWindowText;
    std::vector<QByteArray> m_sortKeys;
    QTimer m_autoScrollTimer;
    CGridTitleTip* m_titleTip = nullptr;
    QWidget* m_pEditor = nullptr;
    bool m_bEndingEdit = false;
    friend class CCellEditBox;
    friend class CCellChoiceList;
};

// Binds `grid` to the placeholder control of `dialog` whose "ctrlId" property is `id`: the grid
// takes the placeholder's place, geometry and id. Does nothing when the grid is already bound;
// throws std::runtime_error when the dialog has no such control.
void DDX_Grid(QWidget* dialog, int id, CGridCtrl& grid);

Q_DECLARE_METATYPE(GRIDNOTIFY)

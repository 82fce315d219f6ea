#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QtGlobal>

class CGridCtrl;

// Cell state bits.
enum : quint32 {
    GRIDIS_FOCUSED = 0x01,
    GRIDIS_SELECTED = 0x02,
    GRIDIS_DROPTARGET = 0x04,
    GRIDIS_READONLY = 0x08,
};

// GRIDITEM mask bits: which fields of the record are meant.
enum : quint32 {
    GRIDIF_TEXT = 0x01,
    GRIDIF_IMAGE = 0x02,
    GRIDIF_PARAM = 0x04,
    GRIDIF_STATE = 0x08,
    GRIDIF_BKCLR = 0x10,
    GRIDIF_FGCLR = 0x20,
    GRIDIF_FORMAT = 0x40,
    GRIDIF_FONT = 0x80,
};

// Notification codes carried by GRIDNOTIFY.
enum : int {
    GRIDN_FOCUSCHANGED = -103,
    GRIDN_FOCUSCHANGING = -104,
    GRIDN_BEGINEDIT = -105,
    GRIDN_ENDEDIT = -106,
    GRIDN_BEGINDRAG = -109,
};

enum : int { GRIDLINES_NONE = 0, GRIDLINES_HORZ = 1, GRIDLINES_VERT = 2, GRIDLINES_BOTH = 3 };

// What the mouse is doing (m_nMouseMode).
enum : int {
    GRIDMOUSE_NONE = 0,
    GRIDMOUSE_SELECT_ALL = 1,
    GRIDMOUSE_SELECT_COLUMNS = 2,
    GRIDMOUSE_SELECT_ROWS = 3,
    GRIDMOUSE_SELECT_CELLS = 4,
    GRIDMOUSE_OVER_ROW_EDGE = 6,
    GRIDMOUSE_SIZING_ROW = 7,
    GRIDMOUSE_OVER_COLUMN_EDGE = 8,
    GRIDMOUSE_SIZING_COLUMN = 9,
    GRIDMOUSE_PENDING_EDIT = 10,
    GRIDMOUSE_PENDING_DRAG = 11,
    GRIDMOUSE_DRAGGING = 12,
};

constexpr int GRID_EDITOR_ID = 8;
constexpr int GRID_AUTOSCROLL_TIMER = 0x201;

// A cell by row and column; (-1, -1) is no cell.
struct CCellID
{
    int row = -1;
    int col = -1;

    CCellID() = default;
    CCellID(int r, int c) : row(r), col(c) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& o) const { return row == o.row && col == o.col; }
    bool operator!=(const CCellID& o) const { return !(*this == o); }
};

// A block of cells, both corners included.
struct CCellRange
{
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;

    CCellRange() = default;
    CCellRange(int r1, int c1, int r2, int c2) : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) {}
    bool InRange(int row, int col) const
    {
        return row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }
    CCellID GetTopLeft() const { return {minRow, minCol}; }
    bool operator==(const CCellRange& o) const
    {
        return minRow == o.minRow && minCol == o.minCol && maxRow == o.maxRow && maxCol == o.maxCol;
    }
};

// One cell's properties for SetItem/GetItem; `mask` names the fields that count. An invalid
// QColor is the "use the grid's colour" default.
struct GRIDITEM
{
    int row = 0;
    int col = 0;
    quint32 mask = 0;
    quint32 nState = 0;
    quint32 nFormat = 0;
    QString strText;
    int iImage = -1;
    QColor crBkClr;
    QColor crFgClr;
    qintptr lParam = 0;
    QFont lfFont;
};

// What the grid tells its owner: sender, its control id, the code and the cell.
struct GRIDNOTIFY
{
    CGridCtrl* grid = nullptr;
    int idFrom = 0;
    int code = 0;
    int row = -1;
    int column = -1;
};

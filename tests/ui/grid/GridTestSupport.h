#pragma once

#include "ui/grid/DropDownGridCtrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <vector>

// Records every notification of a grid, in order.
struct NotifyLog
{
    std::vector<GRIDNOTIFY> all;

    explicit NotifyLog(CGridCtrl& grid)
    {
        QObject::connect(&grid, &CGridCtrl::notify,
                         [this](const GRIDNOTIFY& n) { all.push_back(n); });
    }
    // (code, row, column) triples, for comparing with an expected sequence.
    std::vector<std::tuple<int, int, int>> codes() const
    {
        std::vector<std::tuple<int, int, int>> out;
        for (const GRIDNOTIFY& n : all)
            out.emplace_back(n.code, n.row, n.column);
        return out;
    }
    int count(int code) const
    {
        int n = 0;
        for (const GRIDNOTIFY& x : all)
            n += x.code == code;
        return n;
    }
    void clear() { all.clear(); }
};

// A grid of known size on screen, filled with "r,c" texts; 18-pixel rows as in the dialogs.
inline void FillGrid(CGridCtrl& grid, int rows, int cols, int fixedRows = 1, int fixedCols = 1,
                     int colWidth = 60)
{
    grid.SetColumnCount(cols);
    grid.SetRowCount(rows);
    grid.SetFixedRowCount(fixedRows);
    grid.SetFixedColumnCount(fixedCols);
    for (int c = 0; c < cols; ++c)
        grid.SetColumnWidth(c, c < fixedCols ? 40 : colWidth);
    for (int r = 0; r < rows; ++r) {
        grid.SetRowHeight(r, 18);
        for (int c = 0; c < cols; ++c)
            grid.SetItemText(r, c, QString::number(r) + QLatin1Char(',') + QString::number(c));
    }
}

inline void ShowGrid(CGridCtrl& grid, int w = 400, int h = 300)
{
    grid.setFrameShape(QFrame::NoFrame);
    grid.resize(w, h);
    grid.m_bShowTitleTips = false;
    grid.SubclassWindow();
    grid.show();
    QApplication::processEvents();
    grid.UpdateScrollBars();
}

// A point inside a cell, a few pixels from its top left.
inline QPoint CellPoint(const CGridCtrl& grid, int row, int col)
{
    QRect r;
    grid.GetCellRect(row, col, &r);
    return r.topLeft() + QPoint(5, 5);
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

inline void Click(CGridCtrl& grid, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    SendMouse(grid.viewport(), QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton,
              mods);
    SendMouse(grid.viewport(), QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton,
              mods);
}

inline void Key(CGridCtrl& grid, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(&grid, Qt::Key(key), mods);
}

// Types text as key presses carrying characters (also characters without a key of their own).
inline void TypeText(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch.unicode() < 128 ? QChar(ch).toUpper().unicode() : 0,
                        Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

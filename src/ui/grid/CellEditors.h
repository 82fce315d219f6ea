#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QStringList>

class CGridCtrl;

// The one-line in-place editor over a cell. It ends when it loses the keyboard focus; the keys
// that end it (Tab, Return, Escape, the page and arrow keys) hand the focus back to the grid.
class CCellEditBox : public QLineEdit
{
    Q_OBJECT

public:
    CCellEditBox(CGridCtrl* grid, const QRect& rect, Qt::Alignment align, int id, int nRow,
                 int nCol, const QString& text, quint32 firstChar);

    int row() const { return m_nRow; }
    int column() const { return m_nCol; }
    quint32 endKey() const { return m_nLastChar; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void EndEdit();
    void Grow();

    CGridCtrl* m_pGrid;
    int m_nRow;
    int m_nCol;
    QString m_sInitText;
    quint32 m_nLastChar = 0;
    bool m_bExitOnArrows;
    QRect m_Rect;
};

// The drop-down in-place editor of a choice column: an editable list of the column's choices,
// which are offers: any text may be typed.
class CCellChoiceList : public QComboBox
{
    Q_OBJECT

public:
    CCellChoiceList(CGridCtrl* grid, const QRect& rect, int id, int nRow, int nCol,
                    const QStringList& choices, const QString& text, quint32 firstChar);

    int row() const { return m_nRow; }
    int column() const { return m_nCol; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool HandleKey(QKeyEvent* e);
    void EndEdit();

    CGridCtrl* m_pGrid;
    int m_nRow;
    int m_nCol;
    QString m_sInitText;
    quint32 m_nLastChar = 0;
    int m_nNumLines = 4;
    bool m_bEnded = false;
};

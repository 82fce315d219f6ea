#pragma once

#include "ui/grid/GridCtrl.h"

// The grid every dialog uses: CGridCtrl with a table of choices per column. For a column c in
// 1..49, m_strChoices[c][1], [2], ... up to the first empty entry are the choices its drop-down
// editor offers (entry 0 is not used); columns without choices edit in a right-aligned box.
class CDropDownGridCtrl : public CGridCtrl
{
    Q_OBJECT

public:
    explicit CDropDownGridCtrl(QWidget* parent = nullptr);

    QString m_strChoices[50][50];

protected:
    QWidget* CreateCellEditor(const QRect& rect, Qt::Alignment align, int id, int nRow, int nCol,
                              const QString& text, quint32 firstChar) override;
};

/*
 * Picks the in-place editor for a cell: a choice list when its column has a first choice,
 * otherwise a right-aligned line edit.
 */
#include "ui/grid/DropDownGridCtrl.h"

#include "ui/grid/CellEditors.h"

CDropDownGridCtrl::CDropDownGridCtrl(QWidget* parent) : CGridCtrl(0, 0, 0, 0, parent) {}

QWidget* CDropDownGridCtrl::CreateCellEditor(const QRect& rect, Qt::Alignment align, int id,
                                             int nRow, int nCol, const QString& text,
                                             quint32 firstChar)
{
    Q_UNUSED(align);
    if (nCol >= 0 && nCol < 50) {
        QStringList choices;
        if (nCol >= 1) {
            // Entry 0 is skipped and the first empty entry ends the list, so choices stored after
            // a gap are not offered.
            for (int i = 1; i < 50 && !m_strChoices[nCol][i].isEmpty(); ++i)
                choices << m_strChoices[nCol][i];
        }
        if (!m_strChoices[nCol][1].isEmpty())
            return new CCellChoiceList(this, rect, id, nRow, nCol, choices, text, firstChar);
    }
    // The dialogs' plain editors align right, whatever the cell's format.
    return new CCellEditBox(this, rect, Qt::AlignRight, id, nRow, nCol, text, firstChar);
}

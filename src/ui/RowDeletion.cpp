/*
 * Guards a row deletion with a check for a focused data row and a yes-or-no warning.
 */
#include "RowDeletion.h"

#include "platform/ui/MessageBox.h"
#include "ui/grid/GridCtrl.h"

using namespace Qt::StringLiterals;
using ui::MessageBox;

int FocusedRowToDelete(QWidget* parent, const CGridCtrl& grid)
{
    const int row = grid.GetFocusCell().row;
    // Row 0 is refused like a negative row, which frees 0 as the refusal value.
    if (row < 1) {
        MessageBox::info(parent, u"请选择要删除的行！"_s);
        return 0;
    }
    return row;
}

bool ConfirmDeleteDespiteStatistics(QWidget* parent)
{
    return MessageBox::question(parent, u"删除数据后会导致统计不正确，确实要删除吗？"_s,
                                MessageBox::Icon::Information) == ui::IDYES;
}

#pragma once

class CGridCtrl;
class QWidget;

// The first steps of 删除 on a list.

// The data row that has the grid's focus; 0, after the operator was told to choose one, when no
// data row has it.
int FocusedRowToDelete(QWidget* parent, const CGridCtrl& grid);
// Lists whose rows the statistics count: whether the operator still deletes after the warning.
bool ConfirmDeleteDespiteStatistics(QWidget* parent);

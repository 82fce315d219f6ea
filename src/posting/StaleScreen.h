#pragma once

#include "Report.h"

#include <QString>

// A write that finds the figures it was built on changed by another workstation since the screen
// showed them, and cannot apply the clerk's change relatively, writes nothing and tells him so in
// one message, with the object named: "产品“桌”的仓库数已在其他工作站修改，请重新查询。"

// "<what>已在其他工作站修改，请重新查询。"
QString ChangedElsewhereText(const QString& what);
// "产品“<name>”的<figure>" (a product's column, 仓库数, 最后进价, its 出入库记录 ...).
QString ProductFigureName(const QString& productName, const QString& figure);
// "第<row>行的<column>（现为“<now>”）": a listed row's cell another workstation changed since the
// list was filled, with the value it holds now.
QString RowCellName(int row, const QString& column, const QString& now);
// Stops the save: its transaction rolls back and the caller shows the message.
[[noreturn]] void RefuseChangedElsewhere(const QString& what);
// Whether a report holds that refusal: the dialog then shows it and lists its screen again.
bool IsChangedElsewhere(const CReport& report);

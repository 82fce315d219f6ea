/*
 * Composes the refusal for figures changed elsewhere and recognises it again. Both sides share one
 * closing text, so its wording can change in one place; the object named before it is not
 * compared.
 */
#include "StaleScreen.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTail = u"已在其他工作站修改，请重新查询。"_s;

} // namespace

QString ChangedElsewhereText(const QString& what)
{
    return what + kTail;
}

QString ProductFigureName(const QString& productName, const QString& figure)
{
    return u"产品“%1”的%2"_s.arg(productName.trimmed(), figure);
}

QString RowCellName(int row, const QString& column, const QString& now)
{
    return u"第%1行的%2（现为“%3”）"_s.arg(row).arg(column, now);
}

void RefuseChangedElsewhere(const QString& what)
{
    throw CRefusal(ChangedElsewhereText(what));
}

bool IsChangedElsewhere(const CReport& report)
{
    return report.Refused() && report.RefusalText().endsWith(kTail);
}

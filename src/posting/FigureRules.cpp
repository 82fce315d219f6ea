/*
 * Holds the table columns whose figures may not be negative and words the refusal when one is.
 * RowFigureRefusal walks a row of cell texts, looks each column up and stops at the first offence;
 * an empty result means the row passes.
 */
#include "posting/FigureRules.h"

#include "posting/FieldText.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QSet<QString>>& nonNegativeFigures()
{
    static const QHash<QString, QSet<QString>> figures = {
        {u"工序"_s,
         {u"标准工时"_s, u"工资每工时"_s, u"最短工时"_s, u"半成品工资"_s, u"送检"_s, u"合格"_s,
          u"不合格"_s, u"合格率"_s}},
        {u"员工"_s, {u"送检"_s, u"合格"_s, u"不合格"_s, u"合格率"_s}},
        {u"工作记录"_s,
         {u"工资工时"_s, u"工时"_s, u"产品总数"_s, u"合格数"_s, u"消耗数"_s, u"工资产品"_s}},
        {u"产品工序工资"_s, {u"工时工资"_s, u"计件工资"_s}},
        {u"产品"_s, {u"零售价"_s, u"成本价"_s}},
    };
    return figures;
}

} // namespace

bool IsNonNegativeFigure(const QString& table, const QString& column)
{
    // A table that isn't listed yields an empty set, so its columns are unrestricted.
    return nonNegativeFigures().value(table).contains(column);
}

QString NegativeFigureRefusal(const QString& caption, const QString& text)
{
    // Text with no leading number reads as 0 and passes, so this is no check of the format.
    // "-2.50" is quoted as -2.5.
    const double value = fieldtext::LeadingNumber(text);
    if (value >= 0)
        return {};
    return caption + fieldtext::DecimalText(value) + u"不能小于0！"_s;
}

QString RowFigureRefusal(const QString& table, const QVector<db::FieldInfo>& fields,
                         const QStringList& row)
{
    // Cell 0 has no field: cell c belongs to fields[c - 1]. Surplus cells or fields are ignored.
    for (int c = 1; c < row.size() && c <= fields.size(); ++c) {
        const QString& column = fields[c - 1].name;
        if (!IsNonNegativeFigure(table, column))
            continue;
        if (const QString refusal = NegativeFigureRefusal(column, row[c]); !refusal.isEmpty())
            return refusal;
    }
    return {};
}

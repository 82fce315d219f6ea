/*
 * Sets the column widths of the workshop lists and the column order of the wage dialog's product
 * list. In a width vector entry 0 is the leading column, entry p belongs to the p-th field, and a
 * width of 0 hides the column. WorkshopListWidths starts from widths by field name or by the
 * default rule and then, for some lists, overrides positions; a later step wins.
 * EmployeeWidthsFromFile lays widths read from text lines over such a vector.
 */
#include "WorkshopLists.h"

#include "platform/db/FieldInfo.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Widths by field name; a name not given keeps the rule (or `others` when it is not -1).
QVector<int> byName(const QVector<db::FieldInfo>& fields, const QHash<QString, int>& named,
                    int others = -1, int othersUpTo = 0)
{
    QVector<int> widths{40};
    for (int i = 0; i < fields.size(); ++i) {
        const db::FieldInfo& field = fields[i];
        const auto found = named.constFind(field.name);
        // The name is looked up first, and a negative width there asks for the default rule. Only
        // unnamed fields get `others`, and only up to position `othersUpTo`. For Employees (0, 14)
        // an unnamed fifth field is hidden and a fifteenth gets its default width.
        if (found != named.constEnd())
            widths.append(found.value() < 0 ? DefaultListWidth(field) : found.value());
        else if (others >= 0 && i + 1 <= othersUpTo)
            widths.append(others);
        else
            widths.append(DefaultListWidth(field));
    }
    return widths;
}

QVector<int> ruleWidths(const QVector<db::FieldInfo>& fields)
{
    return byName(fields, {});
}

void hide(QVector<int>& widths, std::initializer_list<int> positions)
{
    for (int p : positions) {
        // Positions beyond the last field are skipped, so the fixed lists below also work for a
        // table with fewer fields.
        if (p < widths.size())
            widths[p] = 0;
    }
}

constexpr int kRule = -1;

} // namespace

QVector<int> WorkshopListWidths(WorkshopList list, const QVector<db::FieldInfo>& fields)
{
    switch (list) {
    case WorkshopList::OrderLines: {
        QVector<int> widths = byName(fields, {{u"序号"_s, 0},
                                              {u"生产单编码"_s, 40},
                                              {u"产品编码"_s, 0},
                                              {u"产品类别"_s, 0},
                                              {u"单位"_s, 50},
                                              {u"数量"_s, 50},
                                              {u"完成情况"_s, 0},
                                              {u"颜色"_s, 0},
                                              {u"面料"_s, 60}});
        // Runs after the names, so a field at one of these positions is hidden even if it was
        // given a width above.
        for (int p = 15; p <= 28 && p < widths.size(); ++p)
            widths[p] = 0;
        return widths;
    }
    case WorkshopList::Processes:
        // Among the first 20 fields only the three named ones show; later fields get their default
        // widths.
        return byName(fields, {{u"名称"_s, kRule}, {u"工资每工时"_s, 60}, {u"半成品工资"_s, 60}}, 0,
                      20);
    case WorkshopList::Employees:
        return byName(fields, {{u"姓名"_s, kRule}, {u"工号"_s, kRule}}, 0, 14);
    case WorkshopList::WorkRecords:
        return byName(fields, {{u"序号"_s, 0},
                               {u"工号"_s, 40},
                               {u"姓名"_s, 80},
                               {u"生产单序号"_s, 0},
                               {u"工序编码"_s, 0},
                               {u"工序名称"_s, 100},
                               {u"工资工时"_s, 50},
                               {u"工时"_s, 50},
                               {u"工资"_s, 50},
                               // The times carry hours, minutes and seconds: one line wide.
                               {u"派工时间"_s, 130},
                               {u"验收时间"_s, 130},
                               {u"产品编码"_s, 0},
                               {u"产品名称"_s, 80},
                               {u"产品总数"_s, 50},
                               {u"合格数"_s, 50},
                               {u"合格率"_s, 50},
                               {u"消耗数"_s, 50},
                               {u"工资产品"_s, 50},
                               {u"仓库代号"_s, 40}});
    case WorkshopList::WageProducts: {
        QVector<int> widths = ruleWidths(fields);
        // Of the first 28 fields only 3, 6 and 7 stay visible, with 3 keeping its default width.
        // Fields from 29 on are not touched.
        for (int p = 1; p <= 28 && p < widths.size(); ++p) {
            if (p == 6)
                widths[p] = 50;
            else if (p == 7)
                widths[p] = 40;
            else if (p != 3)
                widths[p] = 0;
        }
        return widths;
    }
    case WorkshopList::WageProcesses:
        // Passing the field count as the limit hides all unnamed fields, however many the table
        // has.
        return byName(
            fields,
            {{u"名称"_s, 80}, {u"工资每工时"_s, 50}, {u"半成品名称"_s, 80}, {u"半成品工资"_s, 60}},
            0, int(fields.size()));
    case WorkshopList::Wages:
        return byName(fields, {{u"序号"_s, 0},
                               {u"产品编码"_s, 0},
                               {u"产品名称"_s, 80},
                               {u"规格"_s, 80},
                               {u"工序编码"_s, 0},
                               {u"工序名称"_s, 60},
                               {u"仓库代号"_s, 0}});
    case WorkshopList::EmployeeUpper: {
        QVector<int> widths = ruleWidths(fields);
        hide(widths, {1, 3, 4, 7});
        return widths;
    }
    case WorkshopList::EmployeeLower: {
        QVector<int> widths = ruleWidths(fields);
        hide(widths, {1, 4, 5});
        return widths;
    }
    case WorkshopList::ProcessUpper: {
        QVector<int> widths = ruleWidths(fields);
        hide(widths, {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
        return widths;
    }
    }
    // Reached only by a value that matches none of the cases.
    return ruleWidths(fields);
}

QVector<int> EmployeeWidthsFromFile(QVector<int> widths, const QStringList& fileLines)
{
    // Line c sets column c, counted from 0. A line that is no whole number leaves the width as it
    // was, and surplus lines are ignored.
    for (int c = 0; c < fileLines.size() && c < widths.size(); ++c) {
        bool ok = false;
        const int width = fileLines[c].trimmed().toInt(&ok);
        if (ok)
            widths[c] = width;
    }
    // Hidden last, so a width in the file cannot bring these columns back. They are the same
    // positions that EmployeeUpper hides.
    hide(widths, {1, 3, 4, 7});
    return widths;
}

CColumnMap WageProductColumnMap(int fieldCount)
{
    // The index is the grid column and the value the field it shows: column 4 shows field 6,
    // column 6 field 17. Each number from 0 to 28 must occur exactly once, or a field would be
    // lost or shown twice.
    static const int arranged[] = {0,  1,  2, 3,  6,  7,  17, 12, 20, 26, 19, 27, 5,  8, 9,
                                   10, 11, 4, 13, 14, 15, 16, 18, 22, 23, 24, 25, 21, 28};
    QVector<int> fieldOfColumn;
    for (int f : arranged) {
        // Fields the table lacks are left out and the rest move up: with 10 fields the order is 0,
        // 1, 2, 3, 6, 7, 5, 8, 9, 10, 4.
        if (f <= fieldCount)
            fieldOfColumn.append(f);
    }
    // Fields beyond the arranged ones follow at the end in table order, so added fields still get
    // a column.
    for (int f = 29; f <= fieldCount; ++f)
        fieldOfColumn.append(f);
    return ColumnMapFrom(fieldOfColumn);
}

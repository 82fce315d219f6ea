/*
 * Turns the questions of the product list into SQL conditions, display texts and small numbers.
 * The functions keep no state and work from their arguments alone. CatalogBaseQuery ends in the
 * text of CatalogWarehouseCondition, and CategoryCondition begins with " AND", so it has to be
 * appended behind such a "Where". StockText passes its sum through TrimmedNumberText, which gives
 * the figures one format. The text checks divide the work: IsNumberFieldText decides whether a
 * text is a number, IsWholeNumberText looks only at what follows the point.
 */
#include "CatalogRules.h"

#include "core/PinyinCode.h"
#include "core/Rights.h"
#include "platform/db/Value.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/PostingContext.h"
#include "posting/TextRules.h"

#include <QHash>

using namespace Qt::StringLiterals;

db::BoundStatement CatalogWarehouseCondition(int userRights, bool simpleEdition,
                                             const QStringList& warehouseCodes,
                                             const WarehouseRights& allowed)
{
    // The always-true condition keeps a "Where" in the statement, so further conditions can be
    // added with " AND" in either case.
    if (userRights == RIGHTS_ADMIN || warehouseCodes.isEmpty() || simpleEdition)
        return {u"Where 1=1 "_s};
    QStringList codes;
    for (int i = 0; i < warehouseCodes.size(); ++i) {
        if (IsWarehouseAllowed(allowed, i))
            codes.append(warehouseCodes[i]);
    }
    // Rights that name no loaded warehouse: "(1=0)", an empty list rather than a broken statement.
    return u"Where "_s + WarehouseFilter(codes) + u" "_s;
}

db::BoundStatement CatalogBaseQuery(int userRights, bool simpleEdition,
                                    const QStringList& warehouseCodes,
                                    const WarehouseRights& allowed)
{
    return u"SELECT * FROM 产品 "_s +
           CatalogWarehouseCondition(userRights, simpleEdition, warehouseCodes, allowed);
}

db::BoundStatement CategoryCondition(const QString& path, bool exact)
{
    if (exact)
        return {u" AND (产品类别=?)"_s, {path}};
    return u" AND ("_s + textrules::LikePrefix(u"产品类别"_s, path) + u")"_s;
}

int WarehouseOfCategory(const QString& path, const QStringList& warehouseNames)
{
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < warehouseNames.size(); ++i) {
        // Each path begins with an empty text, so a warehouse without a name would take every
        // category. Where two names fit the same path, the earlier one in the list wins.
        if (!warehouseNames[i].isEmpty() && path.startsWith(warehouseNames[i]))
            return i;
    }
    return -1;
}

QString TrimmedNumberText(double value)
{
    QString text = QString::number(value, 'f', 2);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A small negative value such as -0.001 is formatted as "-0.00" and cut to "-0"; the sign is
    // dropped here.
    if (text == u"-0"_s)
        text = u"0"_s;
    return text;
}

QString StockText(const QString& shopQty, const QString& warehouseQty)
{
    // A text that gives no number counts as 0: "3.5" and "" together show "3.5".
    const double shop = db::parseNumberText(shopQty).value_or(0.0);
    const double warehouse = db::parseNumberText(warehouseQty).value_or(0.0);
    return TrimmedNumberText(shop + warehouse);
}

int FillProgressValue(int row)
{
    // One step for ten rows, wrapping from 100 to 1: row 1000 gives 100, row 1010 gives 101 and so
    // 1, row 2000 gives 100 again.
    const int value = row / 10;
    return value > 100 ? (value - 1) % 100 + 1 : value;
}

int MoveTarget(const QString& text, QString* note)
{
    if (text.isEmpty() || !fieldtext::IsNumericText(text, note))
        return 0;
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == u'-' || trimmed[i] == u'+'))
        negative = trimmed[i++] == u'-';
    qint64 value = 0;
    bool digits = false;
    // Reading stops at the first character that is no digit, so "12.7" names row 12.
    while (i < trimmed.size() && trimmed[i].isDigit() && value < 1000000000) {
        value = value * 10 + trimmed[i++].digitValue();
        digits = true;
    }
    if (!digits)
        return 0;
    if (negative)
        value = -value;
    return value < 1 ? 1 : int(value);
}

QString WarehouseCodeOfName(const CPostingContext& context, const QString& name)
{
    if (!name.isEmpty()) {
        const qsizetype i = context.warehouseNames.indexOf(name);
        // Names and codes are parallel lists; a name whose index lies past the end of the codes
        // falls through to the current warehouse.
        if (i >= 0 && i < context.warehouseCodes.size())
            return context.warehouseCodes[i];
    }
    return context.warehouseCode;
}

bool IsNumberFieldText(const QString& text, QString* note)
{
    if (!fieldtext::IsNumericText(text, note))
        return false;
    if (text.trimmed().isEmpty())
        return true;
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

bool IsWholeNumberText(const QString& text)
{
    // Blanks are cut first, or the one behind "3.0 " would count as a fraction.
    const QString trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(u'.');
    if (point < 0)
        return true;
    for (qsizetype i = point + 1; i < trimmed.size(); ++i) {
        if (trimmed[i] != u'0')
            return false;
    }
    return true;
}

bool IsWholeNumberField(const db::FieldInfo& field)
{
    return field.type == db::FieldType::Integer || field.type == db::FieldType::SmallInt;
}

int DefinedSizeOf(const db::FieldInfo& field)
{
    switch (field.type) {
    case db::FieldType::Date:
    case db::FieldType::Double:
        return 8;
    case db::FieldType::Integer:
    case db::FieldType::Single:
        return 4;
    case db::FieldType::SmallInt:
    case db::FieldType::Boolean:
        return 2;
    default:
        return field.definedSize;
    }
}

int ListColumnWidth(int size, const QString& name)
{
    // A size of 2 under a name of four GBK bytes gives 40; a size of 50 is held at 15 and gives
    // 150.
    return std::min(std::max(size, text::gbkLength(name)), 15) * 10;
}

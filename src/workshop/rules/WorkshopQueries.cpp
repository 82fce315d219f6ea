/*
 * Supplies the workshop screens with right checks, SQL conditions and checked dates. The right
 * checks decide on a screen; the warehouse flags, one per position in the loaded warehouse list,
 * then go into WarehouseFilteredQuery, which builds the list's SELECT. CategoryCondition gives a
 * piece that starts with AND, so it can follow a finished WHERE, while KeyCondition gives a bare
 * condition. Cell and date texts pass through KeyNumber and ParseDateText, which return nothing
 * for a text they cannot use.
 */
#include "WorkshopQueries.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Connection.h"
#include "posting/FieldText.h"
#include "posting/PostingContext.h"
#include "posting/ProductReads.h"
#include "posting/TextRules.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

bool ProcessWageAllowed(int rights)
{
    return IsAdministratorRights(rights) || (rights & RIGHT_DISPATCH) != 0;
}

bool WorkshopAllowed(int rights)
{
    if (IsAdministratorRights(rights))
        return true;
    return (rights & RIGHT_DISPATCH) != 0 && HasAnyWarehouseRight(rights);
}

bool EmployeeStatisticsAllowed(int rights)
{
    if (IsAdministratorRights(rights))
        return true;
    return (rights & (RIGHT_DISPATCH | RIGHT_FINANCE)) != 0 && HasAnyWarehouseRight(rights);
}

WarehouseRights WorkshopWarehouseFlags(int rights)
{
    return WarehouseRightsOf(rights);
}

// Flag i belongs to the loaded name at position i. Flags past the end of the name list stay as the
// rights give them; WarehouseFilteredQuery looks at loaded codes only.
WarehouseRights FinishedGoodsFlags(const CPostingContext& context)
{
    WarehouseRights flags = WarehouseRightsOf(context.rights);
    for (int i = 0; i < int(flags.size()); ++i) {
        if (i < context.warehouseNames.size() && !context.warehouseNames[i].contains(u"成品"_s))
            flags[i] = false;
    }
    return flags;
}

db::BoundStatement WarehouseFilteredQuery(const CPostingContext& context,
                                          const WarehouseRights& flags, const QString& table,
                                          const QString& tail, const QString& unfiltered)
{
    // The unfiltered text is returned as it stands, without the tail, so a caller with conditions
    // in the tail must repeat them there.
    if (IsAdministratorRights(context.rights) || context.warehouseCodes.isEmpty() ||
        context.simpleEdition)
        return unfiltered;
    QStringList codes;
    for (int i = 0; i < context.warehouseCodes.size(); ++i) {
        if (IsWarehouseAllowed(flags, i))
            codes.append(context.warehouseCodes[i]);
    }
    // Rights only for warehouses that are not loaded: a valid statement that lists nothing.
    return u"SELECT * FROM %1 Where "_s.arg(table) + WarehouseFilter(codes) + tail;
}

db::BoundStatement WarehouseFilteredQuery(const CPostingContext& context,
                                          const WarehouseRights& flags, const QString& table)
{
    return WarehouseFilteredQuery(context, flags, table, u" "_s,
                                  u"SELECT * FROM %1 where 1=1 "_s.arg(table));
}

QString ProcessCategoryTreeFile(const CPostingContext& context, const WarehouseRights& flags)
{
    BuildOperatorCategoryFile(context, flags, u"工序类别.txt"_s);
    const QString master = context.dataFolder + u"工序类别.txt"_s;
    return QFile::exists(master) ? context.dataFolder + context.operatorName + u"工序类别.txt"_s
                                 : master;
}

db::BoundStatement CategoryCondition(const QString& column, const QString& path)
{
    if (path.isEmpty())
        return {};
    return u" AND ("_s + textrules::LikePrefix(column, path) + u")"_s;
}

std::optional<qint64> KeyNumber(const QString& text)
{
    // Eighteen digits at most keep the number below the qint64 limit of about 9.2 × 10^18, so the
    // conversion cannot overflow.
    static const QRegularExpression whole(uR"(^\s*[+-]?\d{1,18}\s*$)"_s);
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    const qint64 key = text.trimmed().toLongLong();
    if (!IsKeyValue(double(key)))
        return std::nullopt; // no row has it
    return key;
}

db::BoundStatement KeyCondition(const QString& column, const QString& cell)
{
    const std::optional<qint64> key = KeyNumber(cell);
    if (!key)
        return u"1=0"_s;
    return {column + u"=?"_s, {*key}};
}

CPeriodTexts MonthPeriod(const QDate& today)
{
    const int year = today.year();
    const int month = today.month();
    CPeriodTexts period;
    period.from = u"%1-%2-01 00:00:00"_s.arg(year).arg(month);
    // December has its own case because month + 1 would give 13: December 2026 ends at "2027-01-01
    // 00:00:00".
    period.to = month == 12 ? u"%1-01-01 00:00:00"_s.arg(year + 1)
                            : u"%1-%2-01 00:00:00"_s.arg(year).arg(month + 1);
    return period;
}

QDate OldRecordsCutoff(const QDate& today)
{
    // 15 May gives 1 March and 31 March gives 1 January; February minus two would be month 0,
    // which QDate refuses.
    if (today.month() <= 2)
        return QDate(today.year(), 1, 1);
    return QDate(today.year(), today.month() - 2, 1);
}

std::optional<QDateTime> ParseDateText(const QString& text)
{
    if (!fieldtext::IsDateText(text))
        return std::nullopt;
    static const QRegularExpression form(
        uR"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the shape: "2026-2-30" gets this far and is refused as no real day.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0, 0);
    // Without a time the moment is midnight. Missing seconds are an empty capture, which toInt
    // reads as 0, so "8:30" is 8:30:00, while "25:00" gives an invalid time.
    if (!m.captured(4).isEmpty())
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString DateTextRefusal(const QString& text)
{
    if (ParseDateText(text))
        return {};
    return u"“"_s + text + u"”不是正确的日期，请重新输入！"_s;
}

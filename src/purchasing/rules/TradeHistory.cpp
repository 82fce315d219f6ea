/*
 * Builds the queries behind a product's purchase and sales history, and handles the dates, totals,
 * column widths and line deletion that go with them. Both history queries start from the same
 * product filter and append a date range and an order, leaving execution to the caller. Typed
 * dates become real dates or nothing, so a bad date never reaches a query as a value. Deleting a
 * line is the one operation here that changes the database, and it runs in its own transaction.
 */
#include "TradeHistory.h"

#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A date text without its time: cut before the first blank after the first character.
QString withoutTime(const QString& text)
{
    const qsizetype blank = text.indexOf(u' ', 1);
    return blank > 0 ? text.left(blank) : text;
}

} // namespace

QString PurchaseHistoryTable(bool outsourced)
{
    return outsourced ? u"外购明细"_s : u"进货明细"_s;
}

db::BoundStatement HistoryStatement(const QString& table, int productCode)
{
    // The table name is spliced in because a placeholder can only stand for a value, so it must
    // come from code, not from typed text. The statement ends inside its WHERE clause so that
    // callers can append further conditions.
    return {u"SELECT * FROM %1 WHERE 产品编码=?"_s.arg(table), {productCode}};
}

db::BoundStatement PurchaseHistoryQuery(const QString& table, int productCode, QDate from, QDate to)
{
    db::BoundStatement statement = HistoryStatement(table, productCode);
    statement.sql += u" AND (日期>=?) AND (日期<=?) ORDER By 日期"_s;
    // Values bind by position: the product code is already first, so the two dates must follow in
    // the order of their placeholders.
    statement.values << from << to;
    return statement;
}

db::BoundStatement SalesHistoryQuery(int productCode, QDate from, QDate to)
{
    // The last day up to 23:59, as the sales list has always read it.
    db::BoundStatement statement = HistoryStatement(u"销货明细"_s, productCode);
    statement.sql += u" AND (日期>=?) AND (日期<=?)  ORDER By 日期"_s;
    statement.values << from << QDateTime(to, QTime(23, 59));
    return statement;
}

std::optional<QDate> HistoryQueryDate(const QString& text)
{
    static const QRegularExpression pattern(u"^\\s*(\\d{1,4})[-/](\\d{1,2})[-/](\\d{1,2})\\s*$"_s);
    if (!fieldtext::IsDateText(text))
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern only limits digit counts; 2024-2-30 matches it but makes an invalid QDate and is
    // turned away below.
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(),
                    match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}

CHistoryDates DefaultHistoryDates(QDate today, const QStringList& salesDates)
{
    // The first and last entries become the range as they stand, so the list must already be in
    // date order.
    if (!salesDates.isEmpty())
        return {withoutTime(salesDates.first()), withoutTime(salesDates.last())};
    return {u"%1-%2-01"_s.arg(today.year()).arg(today.month()),
            u"%1-%2-%3"_s.arg(today.year()).arg(today.month()).arg(today.day())};
}

void CTradeTotals::Add(const QString& quantityText, const QString& priceText)
{
    const double q = fieldtext::LeadingNumber(quantityText);
    quantity += q;
    amount += q * fieldtext::LeadingNumber(priceText);
}

bool IsHiddenHistoryColumn(int column)
{
    return column == 1 || column == 3 || column == 4 || column == 13 || column == 14;
}

bool ApplyPrintWidthFile(const QString& path, QVector<int>* widths)
{
    bool exists = false;
    const QStringList lines = text::readLines(path, &exists);
    if (exists) {
        // A shorter file leaves the remaining columns at their current widths, and surplus lines
        // are ignored.
        for (int c = 0; c < lines.size() && c < widths->size(); ++c)
            (*widths)[c] = int(fieldtext::LeadingNumber(lines[c]));
        return true;
    }
    QStringList written;
    for (int width : std::as_const(*widths))
        written.append(QString::number(width));
    return text::writeLines(path, written);
}

CReport DeleteCashLine(const CPostingContext& context, const QString& table, qint64 key)
{
    return Guarded([&](CReport&) {
        SaveTransaction(context.Db(), CBooks::Moved, [&] {
            db::Recordset rs(context.Db(), u"SELECT * FROM %1 WHERE 序号=?"_s.arg(table), {key});
            // A row already gone counts as done, not as a refusal.
            if (rs.isEOF())
                return;
            if (fieldtext::FieldText(rs, u"结帐情况"_s) != u"现金"_s)
                throw CRefusal(u"未结帐，不能删除！"_s);
            rs.deleteCurrent();
        });
    });
}

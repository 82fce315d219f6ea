/*
 * Keeps the account balances in one row of 收支明细表 and appends journal rows beside it. A posting
 * first updates the balance row by signed deltas and gets the new balances back from the same
 * statement; the old ones are worked out by subtraction, and both can then fill the journal row's
 * account columns. Account values travel as arrays indexed by CLedgerAccount, so the enum, the
 * column names and the SQL column lists must share one order. The balance row is created, and the
 * update tried again, when the first update finds none.
 */
#include "CashLedger.h"

#include "PostingContext.h"
#include "TextRules.h"
#include "platform/db/Backend.h"
#include "platform/db/QueryRows.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"收支明细表"_s;
const QString kKey = u"序号"_s;

QString q(db::Backend& b, const QString& name)
{
    return b.quoteIdentifier(name);
}

QString accountList(db::Backend& b)
{
    QStringList names;
    for (const QString& column : LedgerAccountNames())
        names << q(b, column);
    return names.join(u',');
}

// The balance row: the lowest key, never "whatever comes first" (an engine may return an updated
// row last).
QString balanceRowCondition(db::Backend& b)
{
    return q(b, kKey) + u"=(SELECT MIN("_s + q(b, kKey) + u") FROM "_s + q(b, kTable) + u')';
}

// Moves the balance row and reads back its key and balances; no row when the table is empty.
bool moveBalanceRow(db::Connection& connection, const CLedgerPosting& posting,
                    CLedgerPostingResult& result)
{
    db::Backend& b = connection.backend();
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < kLedgerAccountCount; ++i) {
        const double delta = posting.movement.values[size_t(i)];
        // An exact 0 leaves the column out of the SET list, so an account the posting does not
        // touch is not rewritten.
        if (delta == 0)
            continue;
        const QString column = q(b, LedgerAccountNames()[i]);
        // Adding to NULL gives NULL in SQL, so an empty column has to count as 0: NULL moved by 50
        // becomes 50. The parameter is added in the same loop pass because the placeholders are
        // matched by position.
        sets << column + u"=COALESCE("_s + column + u",0)+?"_s;
        params << QVariant(delta);
    }
    if (posting.balanceRow) {
        const CLedgerBalanceRowTexts& texts = *posting.balanceRow;
        if (texts.name || texts.method) {
            // WHERE 1=0 fetches no row; the recordset is opened for the column definitions that
            // CutToColumn needs.
            const db::Recordset columns(connection, u"SELECT * FROM 收支明细表 WHERE 1=0"_s);
            const std::pair<QString, std::optional<QString>> named[] = {
                {u"收支名称"_s, texts.name}, {u"支付方式"_s, texts.method}};
            for (const auto& [column, text] : named) {
                if (!text)
                    continue;
                sets << q(b, column) + u"=?"_s;
                params << QVariant(textrules::CutToColumn(columns.fieldInfo(column), *text));
            }
        }
        if (texts.income) {
            sets << q(b, u"收"_s) + u"=?"_s;
            params << QVariant(*texts.income);
        }
        if (texts.expense) {
            sets << q(b, u"支"_s) + u"=?"_s;
            params << QVariant(*texts.expense);
        }
    }
    // A posting that moves nothing still reads the balances: the key column set to itself keeps
    // the statement one shape for both engines.
    if (sets.isEmpty())
        sets << q(b, kKey) + u'=' + q(b, kKey);
    // RETURNING gives the key first and then the accounts in LedgerAccountNames order, which is
    // why account i is read from position i + 1 below.
    const QString sql = u"UPDATE "_s + q(b, kTable) + u" SET "_s + sets.join(u',') + u" WHERE "_s +
                        balanceRowCondition(b) + u" RETURNING "_s + q(b, kKey) + u',' +
                        accountList(b);
    const QVector<QVariantList> rows = db::QueryRows(b, sql, params);
    if (rows.isEmpty())
        return false;
    const QVariantList& row = rows.front();
    result.balanceRowKey = db::WholeNumberOf(row.value(0));
    for (int i = 0; i < kLedgerAccountCount; ++i) {
        const double after = db::NumberOf(row.value(i + 1));
        result.after.values[size_t(i)] = after;
        // The old balance is derived rather than read beforehand, so it matches the row this
        // statement updated: 130 after a movement of +30 means 100 before.
        result.before.values[size_t(i)] = after - posting.movement.values[size_t(i)];
    }
    return true;
}

// With 100 before, 130 after and an amount of 20, Amount gives 20, BalanceAfter 130 and
// BalanceBeforePlus 120.
double resolve(const CLedgerFigure& figure, double before, double after)
{
    switch (figure.basis) {
    case CLedgerFigure::Basis::Amount:
        return figure.amount;
    case CLedgerFigure::Basis::BalanceAfter:
        return after;
    case CLedgerFigure::Basis::BalanceBeforePlus:
        return before + figure.amount;
    case CLedgerFigure::Basis::None:
        break;
    }
    return 0;
}

// An empty text is not assigned at all, so the new row's column is left as addNew set it up.
void setText(db::Recordset& rs, const QString& column, const QString& text)
{
    if (!text.isEmpty())
        rs.setValue(column, textrules::CutToColumn(rs.fieldInfo(column), text));
}

qint64 appendJournalRow(db::Connection& connection, const CLedgerJournalRow& row,
                        const CLedgerPostingResult& result)
{
    db::Recordset rs(connection, u"SELECT * FROM 收支明细表 WHERE 1=0"_s);
    rs.addNew();
    // Without the time the day is stored at midnight. An invalid date stays invalid here and
    // leaves 日期 unset.
    const QDateTime date = row.dateWithTime ? row.date : QDateTime(row.date.date(), QTime(0, 0));
    if (date.isValid())
        rs.setValue(u"日期"_s, date);
    setText(rs, u"收支类别"_s, row.kind);
    setText(rs, u"收支名称"_s, row.name);
    setText(rs, u"支付方式"_s, row.method);
    // The test is on the optional, not on its value, so an income of 0 is written as 0.
    if (row.income)
        rs.setValue(u"收"_s, *row.income);
    if (row.expense)
        rs.setValue(u"支"_s, *row.expense);
    for (int i = 0; i < kLedgerAccountCount; ++i) {
        const CLedgerFigure& figure = row.accounts[size_t(i)];
        if (figure.basis == CLedgerFigure::Basis::None)
            continue;
        rs.setValue(LedgerAccountNames()[i], resolve(figure, result.before.values[size_t(i)],
                                                     result.after.values[size_t(i)]));
    }
    setText(rs, u"备注"_s, row.remark);
    rs.update();
    // The key is read after update, once the row has been stored.
    return rs.value(kKey).toLongLong();
}

} // namespace

// The enum's value is the index into the names, with no range check.
QString LedgerAccountColumn(CLedgerAccount account)
{
    return LedgerAccountNames()[int(account)];
}

// Movements, the RETURNING list and the balance SELECT all depend on this order. Swapping two
// names without changing CLedgerAccount would post amounts to the wrong columns. The list is built
// once, on first use.
const QStringList& LedgerAccountNames()
{
    static const QStringList names{u"现金"_s, u"信用卡"_s, u"活期"_s,
                                   u"定期"_s, u"债权"_s,   u"债务"_s};
    return names;
}

// The match is exact, so a trailing blank makes a name unknown. On failure *account keeps its old
// value, and a null pointer is accepted when only the answer matters. "活期" is at index 2 and gives
// Current.
bool LedgerAccountFromName(const QString& name, CLedgerAccount* account)
{
    const qsizetype i = LedgerAccountNames().indexOf(name);
    if (i < 0)
        return false;
    if (account)
        *account = CLedgerAccount(i);
    return true;
}

// Cash 100, receivables 50 and payables -30 give 120.
double CLedgerAmounts::NetAssets() const
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum;
}

// Compares exactly, without a tolerance: a tiny rounding residue counts as a movement.
bool CLedgerAmounts::IsZero() const
{
    for (double value : values) {
        if (value != 0)
            return false;
    }
    return true;
}

qint64 LedgerBalanceRowKey(db::Connection& connection)
{
    db::Backend& b = connection.backend();
    return db::QueryWholeNumber(b, u"SELECT MIN("_s + q(b, kKey) + u") FROM "_s + q(b, kTable));
}

qint64 EnsureLedgerBalanceRow(db::Connection& connection, const QDateTime& now)
{
    qint64 key = LedgerBalanceRowKey(connection);
    if (key > 0)
        return key;
    // Two workstations finding the table empty must not both add a row.
    connection.backend().lockTableForWrites(kTable);
    // The first look ran without the lock, so another workstation may have added the row in the
    // meantime. The key has to be read again now that other writers are kept out.
    key = LedgerBalanceRowKey(connection);
    if (key > 0)
        return key;
    db::Recordset rs(connection, u"SELECT * FROM 收支明细表 WHERE 1=0"_s);
    rs.addNew();
    rs.setValue(u"日期"_s, QDateTime(now.date(), QTime(0, 0)));
    rs.setValue(u"收支类别"_s, u"合计项"_s);
    rs.setValue(u"收支名称"_s, u"初始化"_s);
    rs.setValue(u"收"_s, 0.0);
    rs.setValue(u"支"_s, 0.0);
    rs.setValue(u"支付方式"_s, u"现金"_s);
    // Explicit zeros rather than empty columns give the new row a number in each account from the
    // start.
    for (const QString& column : LedgerAccountNames())
        rs.setValue(column, 0.0);
    rs.setValue(u"净资产"_s, 0.0);
    rs.update();
    return rs.value(kKey).toLongLong();
}

CLedgerAmounts ReadLedgerBalances(db::Connection& connection)
{
    db::Backend& b = connection.backend();
    const QVector<QVariantList> rows =
        db::QueryRows(b, u"SELECT "_s + accountList(b) + u" FROM "_s + q(b, kTable) + u" WHERE "_s +
                             balanceRowCondition(b));
    CLedgerAmounts balances;
    if (!rows.isEmpty()) {
        for (int i = 0; i < kLedgerAccountCount; ++i)
            balances.values[size_t(i)] = db::NumberOf(rows.front().value(i));
    }
    return balances;
}

// Both sides are equal and opposite, so the net assets do not change: collecting 200 gives cash
// +200 and receivables -200, paying 200 gives cash -200 and payables +200.
CLedgerAmounts CashSettlementMovement(bool receivable, double amount)
{
    CLedgerAmounts movement;
    movement[CLedgerAccount::Cash] = receivable ? amount : -amount;
    if (receivable)
        movement[CLedgerAccount::Receivables] = -amount;
    else
        movement[CLedgerAccount::Payables] = amount;
    return movement;
}

CLedgerPostingResult PostLedger(const CPostingContext& context, const CLedgerPosting& posting)
{
    db::Connection& connection = context.Db();
    Q_ASSERT(connection.backend().transactionDepth() > 0);
    CLedgerPostingResult result;
    // The usual case needs no separate check for the row. A first attempt that finds no row has
    // changed nothing, so repeating it after the row is created applies the movement once.
    if (!moveBalanceRow(connection, posting, result)) {
        EnsureLedgerBalanceRow(connection, context.now);
        if (!moveBalanceRow(connection, posting, result))
            throw db::DbError(u"收支明细表中没有合计行。"_s);
    }
    // The journal row comes after the balance update because its figures may need the balances
    // before and after. It also gets its key after the balance row exists, so it cannot become the
    // lowest row of an empty table.
    if (posting.journal)
        result.journalKey = appendJournalRow(connection, *posting.journal, result);
    return result;
}

// Goes through all three texts without stopping at the first that is too long, so one report can
// name several columns.
CReport CheckLedgerTypedTexts(db::Connection& connection, const CLedgerJournalRow& row)
{
    CReport report;
    db::Recordset rs(connection, u"SELECT * FROM 收支明细表 WHERE 1=0"_s);
    const std::pair<QString, QString> texts[] = {
        {u"收支类别"_s, row.kind}, {u"收支名称"_s, row.name}, {u"备注"_s, row.remark}};
    for (const auto& [column, text] : texts) {
        const db::FieldInfo& field = rs.fieldInfo(column);
        if (textrules::Excess(field, text) > 0) {
            // arg is applied to the last literal alone, before the joining, so a %1 inside the
            // typed text is left as it is.
            report.Refuse(text + u"\r\n\r\n "_s + column +
                          u"字段太长了!最多%1个字符。"_s.arg(field.definedSize));
        }
    }
    return report;
}

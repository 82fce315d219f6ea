/*
 * Settles goods lines and documents that stand on credit (赊帐) by booking them as paid in cash.
 * SettleCreditLines hands the listed lines to CCreditSettleSave, whose phases work out what each
 * line takes, put the sum to the operator, and then lock, read again and write. Writing touches
 * the document's paid amount, the state of its lines and the cash ledger. What a document owes
 * beyond its credit lines is its rest: ReadCreditRests finds the rests, CreditRestRow shapes them
 * like listed lines, and they come back here as lines without a serial. The amounts booked come
 * from CCreditOpenBalances, not from the figures on screen.
 */
#include "CreditSettlement.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Literals.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/BooksLock.h"
#include "posting/CashLedger.h"
#include "posting/CreditOpenBalances.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"
#include "posting/StaleScreen.h"

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The ledger's description column holds 30 bytes of it.
constexpr int kLedgerNameBytes = 30;

const QString kNothingOnCredit = u"所选的行已经结帐，请重新查询!"_s;
// Its text promises that nothing was written, so it belongs only where the whole save is given up
// by throwing a refusal.
const QString kChangedElsewhere =
    u"所选的单据已在其他工作站上结帐或修改，本次结帐没有写入任何数据，请重新查询!"_s;

// Books one cash movement for a document, with the sign of the amount deciding its direction.
// Callers leave out amounts of 0, so no empty journal rows arise.
void PostLine(const CPostingContext& context, bool receivable, const QString& key,
              const QString& name, double amount)
{
    CLedgerPosting posting;
    posting.movement = CashSettlementMovement(receivable, amount);

    CLedgerJournalRow row;
    row.date = context.now;
    row.kind = receivable ? u"应收款"_s : u"付款"_s;
    // The cut takes the end of the name, since the document key stands in front. In GBK the words
    // around the key need 13 bytes, so a five-digit key leaves 12 bytes, or six Chinese
    // characters, for the name.
    row.name = text::leftBytes((receivable ? u"销售单["_s : u"进货单["_s) + key +
                                   (receivable ? u"]收款:"_s : u"]付款:"_s) + name,
                               kLedgerNameBytes);
    row.method = u"现金"_s;
    // A refund due (a document paid beyond what it owes) is money going the other way.
    const bool comesIn = receivable == (amount >= 0);
    // Both columns hold positive figures. A receivable of 120 is income 120 and one of -30 is
    // expense 30; a payable of 80 is expense 80 and one of -30 is income 30.
    row.income = comesIn ? std::fabs(amount) : 0.0;
    row.expense = comesIn ? 0.0 : std::fabs(amount);
    row.Account(CLedgerAccount::Cash) = CLedgerFigure::NewBalance();
    posting.journal = row;
    PostLedger(context, posting);
}

// Cents are what the question shows and the ledger holds.
bool SameCents(double a, double b)
{
    // Half a cent of tolerance absorbs binary rounding: 0.1 + 0.2 equals 0.3 here, while 10.00 and
    // 10.01 differ.
    return std::fabs(a - b) < 0.005;
}

// A listed line as stored now, while it is still on credit.
struct CStoredCreditLine
{
    qint64 serial = 0;
    qint64 product = 0;
    qint64 key = 0;
    // Quantity times price, the line's full value. What it still owes can be less and comes from
    // CCreditOpenBalances.
    double amount = 0;
};

// Gives nothing when the serial or product is no number, or when no such line is on credit any
// more because it was settled, deleted or given another product. Callers treat all these cases
// alike, as a line with nothing to settle.
std::optional<CStoredCreditLine> ReadCreditLine(db::Connection& connection,
                                                const CTradeModeInfo& info, const CCreditLine& line)
{
    bool serialOk = false;
    bool productOk = false;
    CStoredCreditLine stored;
    stored.serial = line.serial.trimmed().toLongLong(&serialOk);
    stored.product = line.product.trimmed().toLongLong(&productOk);
    if (!serialOk || !productOk)
        return std::nullopt;
    db::Recordset rs(connection,
                     u"SELECT %1, 数量, 单价 FROM %2 WHERE 序号=? AND 产品编码=? "
                     u"AND 结帐情况='赊帐'"_s.arg(info.KeyColumn(), info.table),
                     {stored.serial, stored.product});
    if (rs.isEOF())
        return std::nullopt;
    stored.key = rs.value(0).toLongLong();
    // Passed through ReadBack just as CreditLineAmount does, so the stored and the listed figures
    // are worked out in the same way.
    stored.amount = fieldtext::ReadBack(rs.value(1).toDouble() * rs.value(2).toDouble(), 2);
    return stored;
}

// The documents whose lines a mode settles.
CDocKind CreditDocumentKind(CTradeMode mode)
{
    return DocumentModeInfo(TradeModeInfo(mode).document).kind;
}

// A listed row with no line behind it: its document's rest.
bool IsRest(const CCreditLine& line)
{
    // CreditRestRow leaves the serial column empty, and that empty text is the only mark of a rest
    // once it has passed through the grid.
    return line.serial.trimmed().isEmpty();
}

// Shown where a line has its product name. It returns with the row as the line's name and so ends
// up in the ledger's description.
QString RestName(CTradeMode mode)
{
    return mode == CTradeMode::Receivables ? u"其它收入"_s : u"其它支出"_s;
}

} // namespace

// Goes through the document headers in key order, limited to the given dates and the warehouses
// the user may see, and keeps those with a rest. Modes that are not account modes get an empty
// list, so callers need not test for them.
QVector<CCreditRest> ReadCreditRests(const CPostingContext& context, CTradeMode mode,
                                     const std::optional<CListedDates>& dates)
{
    QVector<CCreditRest> rests;
    if (!TradeModeInfo(mode).IsAccount())
        return rests;
    const CDocumentKind& document = DocumentKind(CreditDocumentKind(mode));
    // The NULL test is needed because in SQL NULL<>'无效' is not true, and documents without a
    // remark would drop out.
    db::BoundStatement statement(
        u"SELECT %1, %2, %3, 仓库代号 FROM %4 WHERE (备注 IS NULL OR 备注<>'无效')"_s.arg(
            document.keyColumn, document.dateColumn, document.partnerColumn, document.headerTable));
    // Both end days belong to the range. The values stand in the order of their question marks.
    if (dates)
        statement +=
            db::BoundStatement(u" AND %1>=? AND %1<=?"_s.arg(document.dateColumn),
                               {db::dateValue(dates->first), db::dateValue(dates->second)});
    if (!context.SeesAllWarehouses())
        statement += db::BoundStatement(u" AND "_s) + context.PermittedWarehouseFilter();
    statement += db::BoundStatement(u" ORDER BY %1"_s.arg(document.keyColumn));
    // Built once for the whole kind before the loop and asked for each document in turn.
    const CCreditOpenBalances open(context.Db(), CreditDocumentKind(mode));
    db::Recordset rs(context.Db(), statement.sql, statement.values);
    for (; !rs.isEOF(); rs.moveNext()) {
        const double rest = open.DocumentRest(rs.value(0).toLongLong());
        // A negative rest is kept as well: the document was paid beyond what it owes, and the
        // difference is due back.
        if (rest != 0)
            rests.append({fieldtext::FieldText(rs, 0), fieldtext::FieldText(rs, 1),
                          fieldtext::FieldText(rs, 2), fieldtext::FieldText(rs, 3), rest});
    }
    return rests;
}

// Builds the texts in grid column order, as SetItemTexts takes them, while the values are placed
// by field number or title through the layout's maps.
QStringList CreditRestRow(const CTradeLayout& layout, CTradeMode mode, const CCreditRest& rest,
                          int rowNumber)
{
    QStringList row(layout.map.fieldOfColumn.size());
    auto put = [&](int field, const QString& text) {
        // A title the layout does not have gives field -1, and a hidden field gives column -1.
        // Both are passed over, so the row simply lacks that value.
        const int column = layout.map.columnOfField.value(field, -1);
        if (field > 0 && column >= 0 && column < row.size())
            row[column] = text;
    };
    auto named = [&](const QString& name, const QString& text) {
        put(int(layout.titles.indexOf(name)), text);
    };
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as 0.3.
    const QString amount = QString::number(rest.amount, 'g', 15);
    row[0] = QString::number(rowNumber);
    put(2, rest.key);
    put(5, RestName(mode));
    named(u"日期"_s, rest.date);
    // One piece at the price of the rest, so quantity times price gives the amount here as it does
    // on a real line.
    named(u"数量"_s, u"1"_s);
    named(u"单价"_s, amount);
    named(u"金额"_s, amount);
    // This state lets the dialog count the row in its open total and offer 结帐 on it.
    named(u"结帐情况"_s, u"赊帐"_s);
    named(DocumentKind(CreditDocumentKind(mode)).partnerColumn, rest.partner);
    named(u"仓库代号"_s, rest.warehouse);
    return row;
}

// Works from the texts as listed, so it follows what the grid shows rather than what is stored.
double CreditLineAmount(const CCreditLine& line)
{
    return fieldtext::ReadBack(
        fieldtext::LeadingNumber(line.quantity) * fieldtext::LeadingNumber(line.price), 2);
}

QString CreditSettleQuestion(CTradeMode mode, double amount)
{
    // What the shop owes back on a document paid beyond what it owes goes the other way.
    const bool comesIn = (mode == CTradeMode::Receivables) == (amount >= 0);
    // The sign picks the wording and the figure is shown without it: for receivables 120.5 asks
    // about 收入 120.50 and -30 asks about 支出 30.00.
    const QString form = comesIn ? u"确实收入%1元现金吗?"_s : u"确实支出%1元现金吗?"_s;
    return form.arg(QString::asprintf("%.2f", std::fabs(amount)));
}

// Adds what each line or rest still owes, not its full value: a line of 100 with 40 left counts as
// 40, and a negative rest lowers the sum. Modes without accounts give 0.
double CreditOpenTotal(db::Connection& connection, CTradeMode mode,
                       const QVector<CCreditLine>& lines)
{
    if (!TradeModeInfo(mode).IsAccount())
        return 0;
    const CCreditOpenBalances open(connection, CreditDocumentKind(mode));
    double total = 0;
    for (const CCreditLine& line : lines)
        total += IsRest(line) ? open.DocumentRest(line.key.trimmed().toLongLong())
                              : open.LineOwed(line.serial.trimmed().toLongLong());
    return fieldtext::ReadBack(total, 2);
}

// Turns the document's remaining credit lines to 现金, but only if its header shows due and paid as
// exactly equal; otherwise nothing changes. It must therefore run after the header has been
// updated. The key is bound twice, once for the lines and once for the header.
void MarkLinesOfPaidDocument(db::Connection& connection, const CDocumentModeInfo& info, qint64 key)
{
    connection.execute(
        u"UPDATE %1 SET 结帐情况='现金' WHERE %2=? AND 结帐情况='赊帐' AND %2 IN "
        u"(SELECT %2 FROM %3 WHERE %2=? AND %4=%5)"_s.arg(
            info.lineTable, info.keyColumn, info.headerTable, info.dueColumn, info.paidColumn),
        {key, key});
}

namespace {

// The question, then every line in one transaction.
class CCreditSettleSave : public CSavePhases
{
public:
    CCreditSettleSave(const CPostingContext& context, CTradeMode mode,
                      const QVector<CCreditLine>& lines)
        : m_context(context), m_mode(mode), m_lines(lines)
    {
    }

    CBooks Books() const override { return CBooks::Moved; }

    // What each line takes, as the documents stand now; the question shows the sum.
    void Check(CReport& report) override
    {
        db::Connection& connection = m_context.Db();
        const CTradeModeInfo& info = TradeModeInfo(m_mode);
        const CCreditOpenBalances open(connection, CreditDocumentKind(m_mode));
        bool any = false;
        for (const CCreditLine& line : m_lines) {
            // Empty means there is nothing to settle. A line on credit that owes 0 is different:
            // it gets 0, and Write still turns it to 现金 without moving cash.
            std::optional<double> taken;
            if (IsRest(line)) {
                const double rest = open.DocumentRest(line.key.trimmed().toLongLong());
                if (rest != 0)
                    taken = rest;
            } else if (const std::optional<CStoredCreditLine> stored =
                           ReadCreditLine(connection, info, line)) {
                taken = open.LineOwed(stored->serial);
            }
            // Appended for skipped lines too, so that entry i belongs to line i when Write looks
            // it up.
            m_planned.append(taken);
            if (!taken)
                continue;
            any = true;
            m_total += *taken;
        }
        // Refused before the question, so the operator is not asked about a sum of nothing.
        if (!any)
            report.Refuse(kNothingOnCredit);
    }

    bool Ask(const AskFn& ask, CReport&) override
    {
        // Keeps the answer itself, not just the fact that the question was put: after a no it
        // stays false, and the dialog leaves the list as it is.
        m_asked = ask(CreditSettleQuestion(m_mode, m_total));
        return m_asked;
    }

    void Write(CReport&) override
    {
        // Emptied first, so that running Write again could not list a line twice.
        m_settled.clear();
        m_amounts.clear();
        const CPostingContext& context = m_context;
        const CTradeModeInfo& info = TradeModeInfo(m_mode);
        const CDocumentModeInfo& document = DocumentModeInfo(info.document);
        const bool receivable = m_mode == CTradeMode::Receivables;
        db::Connection& connection = context.Db();
        // Comes before the reading below, so the figures compared with the plan cannot change
        // before they are written.
        LockListed();
        for (int i = 0; i < m_lines.size(); ++i) {
            const CCreditLine& line = m_lines[i];
            if (IsRest(line)) {
                if (m_planned.value(i))
                    SettleRest(i);
                continue;
            }
            // Read again under the locks. The clerk took the sum the question named: a line
            // settled meanwhile on another workstation (no longer on credit) would book less than
            // that, so nothing is booked and the clerk asks again. A line that took nothing may
            // have turned 现金 with its document, paid in full by a line settled before it.
            const std::optional<CStoredCreditLine> stored = ReadCreditLine(connection, info, line);
            // Nothing was planned for this line, so it was no part of the sum the operator agreed
            // to.
            if (!m_planned.value(i))
                continue;
            if (!stored) {
                if (SameCents(*m_planned.value(i), 0))
                    continue;
                RefuseChangedElsewhere(u"所选的行"_s);
            }

            const QString where = u" WHERE %1=?"_s.arg(document.keyColumn);
            db::Recordset header(
                connection, u"SELECT * FROM %1"_s.arg(document.headerTable) + where, {stored->key});
            // Without a header the due and open amounts count as 0; the line itself is still
            // marked, and the steps on the header are left out.
            const double due = header.isEOF() ? 0 : header.value(document.dueColumn).toDouble();
            const double open =
                header.isEOF() ? 0
                               : DocumentOwed(due, header.value(document.paidColumn).toDouble());
            // Read afresh for each line, because a line settled earlier in this loop may have
            // raised the paid amount of the same document.
            const double taken =
                CCreditOpenBalances(connection, CreditDocumentKind(m_mode), stored->key)
                    .LineOwed(stored->serial);
            // A difference of one cent from the plan gives up the whole save, including the lines
            // already handled in this loop.
            if (!SameCents(taken, *m_planned.value(i)))
                throw CRefusal(kChangedElsewhere);

            // The line gets its full value while the ledger gets what was taken: a line of 100
            // with 40 still open is stored with 100 and books 40.
            connection.execute(
                u"UPDATE %1 SET 结帐情况='现金', 金额=? WHERE 序号=?"_s.arg(info.table),
                {stored->amount, stored->serial});
            if (!header.isEOF())
                Pay(header, due, open, taken);
            // A line that owed nothing changes its state but leaves no row in the ledger.
            if (taken != 0)
                PostLine(context, receivable, QString::number(stored->key), line.name, taken);
            m_settled.append(i);
            m_amounts.append(taken);
            // Follows Pay, whose update it reads. Once the last open amount is paid, the
            // document's other credit lines turn to 现金 with it.
            if (!header.isEOF())
                MarkLinesOfPaidDocument(connection, document, stored->key);
        }
        // Everything the clerk agreed to pay was settled on another workstation meanwhile.
        if (m_settled.isEmpty())
            RefuseChangedElsewhere(u"所选的行"_s);
    }

    bool m_asked = false;
    // Indexes into the lines that were passed in, not serials; m_amounts holds what each of them
    // took, in the same order.
    QVector<int> m_settled;
    QVector<double> m_amounts;

private:
    // The listed documents' headers, then their lines, then the ledger: the order every save
    // takes them in.
    void LockListed()
    {
        // The reading here merely finds which rows to lock. A line can still change before its
        // lock is held, which is why Write reads it once more. Several lines of one document add
        // its key several times.
        const CTradeModeInfo& info = TradeModeInfo(m_mode);
        const CDocumentModeInfo& document = DocumentModeInfo(info.document);
        db::Connection& connection = m_context.Db();
        CSaveLocks::CRows headers{document.headerTable, document.keyColumn, {}};
        CSaveLocks::CRows lines{info.table, u"序号"_s, {}};
        for (const CCreditLine& line : m_lines) {
            if (IsRest(line)) {
                headers.keys.append(line.key.trimmed().toLongLong());
            } else if (const std::optional<CStoredCreditLine> stored =
                           ReadCreditLine(connection, info, line)) {
                headers.keys.append(stored->key);
                lines.keys.append(stored->serial);
            }
        }
        LockForSave(connection, {{}, {headers}, {lines}, true});
    }

    // The document's paid amount grows by what was taken; when that is all it owed it reads paid
    // in full (应付 = 已付 exactly, as the year-end's test for a settled document wants), whatever
    // cents were added.
    void Pay(db::Recordset& header, double due, double open, double taken)
    {
        // With 100 due, 60 paid and 40 open, taking 40 stores 100 itself instead of adding, so no
        // rounding residue keeps the two apart. Taking 25 adds up to 85. When nothing is taken the
        // header is not updated.
        const CDocumentModeInfo& document = DocumentModeInfo(TradeModeInfo(m_mode).document);
        if (open != 0 && SameCents(taken, open))
            header.setValue(document.paidColumn, due);
        else if (taken != 0)
            header.addToValue(document.paidColumn, taken);
        else
            return;
        header.update();
    }

    // A document's rest: its header pays what it owes beyond its lines on credit.
    void SettleRest(int i)
    {
        // Write calls this only for a rest with a planned amount, so reading m_planned here is
        // sound. No line is updated for the rest itself, since it has none.
        const CCreditLine& line = m_lines[i];
        const CDocumentModeInfo& document = DocumentModeInfo(TradeModeInfo(m_mode).document);
        db::Connection& connection = m_context.Db();
        const qint64 key = line.key.trimmed().toLongLong();
        const QString where = u" WHERE %1=?"_s.arg(document.keyColumn);
        db::Recordset header(connection, u"SELECT * FROM %1"_s.arg(document.headerTable) + where,
                             {key});
        // Worked out again under the locks and for this one document, as the lines before it may
        // have paid part of it.
        const double taken =
            CCreditOpenBalances(connection, CreditDocumentKind(m_mode), key).DocumentRest(key);
        // A missing header, a rest that is gone or one that differs by a cent gives up the whole
        // save.
        if (header.isEOF() || taken == 0 || !SameCents(taken, *m_planned.value(i)))
            throw CRefusal(kChangedElsewhere);
        const double due = header.value(document.dueColumn).toDouble();
        Pay(header, due, DocumentOwed(due, header.value(document.paidColumn).toDouble()), taken);
        PostLine(m_context, m_mode == CTradeMode::Receivables, QString::number(key), line.name,
                 taken);
        m_settled.append(i);
        m_amounts.append(taken);
        // If the rest was the last amount open, credit lines that owed nothing more turn to 现金
        // here.
        MarkLinesOfPaidDocument(connection, document, key);
    }

    // Context and lines are held by reference, so the object must not outlive the caller's
    // arguments; SettleCreditLines keeps it as a local.
    const CPostingContext& m_context;
    const CTradeMode m_mode;
    const QVector<CCreditLine>& m_lines;
    QVector<std::optional<double>> m_planned;
    double m_total = 0;
};

} // namespace

// Returns the report for display in any case, and the settled lines only if they were stored. A
// mode without accounts comes back empty, with no question asked.
CCreditSettleResult SettleCreditLines(const CPostingContext& context, CTradeMode mode,
                                      const QVector<CCreditLine>& lines, const AskFn& ask)
{
    CCreditSettleResult result;
    if (!TradeModeInfo(mode).IsAccount())
        return result;
    CCreditSettleSave settle(context, mode, lines);
    const CSaveResult saved = RunSave(context.Db(), settle, ask);
    result.asked = settle.m_asked;
    result.report = saved.report;
    // Write fills its lists as it goes, so after a refusal halfway they name lines that were not
    // stored. They are passed on only once the save has succeeded.
    if (saved.saved) {
        result.settled = settle.m_settled;
        result.amounts = settle.m_amounts;
    }
    return result;
}

#include "CreditSettlement.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/CashLedger.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"

using namespace Qt::StringLiterals;

namespace {

// The ledger's description column holds 30 bytes of it.
constexpr int kLedgerNameBytes = 30;

void PostLine(const CPostingContext& context, bool receivable, const CCreditLine& line,
              double amount)
{
    CLedgerPosting posting;
    posting.movement = CashSettlementMovement(receivable, amount);

    CLedgerJournalRow row;
    row.date = context.now;
    row.kind = receivable ? u"应收款"_s : u"付款"_s;
    row.name = text::leftBytes((receivable ? u"销售单["_s : u"进货单["_s) + line.key +
                                   (receivable ? u"]收款:"_s : u"]付款:"_s) + line.name,
                               kLedgerNameBytes);
    row.method = u"现金"_s;
    row.income = receivable ? amount : 0.0;
    row.expense = receivable ? 0.0 : amount;
    row.Account(CLedgerAccount::Cash) = CLedgerFigure::NewBalance();
    posting.journal = row;
    PostLedger(context, posting);
}

} // namespace

double CreditLineAmount(const CCreditLine& line)
{
    return fieldtext::ReadBack(
        fieldtext::LeadingNumber(line.quantity) * fieldtext::LeadingNumber(line.price), 2);
}

QString CreditSettleQuestion(CTradeMode mode, double amount)
{
    const QString form =
        mode == CTradeMode::Receivables ? u"确实收入%1元现金吗?"_s : u"确实支出%1元现金吗?"_s;
    return form.arg(QString::asprintf("%.2f", amount));
}

namespace {

// The question, then every line in one transaction.
class CCreditSettleSave : public CSavePhases
{
public:
    CCreditSettleSave(const CPostingContext& context, CTradeMode mode,
                      const QVector<CCreditLine>& lines, double questionAmount)
        : m_context(context), m_mode(mode), m_lines(lines), m_questionAmount(questionAmount)
    {
    }

    void Check(CReport&) override {}

    bool Ask(const AskFn& ask, CReport&) override
    {
        m_asked = ask(CreditSettleQuestion(m_mode, m_questionAmount));
        return m_asked;
    }

    void Write(CReport&) override
    {
        const CPostingContext& context = m_context;
        const QVector<CCreditLine>& lines = m_lines;
        const CTradeModeInfo& info = TradeModeInfo(m_mode);
        const CDocumentModeInfo& document = DocumentModeInfo(info.document);
        const bool receivable = m_mode == CTradeMode::Receivables;
        db::Connection& connection = context.Db();
        for (int i = 0; i < lines.size(); ++i) {
            const CCreditLine& line = lines[i];
            bool serialOk = false;
            bool productOk = false;
            const qint64 serial = line.serial.trimmed().toLongLong(&serialOk);
            const qint64 product = line.product.trimmed().toLongLong(&productOk);
            if (!serialOk || !productOk)
                continue;
            const double amount = CreditLineAmount(line);
            // Found and claimed in one statement: a line settled meanwhile on another
            // workstation is no longer on credit and is skipped here.
            const int claimed = connection.execute(
                u"UPDATE %1 SET 结帐情况='现金', 金额=? WHERE 序号=? AND 产品编码=? "
                u"AND 结帐情况='赊帐'"_s.arg(info.table),
                {amount, serial, product});
            if (claimed == 0)
                continue;
            bool keyOk = false;
            const qint64 key = line.key.trimmed().toLongLong(&keyOk);
            if (keyOk) {
                db::Recordset header(
                    connection,
                    u"SELECT * FROM %1 WHERE %2=?"_s.arg(document.headerTable, document.keyColumn),
                    {key});
                if (!header.isEOF()) {
                    header.addToValue(document.paidColumn, amount);
                    header.update();
                }
            }
            PostLine(context, receivable, line, amount);
            m_settled.append(i);
            m_amounts.append(amount);
        }
    }

    bool m_asked = false;
    QVector<int> m_settled;
    QVector<double> m_amounts;

private:
    const CPostingContext& m_context;
    const CTradeMode m_mode;
    const QVector<CCreditLine>& m_lines;
    const double m_questionAmount;
};

} // namespace

CCreditSettleResult SettleCreditLines(const CPostingContext& context, CTradeMode mode,
                                      const QVector<CCreditLine>& lines, double questionAmount,
                                      const AskFn& ask)
{
    CCreditSettleResult result;
    if (!TradeModeInfo(mode).IsAccount())
        return result;
    CCreditSettleSave settle(context, mode, lines, questionAmount);
    const CSaveResult saved = RunSave(context.Db(), settle, ask);
    result.asked = settle.m_asked;
    result.report = saved.report;
    if (saved.saved) {
        result.settled = settle.m_settled;
        result.amounts = settle.m_amounts;
    }
    return result;
}

// A workstation that saves documents of every kind in a loop through the savers, for the tests
// that kill it midway or run several of it at once on one database.
//
//   scenario_station (--sqlite FILE | --pg SCHEMA) --folder DIR/ --seed N [--count N]
//
// It prints "ready" once connected, then one line per save as soon as the save has returned:
//   ok <kind> <key> <cash> <receivable> [<product>:<warehouse move> ...]
//   fail <kind> <message>
// The figures of an "ok" line are what the save must have moved, worked out here from the
// document's own quantities and prices. --count 0 saves until the process is killed.

#include "StationShop.h"

#include "documents/rules/Settlement.h"
#include "finance/rules/CashLedgerRules.h"
#include "inventory/rules/StockSlipSaver.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "purchasing/rules/PurchaseSaver.h"
#include "sales/rules/SalesSaver.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Answers yes to every question a save or a settlement asks, so no document waits for an operator.
const AskFn kYes = [](const QString&) { return true; };

// One picked line of goods. Whole numbers keep the expected sums exact, and the document's cells
// are built from the same values.
struct CStationLine
{
    qint64 product = 0;
    int quantity = 0;
    int price = 0;
};

// One seeded generator drives both the choice of operation and its figures, so adding or
// reordering a draw changes everything a given seed does afterwards. Settling also depends on
// which credit sales are open in the database.
class CStation
{
public:
    // The context keeps a pointer to the connection, so the connection must outlive the station.
    // At least one product must exist, because lines() draws an index below the size of this list.
    CStation(db::Connection& connection, quint32 seed, const QString& folder)
        : m_random(seed), m_context(StationContext(connection, folder))
    {
        // Read once and in code order, so the same drawn index means the same product in every
        // station on the database.
        db::Recordset rs(connection, u"SELECT 产品编码 FROM 产品 ORDER BY 产品编码"_s);
        for (; !rs.isEOF(); rs.moveNext())
            m_products.append(rs.value(0).toLongLong());
    }

    void SaveOne()
    {
        // Eight equal chances: receipts take two of them, the other kinds one each. Settling falls
        // back to a ledger entry while no credit sale is open, so early runs hold more entries.
        switch (m_random.bounded(8)) {
        case 0:
        case 1:
            return receipt();
        case 2:
            return sale(false);
        case 3:
            return sale(true);
        case 4:
            return slip(CStockSlip::In);
        case 5:
            return slip(CStockSlip::Out);
        case 6:
            return ledgerEntry();
        default:
            return settle();
        }
    }

private:
    QVector<CStationLine> lines()
    {
        // One to three lines, each of 1 to 5 pieces at 1 to 9 yuan, so a document totals between 1
        // and 135. The same product may be drawn twice.
        QVector<CStationLine> result(1 + int(m_random.bounded(3)));
        for (CStationLine& line : result) {
            line.product = m_products[int(m_random.bounded(m_products.size()))];
            line.quantity = 1 + int(m_random.bounded(5));
            line.price = 1 + int(m_random.bounded(9));
        }
        return result;
    }

    // With sign -1, three pieces of product 4 become "4:-3". A product on two lines gives two
    // items, which the reader of the output adds up.
    static QString moves(const QVector<CStationLine>& lines, int sign)
    {
        QStringList out;
        for (const CStationLine& line : lines)
            out << u"%1:%2"_s.arg(line.product).arg(sign * line.quantity);
        return out.join(u' ');
    }

    static int amount(const QVector<CStationLine>& lines)
    {
        int sum = 0;
        for (const CStationLine& line : lines)
            sum += line.quantity * line.price;
        return sum;
    }

    // Cash is positive when it comes in, and receivable is positive when the customer owes more. A
    // cash sale of 2 pieces at 9 of product 4 with key 12 prints "ok sale 12 18 0 4:-2".
    void report(const QString& kind, const QString& key, double cash, double receivable,
                const QString& productMoves)
    {
        QString line = u"ok %1 %2 %3 %4"_s.arg(kind, key).arg(cash).arg(receivable);
        if (!productMoves.isEmpty())
            line += u' ' + productMoves;
        print(line);
    }

    void fail(const QString& kind, const QString& message)
    {
        // Line breaks inside a message become spaces, since the reader takes one output line for
        // one save. An empty message prints as (空), which the tests look for and reject.
        QString text = message.simplified();
        print(u"fail %1 %2"_s.arg(kind, text.isEmpty() ? u"(空)"_s : text));
    }

    static void print(const QString& line)
    {
        std::fputs((line + u'\n').toUtf8().constData(), stdout);
        // Output to a pipe is buffered, so without the flush a killed process would lose lines of
        // saves that had already returned.
        std::fflush(stdout);
    }

    // A cash goods receipt into the warehouse.
    void receipt()
    {
        const QVector<CStationLine> picked = lines();
        try {
            CPurchaseSaver saver(m_context);
            CPurchaseDocument doc = StationReceipt(picked.size());
            // The key is reserved before the document is saved. A kill between the two steps
            // leaves a header row without the "n" remark, which the tests count as a save cut off.
            doc.docKey = QString::number(saver.Reserve(doc.docType, QString()));
            for (const CStationLine& line : picked)
                doc.lines.append(
                    StationReceiptLine(m_context, line.product, line.quantity, line.price));
            doc.total = amount(picked);
            const CPurchaseSaveResult result = saver.Save(doc, kYes);
            // A save counts only if it was saved and its report refuses nothing; otherwise the
            // loop goes on after a "fail" line.
            if (!result.saved || result.report.Refused())
                return fail(u"receipt"_s, result.report.RefusalText());
            // Goods come in and cash goes out: lines of 3 at 4 and 1 at 5 give cash -17 and
            // positive moves.
            report(u"receipt"_s, doc.docKey, -amount(picked), 0, moves(picked, 1));
        } catch (const db::DbError& e) {
            fail(u"receipt"_s, e.description());
        }
    }

    // A sale from the warehouse, in cash or on credit to 客户甲.
    void sale(bool credit)
    {
        const QVector<CStationLine> picked = lines();
        const QString kind = credit ? u"credit"_s : u"sale"_s;
        try {
            CSalesSaver saver(m_context);
            CSalesDocument doc = StationSale(m_context, credit, picked.size());
            doc.docKey = QString::number(saver.Reserve(doc.docType, m_context.warehouseCode));
            for (const CStationLine& line : picked)
                doc.lines.append(
                    StationSaleLine(m_context, line.product, line.quantity, line.price, credit));
            doc.total = amount(picked);
            const CSalesSaveResult result = saver.Save(doc, kYes);
            if (!result.saved || result.report.Refused())
                return fail(kind, result.report.RefusalText());
            // The total goes to exactly one of the two money columns: 18 yuan prints as "18 0" in
            // cash and "0 18" on credit. Goods leave the warehouse either way.
            report(kind, doc.docKey, credit ? 0 : amount(picked), credit ? amount(picked) : 0,
                   moves(picked, -1));
        } catch (const db::DbError& e) {
            fail(kind, e.description());
        }
    }

    // Moves goods without money, so both money figures are 0 and the drawn prices go unused. The
    // mode sets the key's series, the lines' direction and the sign of the moves.
    void slip(int mode)
    {
        const QVector<CStationLine> picked = lines();
        const QString kind = mode == CStockSlip::In ? u"slipin"_s : u"slipout"_s;
        try {
            CStockSlipSaver saver(m_context);
            CStockSlip slip = StationSlip(mode, picked.size());
            slip.slipKey = QString::number(saver.Reserve(mode));
            for (const CStationLine& line : picked)
                slip.lines.append(StationSlipLine(mode, line.product, line.quantity));
            const CStockSlipSaveResult result = saver.Save(slip, kYes);
            if (!result.saved || result.report.Refused())
                return fail(kind, result.report.RefusalText());
            report(kind, slip.slipKey, 0, 0, moves(picked, mode == CStockSlip::In ? 1 : -1));
        } catch (const db::DbError& e) {
            fail(kind, e.description());
        }
    }

    // Income or expense in cash through the ledger's entry form.
    void ledgerEntry()
    {
        const bool income = m_random.bounded(2) == 0;
        const int value = 1 + int(m_random.bounded(50));
        const CReport result =
            CCashLedgerPostings(m_context).AddEntry(StationLedgerEntry(income, value));
        if (result.Refused())
            return fail(u"ledger"_s, result.RefusalText());
        // The "-" stands where other kinds print a key, because the reader finds cash and
        // receivable by their position in the line.
        report(u"ledger"_s, u"-"_s, income ? value : -value, 0, QString());
    }

    // A credit sale still open settled in full or by 1 yuan.
    void settle()
    {
        qint64 key = 0;
        try {
            db::Recordset rs(m_context.Db(),
                             u"SELECT 销货单编码 FROM 销货单 WHERE 应收金额>已收金额 "
                             "ORDER BY 销货单编码"_s);
            // With nothing to settle, a ledger entry takes this turn, so every turn still prints
            // one line and a counted run stays complete.
            if (rs.isEOF())
                return ledgerEntry();
            // The list is not empty here, so the bound is at least 1 and the drawn row exists.
            rs.moveTo(int(m_random.bounded(rs.recordCount())));
            key = rs.value(0).toLongLong();
        } catch (const db::DbError& e) {
            return fail(u"settle"_s, e.description());
        }
        // A part payment of 1 yuan leaves the sale open for a later turn, unless only 1 yuan was
        // still due.
        const bool partial = m_random.bounded(2) == 0;
        const CSettleResult result = SettleDocument(
            m_context, {CDocumentMode::Sales, key, partial, partial ? u"1"_s : QString()}, kYes);
        if (!result.settled)
            return fail(u"settle"_s, result.report.RefusalText());
        // The amount comes from the settlement itself, as the open remainder was not read here.
        // What enters the cash leaves the receivables: a part payment prints "1 -1".
        report(u"settle"_s, QString::number(key), result.amount, -result.amount, QString());
    }

    QRandomGenerator m_random;
    CPostingContext m_context;
    QVector<qint64> m_products;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Gives the word after the option's name, or an empty string if the option is absent or comes
    // last.
    auto option = [&](const QString& name) {
        const int at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    const QString sqlite = option(u"--sqlite"_s);
    const QString schema = option(u"--pg"_s);
    const quint32 seed = option(u"--seed"_s).toUInt();
    // A missing or unreadable number becomes 0, so leaving out --count also means saving until
    // killed.
    const int count = option(u"--count"_s).toInt();

    std::unique_ptr<db::Connection> connection;
    try {
        // A file wins if both databases are named; the schema is used only without one.
        if (!sqlite.isEmpty()) {
            connection = db::Connection::openSqlite(sqlite);
        } else {
            const QString host = qEnvironmentVariable("PGHOST", u"127.0.0.1"_s);
            connection = db::Connection::openPostgres(host, schema);
        }
    } catch (const db::DbError& e) {
        // The message goes to stderr, so stdout stays empty and a waiting test never sees "ready".
        std::fprintf(stderr, "%s\n", e.description().toUtf8().constData());
        return 2;
    }
    // Every write of a save runs inside the save runner's attempt: one outside fails at once.
    connection->backend().requireRuns(true);
    CStation station(*connection, seed, option(u"--folder"_s));
    // Printed after the station has read its products, so the time a test measures from here on is
    // that of saves alone.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0; count == 0 || i < count; ++i)
        station.SaveOne();
    // Refused saves do not change the exit code; they show only in the output.
    return 0;
}

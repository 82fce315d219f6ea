#include "MonthFixture.h"

#include "core/UserRights.h"
#include "documents/rules/Returns.h"
#include "documents/rules/Settlement.h"
#include "finance/rules/CashLedgerRules.h"
#include "inventory/rules/StockMovements.h"
#include "inventory/rules/StockSlipSaver.h"
#include "inventory/rules/YearEndStock.h"
#include "masterdata/rules/CatalogSaver.h"
#include "masterdata/rules/PartnerSaver.h"
#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "posting/CashLedger.h"
#include "posting/StaleScreen.h"
#include "posting/StockPosting.h"

#include <QDate>
#include <QFile>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <tuple>

namespace {

const QString kShop = u"门店"_s;

// Two workstations on one set of books. Each step is either "A shows his screen; B saves; A
// presses his button" or "A and B show their screens, then both press at once"; the operations
// are drawn from a table of every write of the program, each made through the class its dialog
// calls. A write refused for what the other did meanwhile is fine; when it says its screen is
// stale, the clerk asks for the screen again and presses once more. After every step the books
// must agree with themselves:
// - every product: 库存数 = 门店数 + 仓库数; the warehouses' rows add up to 仓库数, all rows but
//   the transfers (which move inside the stock) to 库存数;
// - the cash ledger: 现金 is the opening plus the cash journal rows plus the corrections made;
//   债权 and 债务 are what the sales and the goods receipts still have open;
// - every partner: its balance as the partner list works it out is what its documents have open
//   (a document paid beyond what it still owes counts what the shop owes back, below 0);
// - 最后进价 and 成本价 are those the last purchase left: nothing but purchases and their returns
//   moves them;
// - the operators keep an administrator who can log in.
class WorkstationsPropertyTest : public MonthFixture
{
protected:
    struct CStation
    {
        std::unique_ptr<db::Connection> connection;
        CPostingContext context;
        db::Connection& Db() { return *connection; }
    };

    // What a press did: its description for the trace, its report, and what it asked of the
    // ledger's balances beyond the journal (a correction).
    struct CPressed
    {
        QString text;
        CReport report;
        CLedgerAmounts corrected;
    };
    using Press = std::function<CPressed()>;
    // A shown screen: what it shows, and its button. A press runs on the station's own
    // connection, possibly on a thread of its own, and touches nothing of the test's.
    struct CShown
    {
        QString text;
        Press press;
        bool setsPrices = false; // may move 最后进价 / 成本价 (a purchase, a purchase return)
    };
    using Show = std::optional<CShown> (WorkstationsPropertyTest::*)(CStation&);
    struct COperation
    {
        const char* name;
        Show show;
    };

    void SetUp() override
    {
        MonthFixture::SetUp();
        if (!ready())
            return;
        // The month's products with their stock as rows: 20 in the warehouse of each, 5 in the
        // shop of the first three.
        conn().execute(u"DELETE FROM 出入库明细"_s);
        db::Recordset rs(conn(),
                         u"SELECT 产品编码, 产品名称, 仓库代号 FROM 产品 ORDER BY 产品编码"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            const qint64 code = rs.value(0).toLongLong();
            const QString home = rs.value(2).toString().trimmed();
            const bool shop = m_codes.size() < 3;
            m_codes.append(code);
            addOpeningMovement(code, u"2012-04-30"_s, 20, u"入库"_s,
                               home == u"002"_s ? u"仓库二"_s : u"仓库一"_s, home);
            if (shop)
                addOpeningMovement(code, u"2012-04-30"_s, 5, u"入库"_s, kShop, u"000"_s);
            conn().execute(u"UPDATE 产品 SET 仓库数=20, 门店数=?, 库存数=?, 入库数=0, 出库数=0 "
                           "WHERE 产品编码=?"_s,
                           {shop ? 5 : 0, shop ? 25 : 20, code});
        }
        CUserAccounts users(conn());
        users.EnsureAdministrator();
        users.AddUser(u"李四"_s, 99);
        users.AddUser(u"王五"_s, 1);
        for (CStation* s : {&m_a, &m_b}) {
            s->connection = other();
            // Every write of a press runs inside the save runner's attempt: one outside fails.
            s->connection->backend().requireRuns(true);
            s->context = contextFor(*s->connection);
        }
        m_opening = ledgerBalances();
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    // The product a screen shows: mostly the step's own, so that the two workstations meet on
    // it; shopOnly: one of the three the shop sells.
    qint64 product(bool shopOnly = false)
    {
        const int count = shopOnly ? 3 : int(m_codes.size());
        const int focus = m_codes.indexOf(m_focus);
        return pick(4) && focus < count ? m_focus : m_codes[pick(count)];
    }
    static QString storeCode(const QString& store)
    {
        return store == kShop ? u"000"_s : store == u"仓库二"_s ? u"002"_s : u"001"_s;
    }
    static QString storeOf(const QString& code)
    {
        return code == u"002"_s ? u"仓库二"_s : u"仓库一"_s;
    }
    static const AskFn& yes()
    {
        static const AskFn answer = [](const QString&) { return true; };
        return answer;
    }
    // A product as a screen shows it.
    CQueryProduct queryProduct(CStation& s, qint64 code)
    {
        db::Recordset rs(
            s.Db(),
            u"SELECT 产品类别, 产品名称, 单位, 仓库代号, 仓库数 FROM 产品 WHERE 产品编码=?"_s,
            {code});
        return {code,
                rs.value(0).toString().trimmed(),
                rs.value(1).toString().trimmed(),
                rs.value(2).toString().trimmed(),
                rs.value(3).toString().trimmed(),
                rs.value(4).toDouble()};
    }
    // A press whose report is a saver's.
    template <typename Run> static Press reporting(const QString& text, Run run)
    {
        return [text, run]() mutable {
            CPressed pressed{text, {}, {}};
            try {
                pressed.report = run();
            } catch (const CRefusal& refusal) {
                pressed.report = refusal.Report();
            } catch (const db::DbError& error) {
                pressed.report.Refuse(error.description());
            }
            return pressed;
        };
    }

    // ---- the operations; each shows its screen on a station and returns its button, or none
    // when the screen offers nothing to do

    std::optional<CShown> sale(CStation& s)
    {
        const qint64 code = product();
        const CQueryProduct p = queryProduct(s, code);
        const bool shop = m_codes.indexOf(code) < 3 && pick(2);
        const QString store = shop ? kShop : storeOf(p.warehouseCode);
        const double shown = scalarOf(s.Db(),
                                      u"SELECT %1 FROM 产品 WHERE 产品编码=?"_s.arg(
                                          shop ? u"门店数"_s : u"仓库数"_s),
                                      {code})
                                 .toDouble();
        if (shown < 1)
            return std::nullopt;
        const int qty = between(1, std::min(int(shown), 3));
        // Now and then a second line of the same product, so that a return of either line must
        // find its own movement row.
        const int second = shown > qty && pick(3) == 0 ? between(1, int(shown) - qty) : 0;
        const bool credit = pick(2);
        const QString customer = pick(2) ? u"客户甲"_s : u"客户乙"_s;
        CSalesDocument doc;
        doc.docType = u"销售单"_s;
        doc.date = today();
        doc.customer = customer;
        doc.credit = credit;
        doc.cash = !credit;
        doc.reduceStock = true;
        doc.autoStockOut = true;
        doc.warehouseCode = s.context.warehouseCode;
        doc.total = (qty + second) * 60;
        doc.lines = {saleLine(code, p.name, qty, p.unit, 60, 20, store, storeCode(store),
                              credit ? u"赊帐"_s : u"现金"_s, customer)};
        if (second > 0)
            doc.lines.append(saleLine(code, p.name, second, p.unit, 60, 20, store, storeCode(store),
                                      credit ? u"赊帐"_s : u"现金"_s, customer));
        const CPostingContext context = s.context;
        const QString text =
            u"%1 %2 sells %3 of %4 from %5"_s.arg(credit ? u"credit"_s : u"cash"_s, customer)
                .arg(second > 0 ? u"%1 + %2"_s.arg(qty).arg(second) : QString::number(qty))
                .arg(code)
                .arg(store);
        return CShown{text, reporting(text, [context, doc]() mutable {
                          CSalesSaver saver(context);
                          doc.docKey =
                              QString::number(saver.Reserve(doc.docType, context.warehouseCode));
                          return saver.Save(doc, yes()).report;
                      })};
    }

    std::optional<CShown> purchase(CStation& s)
    {
        const qint64 code = product();
        const CQueryProduct p = queryProduct(s, code);
        const bool shop = m_codes.indexOf(code) < 3 && pick(3) == 0;
        const QString store = shop ? kShop : storeOf(p.warehouseCode);
        const int qty = between(1, 6);
        const int price = between(10, 40);
        // Now and then a second line of the same product at another price.
        const int second = pick(3) == 0 ? between(1, 4) : 0;
        const int secondPrice = between(10, 40);
        const bool credit = pick(2);
        CPurchaseDocument doc;
        doc.docType = u"进货单"_s;
        doc.credit = credit;
        doc.total = qty * price + second * secondPrice;
        doc.date = today();
        doc.lines = {purchaseLine(u"进货单"_s, code, qty, p.unit, price, store, storeCode(store),
                                  credit ? u"赊帐"_s : u"现金"_s, u"供甲"_s)};
        if (second > 0)
            doc.lines.append(purchaseLine(u"进货单"_s, code, second, p.unit, secondPrice, store,
                                          storeCode(store), credit ? u"赊帐"_s : u"现金"_s,
                                          u"供甲"_s));
        const CPostingContext context = s.context;
        const QString text =
            u"%1 buys %2 of %3 at %4 into %5"_s.arg(credit ? u"credit"_s : u"cash"_s)
                .arg(second > 0 ? u"%1 + %2"_s.arg(qty).arg(second) : QString::number(qty))
                .arg(code)
                .arg(second > 0 ? u"%1, %2"_s.arg(price).arg(secondPrice) : QString::number(price))
                .arg(store);
        return CShown{text,
                      reporting(text,
                                [context, doc]() mutable {
                                    CPurchaseSaver saver(context);
                                    doc.docKey = QString::number(saver.Reserve(doc.docType, {}));
                                    return saver.Save(doc, yes()).report;
                                }),
                      true};
    }

    // 退货 of a line of the document query: whole, or (sales) part of it.
    std::optional<CShown> giveBack(CStation& s, CDocumentMode mode, bool partial)
    {
        const bool sales = mode == CDocumentMode::Sales;
        QVector<std::pair<qint64, double>> lines;
        {
            db::Recordset rs(
                s.Db(),
                u"SELECT 序号, 数量 FROM %1 WHERE 数量>0 AND 产品编码=? ORDER BY 序号"_s.arg(
                    sales ? u"销货明细"_s : u"进货明细"_s),
                {product()});
            for (; !rs.isEOF(); rs.moveNext())
                lines.append({rs.value(0).toLongLong(), rs.value(1).toDouble()});
        }
        if (lines.isEmpty())
            return std::nullopt;
        const auto [key, qty] = lines[pick(int(lines.size()))];
        if (partial && qty < 2)
            return std::nullopt;
        CReturnRequest request{mode, 0, key, partial, std::nullopt};
        if (partial)
            request.quantity = QString::number(between(1, int(qty) - 1));
        const CPostingContext context = s.context;
        const QString text = u"%1 returns %2 of line %3"_s.arg(sales ? u"sale"_s : u"receipt"_s)
                                 .arg(partial ? *request.quantity : u"all"_s)
                                 .arg(key);
        return CShown{
            text,
            reporting(text,
                      [context, request] { return ReturnLine(context, request, yes()).report; }),
            !sales};
    }
    std::optional<CShown> saleReturn(CStation& s)
    {
        return giveBack(s, CDocumentMode::Sales, false);
    }
    std::optional<CShown> salePartReturn(CStation& s)
    {
        return giveBack(s, CDocumentMode::Sales, true);
    }
    std::optional<CShown> receiptReturn(CStation& s)
    {
        return giveBack(s, CDocumentMode::Receipt, false);
    }

    // 结帐 / 结部分帐 of an open document.
    std::optional<CShown> settle(CStation& s, CDocumentMode mode, bool partial)
    {
        const bool sales = mode == CDocumentMode::Sales;
        const QString sql = sales ? u"SELECT 销货单编码, 应收金额-已收金额 FROM 销货单 WHERE "
                                    "应收金额>已收金额 ORDER BY 销货单编码"_s
                                  : u"SELECT 进货单编码, 应付金额-已付金额 FROM 进货单 WHERE "
                                    "应付金额>已付金额 ORDER BY 进货单编码"_s;
        QVector<std::pair<qint64, double>> open;
        {
            db::Recordset rs(s.Db(), sql);
            for (; !rs.isEOF(); rs.moveNext())
                open.append({rs.value(0).toLongLong(), rs.value(1).toDouble()});
        }
        if (open.isEmpty())
            return std::nullopt;
        const auto [key, balance] = open[pick(int(open.size()))];
        CSettleRequest request{mode, key, partial, {}};
        if (partial) {
            const int amount = int(balance / 2);
            if (amount < 1)
                return std::nullopt;
            request.amountText = QString::number(amount);
        }
        const CPostingContext context = s.context;
        const QString text =
            u"%1 %2 of document %3"_s
                .arg(partial ? u"part payment "_s + request.amountText : u"settlement"_s,
                     sales ? u"sale"_s : u"receipt"_s)
                .arg(key);
        return CShown{text, reporting(text, [context, request] {
                          return SettleDocument(context, request, yes()).report;
                      })};
    }
    std::optional<CShown> settleSale(CStation& s) { return settle(s, CDocumentMode::Sales, false); }
    std::optional<CShown> partPaySale(CStation& s) { return settle(s, CDocumentMode::Sales, true); }
    std::optional<CShown> settleReceipt(CStation& s)
    {
        return settle(s, CDocumentMode::Receipt, false);
    }
    std::optional<CShown> partPayReceipt(CStation& s)
    {
        return settle(s, CDocumentMode::Receipt, true);
    }

    CStockSlipLine slipLine(CStation& s, qint64 code, double qty, const QString& reason,
                            const QString& direction, const QString& store,
                            const QString& internal = u"否"_s)
    {
        const CQueryProduct p = queryProduct(s, code);
        return {{u"日期"_s, today()},
                {u"产品编码"_s, QString::number(code)},
                {u"产品类别"_s, p.category},
                {u"产品名称"_s, p.name},
                {u"数量"_s, QString::number(qty)},
                {u"单位"_s, p.unit},
                {u"理由"_s, reason},
                {u"出入库"_s, direction},
                {u"内部调整"_s, internal},
                {u"仓库名称"_s, store},
                {u"仓库代号"_s, storeCode(store)}};
    }
    static Press slipPress(const QString& text, CPostingContext context, int mode,
                           QVector<CStockSlipLine> lines)
    {
        return reporting(text, [context, mode, lines] {
            CStockSlipSaver saver(context);
            CStockSlip slip;
            slip.mode = mode;
            slip.slipKey = QString::number(saver.Reserve(mode));
            slip.date = context.now.date().toString(u"yyyy-MM-dd"_s);
            slip.handler = u"张三"_s;
            slip.lines = lines;
            return saver.Save(slip, yes()).report;
        });
    }

    std::optional<CShown> slip(CStation& s, int mode)
    {
        const qint64 code = product();
        const CQueryProduct p = queryProduct(s, code);
        const QString store = storeOf(p.warehouseCode);
        const bool in = mode == CStockSlip::In;
        const int qty = in ? between(1, 5) : std::min(int(p.warehouseQty), between(1, 3));
        if (qty < 1)
            return std::nullopt;
        const QString direction = in ? u"入库"_s : u"出库"_s;
        const QString text = u"%1 slip of %2 %3"_s.arg(direction).arg(qty).arg(code);
        return CShown{text, slipPress(text, s.context, mode,
                                      {slipLine(s, code, qty, direction, direction, store)})};
    }
    std::optional<CShown> slipIn(CStation& s) { return slip(s, CStockSlip::In); }
    std::optional<CShown> slipOut(CStation& s) { return slip(s, CStockSlip::Out); }

    // Between the shop and a warehouse, as the line form offers it while the edition flag is set.
    std::optional<CShown> transfer(CStation& s)
    {
        const qint64 code = product(true);
        const bool toShop = pick(2);
        const double shown = scalarOf(s.Db(),
                                      u"SELECT %1 FROM 产品 WHERE 产品编码=?"_s.arg(
                                          toShop ? u"仓库数"_s : u"门店数"_s),
                                      {code})
                                 .toDouble();
        if (shown < 1)
            return std::nullopt;
        const int qty = between(1, std::min(int(shown), 3));
        const QString reason = toShop ? u"仓库->门店"_s : u"门店->仓库"_s;
        CPostingContext context = s.context;
        context.simpleEdition = true;
        const QString text = u"%1 %2 of %3"_s.arg(reason).arg(qty).arg(code);
        return CShown{text,
                      slipPress(text, context, toShop ? CStockSlip::Out : CStockSlip::In,
                                {slipLine(s, code, qty, reason, toShop ? u"出库"_s : u"入库"_s,
                                          storeOf(queryProduct(s, code).warehouseCode), u"是"_s)})};
    }

    // 上年度盘点 in the January after.
    std::optional<CShown> yearEnd(CStation& s)
    {
        CPostingContext context = s.context;
        context.now = QDateTime(QDate(2013, 1, 5), QTime(9, 0));
        return CShown{u"year-end"_s, reporting(u"year-end"_s, [context] {
                          CarryStockForward(context);
                          return CReport();
                      })};
    }

    // 存盘 of the product catalogue: the clerk changes one product's 零售价 in the list.
    std::optional<CShown> catalogueSave(CStation& s)
    {
        auto saver = std::make_shared<CCatalogSaver>(s.Db());
        auto rows = std::make_shared<QVector<QStringList>>();
        {
            db::Recordset rs(s.Db(), u"SELECT * FROM 产品 ORDER BY 产品编码"_s);
            for (; !rs.isEOF(); rs.moveNext()) {
                QStringList row = saver->RowFromRecord(rs);
                saver->RememberLoaded(row);
                rows->append(row);
            }
        }
        const int at = pick(int(rows->size()));
        const int price = between(100, 300);
        const QString text = u"catalogue 存盘: 零售价 %1 of row %2"_s.arg(price).arg(at);
        return CShown{text, reporting(text, [saver, rows, at, price] {
                          (*rows)[at][saver->Position(u"零售价"_s)] = QString::number(price);
                          saver->SaveRows(*rows);
                          return CReport();
                      })};
    }

    // 修改 in the product form: the clerk changes 零售价 alone.
    std::optional<CShown> changeProduct(CStation& s)
    {
        auto saver = std::make_shared<CCatalogSaver>(s.Db());
        const qint64 code = product();
        const QStringList shown = saver->ReadRow(QString::number(code));
        auto cell = [&](const char16_t* name) {
            return shown.value(saver->Position(QString::fromUtf16(name))).trimmed();
        };
        CProductFields fields;
        fields.category = cell(u"产品类别");
        fields.name = cell(u"产品名称");
        fields.alias = cell(u"产品代号");
        fields.pinyin = cell(u"拼音码");
        fields.model = cell(u"规格型号");
        fields.unit = cell(u"单位");
        fields.midUnit = cell(u"中间单位");
        fields.maxUnit = cell(u"最大单位");
        fields.factor1 = cell(u"系数1");
        fields.factor2 = cell(u"系数2");
        fields.lastPrice = cell(u"最后进价");
        fields.retailPrice = QString::number(between(100, 300));
        fields.shopQty = cell(u"门店数");
        fields.warehouseQty = cell(u"仓库数");
        fields.maker = cell(u"生产厂家");
        fields.supplier = cell(u"供应商");
        fields.remark = cell(u"备注");
        fields.serialNo = cell(u"产品编号");
        fields.costPrice = cell(u"成本价");
        fields.color = cell(u"颜色");
        fields.warehouseCode = cell(u"仓库代号");
        const QString text = u"修改 of %1: 零售价 %2"_s.arg(code).arg(fields.retailPrice);
        return CShown{text, reporting(text, [saver, shown, fields] {
                          saver->ChangeProduct(shown, fields);
                          return CReport();
                      })};
    }

    // 设置权限: an operator made administrator or clerk.
    std::optional<CShown> setRights(CStation& s)
    {
        const QString names[] = {u"管理员"_s, u"李四"_s, u"王五"_s};
        const QString name = names[pick(3)];
        const int rights = pick(2) ? 99 : 1;
        db::Connection* connection = s.connection.get();
        const QString text = u"设置权限 %1 %2"_s.arg(name).arg(rights);
        return CShown{text, reporting(text, [connection, name, rights] {
                          CReport report;
                          const QString refusal = CUserAccounts(*connection).SaveUser(name, rights);
                          if (!refusal.isEmpty())
                              report.Refuse(refusal);
                          return report;
                      })};
    }

    // 盘点 of a product at the 仓库数 its query shows.
    std::optional<CShown> stocktake(CStation& s)
    {
        const CQueryProduct counted = queryProduct(s, product());
        const CPostingContext context = s.context;
        const QString text = u"盘点 %1 at %2"_s.arg(counted.code).arg(counted.warehouseQty);
        return CShown{text,
                      reporting(text, [context, counted] { return TakeStock(context, counted); })};
    }

    // 补平 after the clerk deleted a slip's movement in the stock query: either answer.
    std::optional<CShown> reconcile(CStation& s, bool addRow)
    {
        const qint64 code = product();
        QVector<qint64> slipRows;
        {
            db::Recordset rs(s.Db(),
                             u"SELECT 序号 FROM 出入库明细 WHERE 产品编码=? AND 出入库单编码>0 AND "
                             "仓库代号<>'000' AND 理由 NOT IN ('门店->仓库','仓库->门店') "
                             "ORDER BY 序号"_s,
                             {code});
            for (; !rs.isEOF(); rs.moveNext())
                slipRows.append(rs.value(0).toLongLong());
        }
        if (!slipRows.isEmpty())
            DeleteMovement(s.Db(), QString::number(slipRows[pick(int(slipRows.size()))]));
        const CQueryProduct shown = queryProduct(s, code);
        CMovementFigures figures;
        {
            db::Recordset rs(
                s.Db(),
                u"SELECT 数量, 出入库, 仓库名称, 仓库代号 FROM 出入库明细 WHERE 产品编码=?"_s,
                {code});
            for (; !rs.isEOF(); rs.moveNext()) {
                if (!IsShopMovement(rs.value(2).toString().trimmed(),
                                    rs.value(3).toString().trimmed()))
                    figures.AddWarehouseRow(rs.value(0).toDouble(),
                                            rs.value(1).toString().trimmed());
            }
        }
        const double net = figures.warehouseNet;
        if (shown.warehouseQty == net)
            return std::nullopt;
        const CPostingContext context = s.context;
        const QString text = u"补平 %1 (%2 deleted), %3 against rows %4"_s
                                 .arg(QString::number(code), addRow ? u"a row"_s : u"仓库数"_s)
                                 .arg(shown.warehouseQty)
                                 .arg(net);
        if (addRow)
            return CShown{text, reporting(text, [context, shown, net] {
                              return AppendReconcilingMovement(context, shown,
                                                               shown.warehouseQty - net)
                                  .report;
                          })};
        return CShown{text, reporting(text, [context, shown, net] {
                          return ReconcileWarehouseQty(context.Db(), shown.code, shown.warehouseQty,
                                                       net)
                              .report;
                      })};
    }
    std::optional<CShown> reconcileQty(CStation& s) { return reconcile(s, false); }
    std::optional<CShown> reconcileRow(CStation& s) { return reconcile(s, true); }

    // 更正 of the cash ledger: the administrator changes one box.
    std::optional<CShown> correctLedger(CStation& s)
    {
        const CLedgerScreen shown = ReadLedgerScreen(s.Db());
        CLedgerAmounts typed = shown.balances;
        const auto account = pick(2) ? CLedgerAccount::Cash : CLedgerAccount::Current;
        const int change = between(-50, 100);
        typed[account] += change;
        const CPostingContext context = s.context;
        const QString text = u"更正 %1 by %2"_s.arg(LedgerAccountColumn(account)).arg(change);
        return CShown{text, [context, shown, typed, text] {
                          CPressed pressed{text, {}, {}};
                          pressed.report =
                              CCashLedgerPostings(context).Correct(shown, typed, false, nullptr);
                          if (!pressed.report.Refused()) {
                              for (int a = 0; a < kLedgerAccountCount; ++a)
                                  pressed.corrected.values[size_t(a)] =
                                      typed.values[size_t(a)] - shown.balances.values[size_t(a)];
                          }
                          return pressed;
                      }};
    }

    static const std::vector<COperation>& operations()
    {
        using T = WorkstationsPropertyTest;
        static const std::vector<COperation> table = {
            {"sale", &T::sale},
            {"purchase", &T::purchase},
            {"sale return", &T::saleReturn},
            {"sale partial return", &T::salePartReturn},
            {"receipt return", &T::receiptReturn},
            {"sale settlement", &T::settleSale},
            {"sale part payment", &T::partPaySale},
            {"receipt settlement", &T::settleReceipt},
            {"receipt part payment", &T::partPayReceipt},
            {"slip in", &T::slipIn},
            {"slip out", &T::slipOut},
            {"transfer", &T::transfer},
            {"stocktake", &T::stocktake},
            {"reconcile 仓库数", &T::reconcileQty},
            {"reconcile with a row", &T::reconcileRow},
            {"year-end", &T::yearEnd},
            {"ledger correction", &T::correctLedger},
            {"product form change", &T::changeProduct},
            {"catalogue save", &T::catalogueSave},
            {"rights", &T::setRights},
        };
        return table;
    }

    // ---- the figures

    CLedgerAmounts ledgerBalances() { return ledgerBalances(conn()); }
    static CLedgerAmounts ledgerBalances(db::Connection& connection)
    {
        db::Recordset rs(connection, u"SELECT 现金, 信用卡, 活期, 定期, 债权, 债务 FROM 收支明细表 "
                                     "WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s);
        CLedgerAmounts amounts;
        for (int a = 0; a < kLedgerAccountCount; ++a)
            amounts.values[size_t(a)] = rs.isEOF() ? 0 : rs.value(a).toDouble();
        return amounts;
    }

    struct CPrices
    {
        double last = 0;
        double cost = 0;
    };
    QHash<qint64, CPrices> prices()
    {
        QHash<qint64, CPrices> all;
        db::Recordset rs(conn(), u"SELECT 产品编码, 最后进价, 成本价 FROM 产品"_s);
        for (; !rs.isEOF(); rs.moveNext())
            all.insert(rs.value(0).toLongLong(), {rs.value(1).toDouble(), rs.value(2).toDouble()});
        return all;
    }

    static bool same(double a, double b) { return std::abs(a - b) < 0.005; }

    // What does not agree, one text a fault.
    QStringList faults(const QHash<qint64, CPrices>& expectedPrices)
    {
        QStringList found;
        // Stock.
        QHash<qint64, std::pair<double, double>> rows; // warehouse rows, rows but transfers
        {
            db::Recordset rs(conn(), u"SELECT 产品编码, 出入库, 数量, 理由, 仓库名称, 仓库代号 "
                                     "FROM 出入库明细"_s);
            for (; !rs.isEOF(); rs.moveNext()) {
                const double q = rs.value(1).toString().trimmed() == u"入库"_s
                                     ? rs.value(2).toDouble()
                                     : -rs.value(2).toDouble();
                auto& sums = rows[rs.value(0).toLongLong()];
                if (!IsShopMovement(rs.value(4).toString().trimmed(),
                                    rs.value(5).toString().trimmed()))
                    sums.first += q;
                if (!IsShopTransfer(rs.value(3).toString().trimmed()))
                    sums.second += q;
            }
        }
        {
            db::Recordset rs(conn(), u"SELECT 产品编码, 库存数, 门店数, 仓库数 FROM 产品"_s);
            for (; !rs.isEOF(); rs.moveNext()) {
                const qint64 code = rs.value(0).toLongLong();
                const double stock = rs.value(1).toDouble(), shop = rs.value(2).toDouble(),
                             warehouse = rs.value(3).toDouble();
                const auto sums = rows.value(code);
                if (!same(stock, shop + warehouse) || !same(sums.first, warehouse) ||
                    !same(sums.second, stock))
                    found << u"product %1: 库存数 %2, 门店数 %3, 仓库数 %4, warehouse rows %5, "
                             "rows %6"_s.arg(code)
                                 .arg(stock)
                                 .arg(shop)
                                 .arg(warehouse)
                                 .arg(sums.first)
                                 .arg(sums.second);
            }
        }
        // The ledger.
        const CLedgerAmounts balances = ledgerBalances();
        const double cashRows =
            number(u"SELECT COALESCE(SUM(COALESCE(收,0)-COALESCE(支,0)),0) FROM 收支明细表 WHERE "
                   "序号>(SELECT MIN(序号) FROM 收支明细表) AND 支付方式='现金'"_s);
        const double cash =
            m_opening[CLedgerAccount::Cash] + m_corrected[CLedgerAccount::Cash] + cashRows;
        if (!same(balances[CLedgerAccount::Cash], cash))
            found << u"现金 %1 where the opening, the cash rows and the corrections give %2"_s
                         .arg(balances[CLedgerAccount::Cash])
                         .arg(cash);
        for (const auto account :
             {CLedgerAccount::CreditCard, CLedgerAccount::Current, CLedgerAccount::Fixed}) {
            if (!same(balances[account], m_opening[account] + m_corrected[account]))
                found << u"%1 %2 where the corrections give %3"_s.arg(LedgerAccountColumn(account))
                             .arg(balances[account])
                             .arg(m_opening[account] + m_corrected[account]);
        }
        const double receivable =
            number(u"SELECT COALESCE(SUM(应收金额-已收金额),0) FROM 销货单"_s);
        const double payable = number(u"SELECT COALESCE(SUM(应付金额-已付金额),0) FROM 进货单"_s);
        if (!same(balances[CLedgerAccount::Receivables], receivable))
            found << u"债权 %1 where the sales have %2 open"_s
                         .arg(balances[CLedgerAccount::Receivables])
                         .arg(receivable);
        if (!same(balances[CLedgerAccount::Payables], -payable))
            found << u"债务 %1 where the goods receipts have %2 open"_s
                         .arg(balances[CLedgerAccount::Payables])
                         .arg(payable);
        // The partners.
        const struct
        {
            QString table, names, documents, nameColumn, open;
        } partners[] = {
            {u"客户"_s, u"客户名"_s, u"销货单"_s, u"客户名"_s, u"应收金额-已收金额"_s},
            {u"供应商"_s, u"供应商"_s, u"进货单"_s, u"供应商"_s, u"应付金额-已付金额"_s}};
        for (const auto& p : partners) {
            QStringList names;
            {
                db::Recordset rs(conn(), u"SELECT %1 FROM %2"_s.arg(p.names, p.table));
                for (; !rs.isEOF(); rs.moveNext())
                    names << rs.value(0).toString().trimmed();
            }
            for (const QString& name : names) {
                const double listed =
                    PartnerCreditBalance(conn(), p.table, name, u"2000-1-1"_s, u"2099-12-31"_s)
                        .toDouble();
                // A credit sale returned after a part payment owes the customer what he paid:
                // it counts below 0 for him, as it does in the ledger's 债权.
                const double open =
                    scalarOf(conn(),
                             u"SELECT COALESCE(SUM(%1),0) FROM %2 WHERE %3=? AND (备注 IS NULL "
                             "OR 备注<>'无效')"_s.arg(p.open, p.documents, p.nameColumn),
                             {name})
                        .toDouble();
                if (!same(listed, open))
                    found << u"%1 %2: balance %3 where its documents have %4 open"_s
                                 .arg(p.table, name)
                                 .arg(listed)
                                 .arg(open);
            }
        }
        // The prices.
        const QHash<qint64, CPrices> now = prices();
        for (auto it = expectedPrices.cbegin(); it != expectedPrices.cend(); ++it) {
            const CPrices stored = now.value(it.key());
            if (!same(stored.last, it->last) || !same(stored.cost, it->cost))
                found << u"product %1: 最后进价 %2, 成本价 %3 where the last purchase left %4, %5"_s
                             .arg(it.key())
                             .arg(stored.last)
                             .arg(stored.cost)
                             .arg(it->last)
                             .arg(it->cost);
        }
        // Documents whole or absent: no line without its header.
        for (const auto& [lines, headers, key] :
             {std::tuple{u"销货明细"_s, u"销货单"_s, u"销货单编码"_s},
              std::tuple{u"进货明细"_s, u"进货单"_s, u"进货单编码"_s}}) {
            const int orphans =
                number(u"SELECT COUNT(*) FROM %1 l WHERE NOT EXISTS (SELECT 1 FROM %2 h WHERE "
                       "h.%3=l.%3)"_s.arg(lines, headers, key));
            if (orphans > 0)
                found << u"%1 lines of %2 without their header"_s.arg(orphans).arg(lines);
        }
        // The operators.
        if (number(u"SELECT COUNT(*) FROM 用户密码 WHERE 权限=99 AND 用户名<>''"_s) < 1)
            found << u"no administrator left"_s;
        return found;
    }

    // ---- the run

    // New books for the next seed: the test's database dropped and made anew.
    void freshBooks()
    {
        m_a = {};
        m_b = {};
        m_codes.clear();
        m_corrected = {};
        TearDown();
        for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s})
            QFile::remove(path() + suffix);
        SetUp();
    }

    // Shows an operation's screen on a station.
    std::optional<CShown> show(const COperation& op, CStation& s)
    {
        std::optional<CShown> shown = (this->*op.show)(s);
        if (shown)
            shown->text = QString::fromUtf8(op.name) + u": "_s + shown->text;
        return shown;
    }
    // Notes a press; when it said the screen is stale, the clerk asks for the screen again and
    // presses once more (three times at most), each press noted.
    void settlePress(const COperation& op, CStation& s, const QString& who, CPressed pressed,
                     QStringList& trace)
    {
        for (int again = 0;; ++again) {
            QString line = who + u' ' + pressed.text;
            if (!pressed.report.Texts().isEmpty())
                line += u" -> "_s + pressed.report.Texts().join(u'|');
            trace << line;
            // Saves that share rows wait for each other; the server never fails one of them for
            // the other's work (a deadlock, a change made meanwhile) so that the clerk hears of it.
            for (const QString& told : pressed.report.Texts()) {
                if (told.contains(db::LockWaitText()) || told.contains(db::ChangedMeanwhileText()) ||
                    told.contains(db::WriteOutsideSaveText()))
                    m_clerkTold << who + u": "_s + told;
            }
            for (size_t a = 0; a < m_corrected.values.size(); ++a)
                m_corrected.values[a] += pressed.corrected.values[a];
            if (again == 3 || !IsChangedElsewhere(pressed.report))
                return;
            const std::optional<CShown> anew = show(op, s);
            if (!anew)
                return;
            pressed = anew->press();
        }
    }

    // Steps of operations drawn at random; with pairs, the steps are those pairs of operations
    // (by their place in operations()), each pressed on both workstations at once.
    void run(unsigned seed, int steps, const QVector<std::pair<int, int>>& pairs = {})
    {
        m_random.seed(seed);
        const std::vector<COperation>& ops = operations();
        QStringList history;
        if (!pairs.isEmpty())
            steps = int(pairs.size());
        for (int step = 1; step <= steps; ++step) {
            onDay(1 + step % 28);
            m_a.context.now = m_b.context.now = m_context.now;
            m_focus = m_codes[pick(int(m_codes.size()))];
            const bool drawn = pairs.isEmpty();
            const COperation& opA =
                ops[size_t(drawn ? pick(int(ops.size())) : pairs[step - 1].first)];
            const COperation& opB =
                ops[size_t(drawn ? pick(int(ops.size())) : pairs[step - 1].second)];
            const bool together = !drawn || pick(3) == 0;
            QStringList trace;
            QHash<qint64, CPrices> expected = prices();
            bool pricesKnown = true;
            std::optional<CShown> a = show(opA, m_a);
            if (!together) {
                // B saves while A looks at his screen; the prices are what B's save left them.
                if (std::optional<CShown> b = show(opB, m_b))
                    settlePress(opB, m_b, u"B"_s, b->press(), trace);
                expected = prices();
                if (a)
                    settlePress(opA, m_a, u"A"_s, a->press(), trace);
                pricesKnown = !a || !a->setsPrices;
            } else {
                std::optional<CShown> b = show(opB, m_b);
                CPressed pressedA, pressedB;
                std::thread threadA([&] {
                    if (a)
                        pressedA = a->press();
                });
                if (b)
                    pressedB = b->press();
                threadA.join();
                if (a)
                    settlePress(opA, m_a, u"A"_s, pressedA, trace);
                if (b)
                    settlePress(opB, m_b, u"B"_s, pressedB, trace);
                pricesKnown = (!a || !a->setsPrices) && (!b || !b->setsPrices);
            }
            const QString header = u"step %1%2:"_s.arg(step).arg(
                together ? u" (both at once)"_s : u" (A shows, B saves, A presses)"_s);
            history << header << u"  "_s + trace.join(u"\n  "_s);
            QStringList found = faults(pricesKnown ? expected : QHash<qint64, CPrices>());
            for (const QString& told : std::as_const(m_clerkTold))
                found << u"the clerk was told "_s + told;
            m_clerkTold.clear();
            if (!found.isEmpty()) {
                ADD_FAILURE() << "seed " << seed << ", the steps so far:\n"
                              << history.join(u'\n').toStdString()
                              << "\n  found: " << found.join(u"\n  "_s).toStdString();
                return;
            }
            if (HasFatalFailure())
                return;
        }
        // MERVANTA_PROPERTY_TRACE=1 shows what a run did, also when it found nothing.
        if (qEnvironmentVariableIsSet("MERVANTA_PROPERTY_TRACE"))
            std::cout << "seed " << seed << ":\n" << history.join(u'\n').toStdString() << '\n';
    }

    // The seeds every run takes, and one more of the day, so that the runs go on trying new ones.
    // A seed that finds a fault is kept here. MERVANTA_PROPERTY_SEEDS ("5,17,...") runs those
    // instead, to replay one or to search.
    static std::vector<unsigned> seeds()
    {
        std::vector<unsigned> list;
        for (const QString& seed :
             qEnvironmentVariable("MERVANTA_PROPERTY_SEEDS").split(u',', Qt::SkipEmptyParts))
            list.push_back(seed.trimmed().toUInt());
        if (!list.empty())
            return list;
        list = {7, 1234, 99991};
        list.push_back(unsigned(QDate::currentDate().toJulianDay()));
        return list;
    }

    CStation m_a, m_b;
    QVector<qint64> m_codes;
    QStringList m_clerkTold; // another workstation's work that reached a clerk in this step
    qint64 m_focus = 0; // the product the step's screens mostly show
    CLedgerAmounts m_opening, m_corrected;
    std::mt19937 m_random;
};

TEST_P(WorkstationsPropertyTest, BooksAgreeAfterEveryStep)
{
    if (!ready())
        return;
    for (unsigned seed : seeds()) {
        // Each seed on books of its own, so that a failing one is replayed alone.
        SCOPED_TRACE(seed);
        freshBooks();
        if (!ready())
            return;
        run(seed, 100);
        if (HasFailure())
            return;
    }
}

// Every pair of writing operations pressed on the two workstations at once, on the server
// (the file database lets one save at a time write): one step a pair, the books checked after
// each. The day's seed (or the last of MERVANTA_PROPERTY_SEEDS, to replay one) chooses what each
// screen shows, so that the pairs meet on other screens each day.
TEST_P(WorkstationsPropertyTest, EveryPairOfWritesAtOnceKeepsTheBooks)
{
    if (!ready())
        return;
    if (!m_schema)
        GTEST_SKIP() << "the file database lets one save at a time write";
    QVector<std::pair<int, int>> pairs;
    const int count = int(operations().size());
    for (int a = 0; a < count; ++a)
        for (int b = a; b < count; ++b)
            pairs.append({a, b});
    const unsigned seed = seeds().back();
    SCOPED_TRACE(seed);
    freshBooks();
    if (!ready())
        return;
    run(seed, 0, pairs);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkstationsPropertyTest, allEngines(), EngineParamName());

} // namespace

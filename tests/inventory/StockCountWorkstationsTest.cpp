#include "PostingFixture.h"
#include "StationShop.h"
#include "TestRows.h"

#include "inventory/rules/StockMovements.h"
#include "platform/db/Recordset.h"
#include "posting/StaleScreen.h"
#include "posting/StockPosting.h"

#include <functional>
#include <thread>

// 盘点 and 补平 made from a screen another workstation has saved behind: A lists 柜 (仓库数 5 over
// warehouse rows of 3), B saves through the program's own savers, A presses his button. Either
// the books agree afterwards (仓库数 = what the warehouses' rows add up to, 库存数 = 门店数 +
// 仓库数, B's rows kept), or A is refused with the stale screen's message and nothing of his is
// written.

namespace {

const AskFn kYes = [](const QString&) { return true; };

enum class Count { TakeStock, SetWarehouseQty, AddMovement };

class StockCountWorkstationsTest : public PostingFixture
{
protected:
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (!ready())
            return;
        conn().execute(u"INSERT INTO 客户 (客户名) VALUES ('客户甲')"_s);
        seed();
    }

    // 柜 anew, with its rows.
    void seed()
    {
        conn().execute(u"DELETE FROM 出入库明细"_s);
        conn().execute(u"DELETE FROM 产品"_s);
        m_cabinet = addProduct(conn(), u"柜"_s,
                               {{u"单位"_s, u"件"_s},
                                {u"仓库数"_s, 5.0},
                                {u"门店数"_s, 1.0},
                                {u"库存数"_s, 6.0},
                                {u"成本价"_s, 10.0},
                                {u"最后进价"_s, 10.0}});
        const TestColumns warehouse{{u"仓库名称"_s, u"仓库一"_s}, {u"仓库代号"_s, u"001"_s}};
        addMovement(conn(), m_cabinet, u"2012-4-1"_s, 4, u"入库"_s, warehouse);
        addMovement(conn(), m_cabinet, u"2012-4-2"_s, 1, u"出库"_s, warehouse);
        // The shop's own row counts in 门店数, never in 仓库数.
        addMovement(conn(), m_cabinet, u"2012-4-2"_s, 1, u"入库"_s,
                    {{u"仓库名称"_s, u"门店"_s}, {u"仓库代号"_s, u"000"_s}});
    }

    // What A's screen shows: 仓库数 and what the listed warehouse rows add up to.
    struct CScreen
    {
        double warehouseQty = 0;
        double net = 0;
    };
    CScreen screen()
    {
        CScreen shown;
        shown.warehouseQty = ReadProductFigures(conn(), m_cabinet)->warehouseQty;
        CMovementFigures figures;
        const db::BoundStatement list = ProductMovementsQuery(m_cabinet);
        db::Recordset rs(conn(), list.sql, list.values);
        for (; !rs.isEOF(); rs.moveNext()) {
            if (!IsShopMovement(rs.value(u"仓库名称"_s).toString(),
                                rs.value(u"仓库代号"_s).toString()))
                figures.AddWarehouseRow(rs.value(u"数量"_s).toDouble(),
                                        rs.value(u"出入库"_s).toString().trimmed());
        }
        shown.net = figures.warehouseNet;
        return shown;
    }

    // A's button, from what his screen showed.
    CReport press(Count count, const CScreen& shown, CPostingContext context)
    {
        CQueryProduct product{m_cabinet, u"仓库一家具"_s, u"柜"_s,
                              u"件"_s,   u"001"_s,        shown.warehouseQty};
        switch (count) {
        case Count::TakeStock:
            return TakeStock(context, product);
        case Count::SetWarehouseQty:
            return ReconcileWarehouseQty(context.Db(), m_cabinet, shown.warehouseQty, shown.net)
                .report;
        case Count::AddMovement:
            return AppendReconcilingMovement(context, product, shown.warehouseQty - shown.net)
                .report;
        }
        return {};
    }

    // ---- B's saves, on his own connection

    void sell(const CPostingContext& b, int quantity)
    {
        CSalesSaver saver(b);
        CSalesDocument doc = StationSale(b, false, 1);
        doc.docKey = QString::number(saver.Reserve(doc.docType, b.warehouseCode));
        doc.lines.append(StationSaleLine(b, m_cabinet, quantity, 280, false));
        doc.total = quantity * 280;
        const CSalesSaveResult result = saver.Save(doc, kYes);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
    }
    void buy(const CPostingContext& b, int quantity)
    {
        CPurchaseSaver saver(b);
        CPurchaseDocument doc = StationReceipt(1);
        doc.docKey = QString::number(saver.Reserve(doc.docType, QString()));
        doc.lines.append(StationReceiptLine(b, m_cabinet, quantity, 60));
        doc.total = quantity * 60;
        const CPurchaseSaveResult result = saver.Save(doc, kYes);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
    }
    void slipOut(const CPostingContext& b, int quantity)
    {
        CStockSlipSaver saver(b);
        CStockSlip slip = StationSlip(CStockSlip::Out, 1);
        slip.slipKey = QString::number(saver.Reserve(CStockSlip::Out));
        slip.lines.append(StationSlipLine(CStockSlip::Out, m_cabinet, quantity));
        const CStockSlipSaveResult result = saver.Save(slip, kYes);
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
    }

    // The product's figures and every movement row of it, as texts: what "nothing written" keeps.
    QStringList books()
    {
        QStringList out;
        db::Recordset product(conn(), u"SELECT 库存数, 门店数, 仓库数 FROM 产品 WHERE 产品编码=?"_s,
                              {m_cabinet});
        out << product.value(0).toString() + u'|' + product.value(1).toString() + u'|' +
                   product.value(2).toString();
        db::Recordset rows(conn(),
                           u"SELECT 序号, 出入库, 数量, 理由, 仓库代号 FROM 出入库明细 "
                           "WHERE 产品编码=? ORDER BY 序号"_s,
                           {m_cabinet});
        for (; !rows.isEOF(); rows.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rows.fieldCount(); ++i)
                cells << rows.value(i).toString().trimmed();
            out << cells.join(u'|');
        }
        return out;
    }

    // 库存数 = 门店数 + 仓库数, and 仓库数 is what the warehouses' rows add up to.
    void expectBooksAgree()
    {
        const CProductFigures figures = *ReadProductFigures(conn(), m_cabinet);
        EXPECT_DOUBLE_EQ(figures.stockQty, figures.shopQty + figures.warehouseQty);
        const CScreen now = screen();
        EXPECT_DOUBLE_EQ(now.net, figures.warehouseQty);
    }

    qint64 m_cabinet = 0;
};

TEST_P(StockCountWorkstationsTest, ACountOnAStaleScreenKeepsTheOtherWorkstationsSave)
{
    if (!ready())
        return;
    const QString stale = u"产品“柜”的仓库数已在其他工作站修改，请重新查询。"_s;
    const QString rowsStale = u"产品“柜”的出入库记录已在其他工作站修改，请重新查询。"_s;
    using Save = std::function<void(const CPostingContext&)>;
    const Save nothing = [](const CPostingContext&) {};
    const Save sale = [this](const CPostingContext& b) { sell(b, 2); };
    const Save purchase = [this](const CPostingContext& b) { buy(b, 5); };
    const Save slip = [this](const CPostingContext& b) { slipOut(b, 1); };
    // B reconciles from the same screen first (A's screen is older than it).
    const Save reconcile = [this](const CPostingContext& b) {
        ASSERT_FALSE(press(Count::SetWarehouseQty, screen(), b).Refused());
    };
    const Save addRow = [this](const CPostingContext& b) {
        ASSERT_FALSE(press(Count::AddMovement, screen(), b).Refused());
    };
    // B deletes a movement in his query: the rows change, 仓库数 does not.
    const Save deleteRow = [this](const CPostingContext& b) {
        const QVariant key =
            scalarOf(b.Db(), u"SELECT MIN(序号) FROM 出入库明细 WHERE 产品编码=%1 AND "
                             "出入库='出库'"_s.arg(m_cabinet));
        ASSERT_TRUE(DeleteMovement(b.Db(), key.toString()));
    };
    const struct
    {
        const char* name;
        Count count;
        Save save;
        QString refusal; // empty: A's write goes ahead
        double warehouseQty;
    } cases[] = {
        // Nobody else wrote: the results the buttons always had.
        {"盘点 alone", Count::TakeStock, nothing, {}, 5},
        {"补平 to the rows alone", Count::SetWarehouseQty, nothing, {}, 3},
        {"补平 by a row alone", Count::AddMovement, nothing, {}, 5},
        // A count replaces rows A never saw: refused, the sale's row stays.
        {"盘点 after a sale", Count::TakeStock, sale, stale, 3},
        {"盘点 after a purchase", Count::TakeStock, purchase, stale, 10},
        {"盘点 after a 补平", Count::TakeStock, reconcile, stale, 3},
        // A save moves 仓库数 and its row alike: the difference stands and 补平 goes ahead.
        {"补平 to the rows after a sale", Count::SetWarehouseQty, sale, {}, 1},
        {"补平 to the rows after a purchase", Count::SetWarehouseQty, purchase, {}, 8},
        {"补平 by a row after a slip", Count::AddMovement, slip, {}, 4},
        {"补平 by a row after a sale", Count::AddMovement, sale, {}, 3},
        // Done already elsewhere: nothing to do.
        {"补平 twice to the rows", Count::SetWarehouseQty, reconcile, u"不需要补平"_s, 3},
        {"补平 twice by a row", Count::AddMovement, addRow, u"不需要补平"_s, 5},
        {"补平 to the rows after a 补平 by a row", Count::SetWarehouseQty, addRow, u"不需要补平"_s,
         5},
        // The difference moved otherwise: what A agreed to is no longer what it would write.
        {"补平 after a row was deleted", Count::AddMovement, deleteRow, rowsStale, 5},
    };
    auto second = other();
    const CPostingContext b = contextFor(*second);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        const CScreen shown = screen();
        c.save(b);
        const QStringList before = books();
        const CReport report = press(c.count, shown, m_context);
        EXPECT_EQ(report.RefusalText(), c.refusal);
        if (c.refusal.isEmpty())
            expectBooksAgree();
        else
            EXPECT_EQ(books(), before);
        EXPECT_DOUBLE_EQ(ReadProductFigures(conn(), m_cabinet)->warehouseQty, c.warehouseQty);
    }
}

// Two clerks press 补平 on the same screen at once: one applies it, the other finds nothing left
// to do, and the rows add up to 仓库数 once (not the difference twice).
TEST_P(StockCountWorkstationsTest, TwoReconcilesAtOnceApplyOnce)
{
    if (!ready())
        return;
    auto first = other();
    auto second = other();
    for (Count count : {Count::SetWarehouseQty, Count::AddMovement}) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            seed();
            const CScreen shown = screen();
            CReport a;
            CReport b;
            std::thread one([&] { a = press(count, shown, contextFor(*first)); });
            std::thread two([&] { b = press(count, shown, contextFor(*second)); });
            one.join();
            two.join();
            QStringList refusals{a.RefusalText(), b.RefusalText()};
            refusals.sort();
            EXPECT_EQ(refusals, (QStringList{QString(), u"不需要补平"_s}));
            expectBooksAgree();
            EXPECT_DOUBLE_EQ(ReadProductFigures(conn(), m_cabinet)->warehouseQty,
                             count == Count::SetWarehouseQty ? 3 : 5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StockCountWorkstationsTest, allEngines(), EngineParamName());

} // namespace

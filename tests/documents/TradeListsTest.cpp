#include "DocumentFixture.h"

#include "core/Rights.h"
#include "documents/rules/TradeLists.h"
#include "platform/text/GbkText.h"
#include "posting/CreditOpenBalances.h"
#include "posting/FieldText.h"

namespace {

TEST(TradeLists, RightsNeedTheModesFunctionAndAWarehouse)
{
    const int w0 = RIGHT_WAREHOUSE;
    struct Case
    {
        int rights;
        CTradeMode mode;
        bool allowed;
    } cases[] = {
        {RIGHTS_ADMIN, CTradeMode::Payables, true},
        {RIGHT_FINANCE, CTradeMode::Receivables, false},
        {RIGHT_FINANCE | w0, CTradeMode::Payables, true},
        {RIGHT_PURCHASE_QUERY | w0, CTradeMode::Payables, false},
        {RIGHT_PURCHASE_QUERY | w0, CTradeMode::Purchases, true},
        {RIGHT_PURCHASE_QUERY | RIGHT_PROCUREMENT | w0, CTradeMode::Payables, true},
        {RIGHT_PROCUREMENT | (w0 << 3), CTradeMode::Outsourced, true},
        {RIGHT_SALES_QUERY, CTradeMode::Sales, false},
        {RIGHT_SALES_QUERY | w0, CTradeMode::Receivables, true},
        {RIGHT_SALES_QUERY | w0, CTradeMode::Purchases, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TradeQueryAllowed(c.rights, c.mode), c.allowed)
            << c.rights << " " << TradeModeInfo(c.mode).title.toStdString();
}

TEST(TradeLists, SearchEndingsAndSeparators)
{
    const QStringList row = {u"书桌"_s, u"木工坊"_s, u"现金"_s};
    struct Case
    {
        QString text;
        bool kept;
    } cases[] = {
        {u"书桌"_s, true},      {u"书桌,木工"_s, true},   {u"书桌，椅子"_s, false},
        {u"椅子;木工"_s, true}, {u"椅子；沙发"_s, false}, {u"书桌,"_s, false},
        {u"书桌;"_s, true},     {u"椅子;"_s, false},      {u",书桌"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TradeRowMatches(row, SplitSearchText(c.text)), c.kept) << c.text.toStdString();
}

TEST(TradeLists, DateClauseTakesWholeDatesOnly)
{
    EXPECT_TRUE(TradeDateClause(u"2012-3-01"_s, u"2012-3-15"_s).has_value());
    EXPECT_TRUE(TradeDateClause(u"2012-3-01"_s, u"2012-3-15"_s)->sql.endsWith(u"ORDER By 日期"_s));
    for (const QString& bad : {u""_s, u"2012-13-01"_s, u"2012-1-01#) OR (1=1"_s, u"3月"_s})
        EXPECT_FALSE(TradeDateClause(bad, u"2012-3-15"_s).has_value()) << bad.toStdString();
}

class TradeListsTest : public DocumentFixture
{
protected:
    QVector<db::FieldInfo> fieldsOf(const QString& table)
    {
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
        return FieldsOf(rs);
    }
    CTradeList list(CTradeMode mode, const db::BoundStatement& sql,
                    const std::optional<CSearchTerms>& search = std::nullopt)
    {
        db::Recordset rs(conn(), sql.sql, sql.values);
        return ReadTradeList(rs, mode, TradeLayout(mode, FieldsOf(rs), false), search);
    }
    QStringList column(const CTradeList& l, int gridColumn)
    {
        QStringList texts;
        for (const QStringList& row : l.rows)
            texts.append(row.value(gridColumn));
        return texts;
    }
    qint64 addPurchaseLine(qint64 receipt, double quantity, double price, const QString& settled,
                           const QMap<QString, QVariant>& more = {})
    {
        QMap<QString, QVariant> columns{
            {u"进货单编码"_s, receipt},    {u"产品编码"_s, 7},       {u"产品"_s, u"书桌"_s},
            {u"日期"_s, u"2024-3-5"_s},    {u"数量"_s, quantity},    {u"单价"_s, price},
            {u"金额"_s, quantity * price}, {u"结帐情况"_s, settled}, {u"仓库代号"_s, u"001"_s}};
        columns.insert(more);
        return addRow(conn(), u"进货明细"_s, u"序号"_s, columns);
    }
};

TEST_P(TradeListsTest, AccountModeListsCreditLinesOfThePermittedWarehouses)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    addSaleLine(sale, 1, 10, u"赊帐"_s, {{u"仓库代号"_s, u"001"_s}});
    addSaleLine(sale, 1, 20, u"赊帐"_s, {{u"仓库代号"_s, u"002"_s}});
    addSaleLine(sale, 1, 30, u"赊帐"_s, {{u"仓库代号"_s, u"003"_s}});
    addSaleLine(sale, 1, 40, u"现金"_s, {{u"仓库代号"_s, u"001"_s}});
    m_context.warehouseCodes = {u"001"_s, u"002"_s, u"003"_s};
    m_context.warehouseNames = {u"仓库一"_s, u"仓库二"_s, u"仓库三"_s};

    struct Case
    {
        int rights;
        bool simple;
        QStringList amounts;
    } cases[] = {
        {RIGHTS_ADMIN, false, {u"10"_s, u"20"_s, u"30"_s}},
        {RIGHT_SALES_QUERY | RIGHT_WAREHOUSE | (RIGHT_WAREHOUSE << 2), false, {u"10"_s, u"30"_s}},
        {RIGHT_SALES_QUERY | RIGHT_WAREHOUSE, true, {u"10"_s, u"20"_s, u"30"_s}},
        // Rights only for warehouses that are not loaded: nothing, not a broken statement.
        {RIGHT_SALES_QUERY | (RIGHT_WAREHOUSE << 6), false, {}},
    };
    for (const Case& c : cases) {
        m_context.rights = c.rights;
        m_context.simpleEdition = c.simple;
        const db::BoundStatement sql = TradeBaseStatement(m_context, CTradeMode::Receivables);
        const CTradeList l = list(CTradeMode::Receivables, sql);
        EXPECT_EQ(column(l, 20), c.amounts) << sql.sql.toStdString(); // 金额 in the account mode
    }
    m_context.rights = RIGHTS_ADMIN;
    EXPECT_EQ(TradeBaseStatement(m_context, CTradeMode::Receivables).sql,
              u"SELECT * FROM 销货明细 WHERE 结帐情况='赊帐' "_s);
}

// The account list's 金额 is what a line still owes once part payments and returns settled some
// of its document: the document's earlier lines first, never below 0.
TEST_P(TradeListsTest, AccountListShowsWhatEachLineStillOwes)
{
    if (!ready())
        return;
    // 10 @100 and 5 @80 (1400), 300 paid in part, 2 of the first line taken back (1240 due).
    const qint64 sale = addSale(u"2024-3-2"_s, 1240, 300);
    addSaleLine(sale, 8, 100, u"赊帐"_s);
    addSaleLine(sale, 5, 80, u"赊帐"_s);
    // Paid beyond what it owes: its line owes nothing.
    const qint64 overpaid = addSale(u"2024-3-3"_s, 100, 160);
    addSaleLine(overpaid, 1, 100, u"赊帐"_s);
    const db::BoundStatement sql = TradeBaseStatement(m_context, CTradeMode::Receivables);
    db::Recordset rs(conn(), sql.sql, sql.values);
    const CTradeLayout layout = TradeLayout(CTradeMode::Receivables, FieldsOf(rs), false);
    const CCreditOpenBalances owed(conn(), CDocKind::Sale);
    const CTradeList l = ReadTradeList(rs, CTradeMode::Receivables, layout, std::nullopt, &owed);
    // 940 open: the first line owes its 800, the second the 140 left.
    EXPECT_EQ(column(l, 20), (QStringList{u"800"_s, u"140"_s, u"0"_s}));
}

TEST_P(TradeListsTest, FillLeavesVoidLinesOutSearchKeepsThemAndTotals)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    addSaleLine(sale, 2, 12.5, u"现金"_s, {{u"进价"_s, 10}, {u"产品"_s, u"书桌"_s}});
    addSaleLine(sale, 3, 10, u"赊帐"_s,
                {{u"进价"_s, 4}, {u"产品"_s, u"书桌"_s}, {u"备注"_s, u"无效"_s}});
    addSaleLine(sale, 1, 7, u"现金"_s, {{u"进价"_s, 5}, {u"产品"_s, u"椅子"_s}});
    const db::BoundStatement sql = TradeBaseStatement(m_context, CTradeMode::Sales);

    const CTradeList filled = list(CTradeMode::Sales, sql);
    EXPECT_EQ(filled.rows.size(), 2);
    EXPECT_EQ(TotalText(filled.amount), u"32.00"_s);
    EXPECT_EQ(TotalText(filled.cost), u"25.00"_s);

    const CTradeList found = list(CTradeMode::Sales, sql, SplitSearchText(u"书桌"_s));
    EXPECT_EQ(column(found, 0), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(TotalText(found.amount), u"55.00"_s);

    const CTradeList none = list(CTradeMode::Sales, sql, SplitSearchText(u"书桌,"_s));
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(TotalText(none.amount), u"0.00"_s);
    EXPECT_EQ(TotalText(none.cost), u"0.00"_s);
}

TEST_P(TradeListsTest, ColumnOrderAndWidthsByModeAndFlag)
{
    if (!ready())
        return;
    const QVector<db::FieldInfo> sales = fieldsOf(u"销货明细"_s);
    const CTradeLayout s = TradeLayout(CTradeMode::Sales, sales, false);
    EXPECT_EQ(s.titles[s.map.fieldOfColumn[6]], u"规格"_s);
    EXPECT_EQ(s.titles[s.map.fieldOfColumn[7]], u"日期"_s);
    EXPECT_EQ(s.titles[s.map.fieldOfColumn[11]], u"金额"_s);
    EXPECT_EQ(s.titles[s.map.fieldOfColumn[20]], u"结帐情况"_s);
    EXPECT_EQ(s.titles[s.map.fieldOfColumn[21]], u"存放地"_s);
    EXPECT_EQ(s.settledColumn, 20);
    EXPECT_FALSE(s.editable);
    for (int k : {1, 2, 3, 4, 13, 14, 15})
        EXPECT_EQ(s.widths[k], 0) << k;
    EXPECT_EQ(s.widths[0], 40);
    EXPECT_EQ(s.widths[5], 150); // 产品: text(50), at most 15 characters' room
    EXPECT_TRUE(s.left[5]);

    const CTradeLayout simple = TradeLayout(CTradeMode::Sales, sales, true);
    EXPECT_TRUE(simple.editable);
    EXPECT_EQ(simple.widths[15], 50);
    EXPECT_EQ(simple.widths[16], 100);
    EXPECT_EQ(simple.widths[21], 80);
    EXPECT_EQ(simple.widths[19], 0);

    const QVector<db::FieldInfo> purchases = fieldsOf(u"进货明细"_s);
    const CTradeLayout p = TradeLayout(CTradeMode::Purchases, purchases, true);
    EXPECT_EQ(p.titles[p.map.fieldOfColumn[10]], u"金额"_s);
    EXPECT_EQ(p.titles[p.map.fieldOfColumn[19]], u"存放地"_s);
    EXPECT_EQ(p.widths[19], 60);
    EXPECT_EQ(p.widths[18], 0);
    EXPECT_EQ(p.settledColumn, 11);

    const CTradeLayout account = TradeLayout(CTradeMode::Payables, purchases, false);
    EXPECT_TRUE(account.editable);
    EXPECT_EQ(account.map.fieldOfColumn[10], 10);
    EXPECT_EQ(account.settledColumn, 11);
}

// Rows in table order as the dialog hands them to 保存.
GridRows TableRows(const CTradeList& l, const CTradeLayout& layout)
{
    GridRows rows;
    for (const QStringList& shown : l.rows) {
        QStringList row(layout.map.Columns());
        for (int c = 0; c < layout.map.Columns(); ++c)
            row[layout.map.fieldOfColumn[c]] = shown.value(c);
        rows.append(row);
    }
    return rows;
}

TEST_P(TradeListsTest, SaveWritesEditedCellsOnlyAndNeverAdds)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    const qint64 first = addSaleLine(sale, 2, 12.34567, u"赊帐"_s);
    const qint64 second = addSaleLine(sale, 1, 30, u"赊帐"_s);
    const CTradeMode mode = CTradeMode::Receivables;
    const db::BoundStatement statement = TradeBaseStatement(m_context, mode);
    db::Recordset rs(conn(), statement.sql, statement.values);
    const CTradeLayout layout = TradeLayout(mode, FieldsOf(rs), false);
    CTradeList l = ReadTradeList(rs, mode, layout);
    GridRows rows = TableRows(l, layout);
    ASSERT_EQ(rows.size(), 2);

    // The second line was settled elsewhere meanwhile; the operator changes the first one's
    // 结帐情况 and leaves its 单价 (shown with four decimals) alone.
    conn().execute(u"UPDATE 销货明细 SET 结帐情况='现金' WHERE 序号=%1"_s.arg(second));
    const int ledgerRows = count(u"收支明细表"_s);
    rows[0][11] = u"现金"_s;
    CReport report = SaveTradeRows(m_context, mode, rows, l.filled);
    EXPECT_TRUE(report.IsEmpty()) << report.Texts().join(u'|').toStdString();
    EXPECT_EQ(valueOf(u"销货明细"_s, u"结帐情况"_s, u"序号=%1"_s.arg(first)).toString(), u"现金"_s);
    EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"单价"_s, u"序号=%1"_s.arg(first)).toDouble(),
                     12.34567);
    EXPECT_EQ(count(u"销货明细"_s), 2);
    EXPECT_EQ(count(u"收支明细表"_s), ledgerRows); // saving 现金 posts nothing

    // A cost that is not a number stores nothing.
    rows[0][15] = u"12a"_s;
    rows[1][18] = u"备注乙"_s;
    report = SaveTradeRows(m_context, mode, rows, l.filled);
    EXPECT_EQ(report.RefusalText(), u"进价:12a数据中有非法字符!"_s);
    EXPECT_TRUE(valueOf(u"销货明细"_s, u"备注"_s, u"序号=%1"_s.arg(second)).isNull());

    // 数量, 单价 and 金额 are never written from the list; every listed line's 金额 is written as
    // its 数量 × 单价 in cents.
    rows[0][15] = QString();
    rows[0][7] = u"9"_s;
    rows[0][9] = u"1"_s;
    rows[0][20] = u"5"_s;
    conn().execute(u"UPDATE 销货明细 SET 金额=1 WHERE 序号=%1"_s.arg(first));
    report = SaveTradeRows(m_context, mode, rows, l.filled);
    EXPECT_TRUE(report.IsEmpty()) << report.Texts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"数量"_s, u"序号=%1"_s.arg(first)).toDouble(), 2);
    EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"单价"_s, u"序号=%1"_s.arg(first)).toDouble(),
                     12.34567);
    EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"金额"_s, u"序号=%1"_s.arg(first)).toDouble(), 24.69);
    EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"金额"_s, u"序号=%1"_s.arg(second)).toDouble(), 30);
    EXPECT_EQ(valueOf(u"销货明细"_s, u"备注"_s, u"序号=%1"_s.arg(second)).toString(), u"备注乙"_s);

    // A row whose line is gone is not added again.
    rows[1][18] = u"备注丙"_s;
    conn().execute(u"DELETE FROM 销货明细 WHERE 序号=%1"_s.arg(second));
    report = SaveTradeRows(m_context, mode, rows, l.filled);
    EXPECT_FALSE(report.RefusalText().isEmpty());
    EXPECT_EQ(count(u"销货明细"_s), 1);
}

TEST_P(TradeListsTest, DeleteTakesTheFirstMatchingLineByName)
{
    if (!ready())
        return;
    const qint64 lower = addPurchaseLine(3, 2, 10, u"现金"_s);
    const qint64 higher = addPurchaseLine(3, 2, 10, u"现金"_s);
    const CTradeLineTexts twin{u"3"_s, u"7"_s, u"2024-3-5"_s, u"2"_s, u"10"_s};
    EXPECT_TRUE(DeleteTradeLine(m_context, CTradeMode::Purchases, twin));
    EXPECT_EQ(count(u"进货明细"_s), 1);
    EXPECT_EQ(scalar(u"SELECT 序号 FROM 进货明细"_s).toLongLong(), higher);
    EXPECT_NE(lower, higher);
    EXPECT_FALSE(DeleteTradeLine(m_context, CTradeMode::Purchases,
                                 {u"3"_s, u"7"_s, u"2024-3-5"_s, u"2"_s, u"11"_s}));
    EXPECT_FALSE(DeleteTradeLine(m_context, CTradeMode::Purchases,
                                 {u"3 OR 1=1"_s, u"7"_s, u"2024-3-5"_s, u"2"_s, u"10"_s}));
    EXPECT_EQ(count(u"进货明细"_s), 1);

    // Outsourced lines keep 单位 and 金额 where the others keep 日期 and 单价: found by name.
    addRow(conn(), u"外购明细"_s, u"序号"_s,
           {{u"外购单编码"_s, 4},
            {u"产品编码"_s, 8},
            {u"单位"_s, u"张"_s},
            {u"数量"_s, 1.5},
            {u"单价"_s, 20},
            {u"金额"_s, 30},
            {u"日期"_s, u"2024-3-6"_s}});
    EXPECT_TRUE(DeleteTradeLine(m_context, CTradeMode::Outsourced,
                                {u"4"_s, u"8"_s, u"2024-3-6"_s, u"1.5"_s, u"20"_s}));
    EXPECT_EQ(count(u"外购明细"_s), 0);
}

TEST_P(TradeListsTest, PrintWidthFileIsWrittenOnceThenRead)
{
    if (!ready())
        return;
    QVector<int> widths = {40, 0, 150};
    ASSERT_TRUE(ApplyTradePrintWidths(m_context.dataFolder, &widths));
    const QString path = m_context.dataFolder + u"打印进货查询列表宽.txt"_s;
    EXPECT_EQ(text::readLines(path), (QStringList{u"40"_s, u"0"_s, u"150"_s}));
    ASSERT_TRUE(text::writeLines(path, {u"50"_s, u"60"_s}));
    ASSERT_TRUE(ApplyTradePrintWidths(m_context.dataFolder, &widths));
    EXPECT_EQ(widths, (QVector<int>{50, 60, 150}));
}

INSTANTIATE_TEST_SUITE_P(Engines, TradeListsTest, allEngines(), EngineParamName());

} // namespace

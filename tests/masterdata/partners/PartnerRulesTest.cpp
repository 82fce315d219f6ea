/*
 * Exercises the partner-list rules without a dialog: rows are built as grid texts, saved through
 * savePartners and read back from the database with column or rowCountOf. The save writes the new
 * key into column 1 of the caller's rows, so the later steps (second save, balances, write-back,
 * delete) work on the same GridRows. Questions and refusals go through the shared MessageBox
 * state, which is why an answer is queued before the save that asks for it. The PartnerRules tests
 * run on both engines, while the month stepping needs no database and is a plain TEST.
 */
#include "PartnerFixture.h"
#include "TestRows.h"
#include "core/UserRights.h"
#include "platform/ui/MessageBox.h"

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// The right for the warehouse at position i, counted from 0: with the fixture's three warehouses
// W(0) stands for 001 and W(2) for 003.
constexpr int W(int i)
{
    return RIGHT_WAREHOUSE << i;
}

class PartnerRules : public PartnerFixture
{
protected:
    // Rights and edition are changed in a local copy of the context, so a test can try several
    // combinations while the operator's own rights stay as they were.
    static db::BoundStatement baseQuery(const QString& table, int rights, bool simpleEdition)
    {
        CPostingContext context = PostingContextFromApp();
        context.rights = rights;
        context.simpleEdition = simpleEdition;
        return PartnerBaseQuery(context, table);
    }

    // The width comes from the table itself, so a grid row built from it has a cell for each table
    // column plus the row number in front.
    int fields(const QString& table)
    {
        db::Recordset rs(db(), u"SELECT * FROM "_s + table);
        return rs.fieldCount();
    }

    // Adds a detail line that names its partner but no document. With no document to limit it,
    // such a line counts with its full 数量 × 单价 in the balance tests.
    void creditLine(const QString& table, const QString& name, const QString& date, double qty,
                    double price, const QString& settled = u"赊帐"_s)
    {
        const QString nameColumn = table == u"进货明细"_s ? u"供应商"_s : u"客户名"_s;
        // The four-argument arg fills %1 to %4 in one pass. Each later arg then takes the lowest
        // number still left, so quantity, price and settlement must follow in the order of %5, %6
        // and %7.
        db().execute(
            u"INSERT INTO %1 (%2, 日期, 数量, 单价, 结帐情况) VALUES (%3, %4, %5, %6, %7)"_s
                .arg(table, nameColumn, db::quote(name), db::dateLiteral(date))
                .arg(qty)
                .arg(price)
                .arg(db::quote(settled)));
    }

    // One new supplier: the key is left empty, which marks the row as not saved yet. Column 3 is
    // the supplier's name and column 4 the 电话.
    GridRows supplierRows(const QString& name)
    {
        const int n = fields(u"供应商"_s);
        return {gridRow(n, QString(), {{2, u"木料"_s}, {3, name}, {4, u"8888"_s}, {5, u"城东"_s}})};
    }
};

} // namespace

// A function right opens its own list and does nothing for the others, and it needs at least one
// warehouse beside it.
TEST_P(PartnerRules, ListRightsNeedAFunctionAndAWarehouse)
{
    struct Case
    {
        QString table;
        int rights;
        bool allowed;
    };
    // RIGHT_SALES alone is refused for 客户, but passes together with W(3). That is a fourth
    // warehouse where the fixture loads three, so the check looks at the bits and not at the
    // loaded warehouses.
    const Case cases[] = {
        {u"客户"_s, RIGHT_FINANCE | W(0), true},
        {u"供应商"_s, RIGHT_FINANCE | W(0), true},
        {u"员工"_s, RIGHT_FINANCE | W(0), true},
        {u"工序"_s, RIGHT_FINANCE | W(0), true},
        {u"客户"_s, RIGHT_SALES, false},
        {u"客户"_s, RIGHT_SALES | W(3), true},
        {u"供应商"_s, RIGHT_SALES | W(3), false},
        {u"供应商"_s, RIGHT_PURCHASE | W(3), true},
        {u"工序"_s, RIGHT_DISPATCH | W(1), true},
        {u"员工"_s, RIGHT_SALES | W(1), false},
        {u"客户"_s, RIGHTS_ADMIN, true},
        {u"其他"_s, RIGHT_SALES | W(0), false},
        {u"客户"_s, 99 | RIGHT_NOT_ADMIN_MARK, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartnerListAllowed(c.table, c.rights), c.allowed)
            << c.table.toStdString() << " " << c.rights;
}

// The warehouse condition applies to 员工. W(0) and W(2) select 001 and 003 and leave out 002.
TEST_P(PartnerRules, StaffListsShowTheOperatorsWarehousesOnly)
{
    for (const char16_t* code : {u"001", u"002", u"003"})
        db().execute(u"INSERT INTO 员工 (姓名, 仓库代号) VALUES ('甲', '%1')"_s.arg(code));
    db().execute(u"INSERT INTO 客户 (客户名) VALUES ('乙')"_s);

    const int rights = RIGHT_DISPATCH | W(0) | W(2);
    const db::BoundStatement staff = baseQuery(u"员工"_s, rights, false);
    EXPECT_EQ(column(staff, u"仓库代号"_s), (QStringList{u"001"_s, u"003"_s}));
    // With simpleEdition set the same rights list all three rows, as the administrator's do.
    EXPECT_EQ(rowCountOf(db(), baseQuery(u"员工"_s, rights, true)), 3);
    EXPECT_EQ(rowCountOf(db(), baseQuery(u"员工"_s, RIGHTS_ADMIN, false)), 3);
    // Customers get no warehouse condition. The text is compared exactly, double space included,
    // so a change of spacing in the query fails here.
    EXPECT_EQ(baseQuery(u"客户"_s, rights, false).sql, u"SELECT * FROM 客户  where 1=1 "_s);
    // Rights only for warehouses that are not loaded still give a statement: it lists nothing.
    EXPECT_EQ(rowCountOf(db(), baseQuery(u"员工"_s, RIGHT_DISPATCH | W(6), false)), 0);
}

// A category also takes longer ones that begin with it: 车间 finds 车间一组, and O'Brien finds O'Brien组,
// which works only if the apostrophe is quoted. An empty category sets no limit and gives all four
// rows.
TEST_P(PartnerRules, CategoryTakesItsSubcategoriesAndQuotes)
{
    for (const char16_t* category : {u"车间", u"车间一组", u"仓库", u"O'Brien组"})
        db().execute(u"INSERT INTO 员工 (姓名, 员工类别) VALUES ('甲', %1)"_s.arg(
            db::quote(QString::fromUtf16(category))));
    const db::BoundStatement base = baseQuery(u"员工"_s, RIGHTS_ADMIN, false);
    EXPECT_EQ(column(PartnerCategoryQuery(base, u"员工"_s, u"车间"_s), u"员工类别"_s),
              (QStringList{u"车间"_s, u"车间一组"_s}));
    EXPECT_EQ(rowCountOf(db(), PartnerCategoryQuery(base, u"员工"_s, u"O'Brien"_s)), 1);
    EXPECT_EQ(rowCountOf(db(), PartnerCategoryQuery(base, u"员工"_s, QString())), 4);
}

// The first save puts the new key into rows[0][1], and the second finds it there and updates the
// record. Were the key not handed back, the second save would insert the supplier again and the
// one-element comparisons would fail.
TEST_P(PartnerRules, SecondSaveDoesNotDuplicateAnAddedRow)
{
    GridRows rows = supplierRows(u"林木"_s);
    ASSERT_TRUE(savePartners(u"供应商"_s, rows));
    ASSERT_FALSE(rows[0][1].isEmpty());
    EXPECT_EQ(column(u"SELECT * FROM 供应商"_s, u"供应商编码"_s), QStringList{rows[0][1]});

    rows[0][4] = u"9999"_s;
    ASSERT_TRUE(savePartners(u"供应商"_s, rows));
    EXPECT_EQ(column(u"SELECT * FROM 供应商"_s, u"电话"_s), QStringList{u"9999"_s});
    // Neither of the two saves may ask or report anything.
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
}

// In 员工, column 2 is 姓名, 8 is 工号 and 10 is 仓库代号. The third case lacks both 工号 and 仓库代号 and is told
// about 仓库代号, so that cell is checked first although it stands further right.
TEST_P(PartnerRules, RequiredCellsStopTheSaveInOrder)
{
    const int n = fields(u"员工"_s);
    struct Case
    {
        QMap<int, QString> cells;
        QString message;
    };
    const QList<Case> cases = {
        {{{8, u"A1"_s}, {10, u"001"_s}}, u"姓名不能为空！"_s},
        {{{2, u"甲"_s}, {8, u"A1"_s}}, u"仓库代号不能为空！"_s},
        {{{2, u"甲"_s}}, u"仓库代号不能为空！"_s},
        {{{2, u"甲"_s}, {10, u"001"_s}}, u"工号不能为空！"_s},
        {{{2, u"甲"_s}, {3, u"12a"_s}, {10, u"001"_s}, {8, u"A"_s}}, u"12a数字中有非法字符！"_s},
        // 顺序 holds whole numbers: a decimal is refused, not rounded.
        {{{2, u"甲"_s}, {3, u"2.5"_s}, {10, u"001"_s}, {8, u"A"_s}}, u"2.5数字中有非法字符！"_s},
    };
    for (const Case& c : cases) {
        // Shown texts pile up from save to save. Without clearing them the comparison with a
        // single message would fail from the second case on.
        MessageBox::clear();
        GridRows rows = {gridRow(n, QString(), c.cells)};
        EXPECT_FALSE(savePartners(u"员工"_s, rows));
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
    }
    // A refused row must leave nothing behind, whichever check stopped it.
    EXPECT_EQ(rowCountOf(db(), u"SELECT * FROM 员工"_s), 0);
}

// 姓名 holds 10 bytes, so the twelve letters are 2 over. The operator decides: no ends the save with
// nothing written, yes cuts the text and goes on.
TEST_P(PartnerRules, TooLongFixedTextIsCutOnTheOperatorsWord)
{
    const int n = fields(u"员工"_s);
    auto rowsWithName = [&](const QString& name) {
        return GridRows{gridRow(n, QString(), {{2, name}, {8, u"A1"_s}, {10, u"001"_s}})};
    };

    // The question is asked from inside the save, so its answer has to be waiting before the call.
    MessageBox::queueAnswer(ui::IDNO);
    GridRows refused = rowsWithName(u"abcdefghijkl"_s);
    EXPECT_FALSE(savePartners(u"员工"_s, refused));
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text,
              u"abcdefghijkl\r\n\r\n 姓名字段太长了!多了2个字符。是否自动丢弃多余部分？"_s);
    EXPECT_EQ(rowCountOf(db(), u"SELECT * FROM 员工"_s), 0);

    MessageBox::queueAnswer(ui::IDYES);
    GridRows cut = rowsWithName(u"abcdefghijkl"_s);
    EXPECT_TRUE(savePartners(u"员工"_s, cut));
    // The cut text also goes back into the caller's row, so the grid shows what the table holds.
    EXPECT_EQ(cut[0][2], u"abcdefghij"_s);

    // 13 bytes: the character across the limit goes whole, never half of it.
    MessageBox::queueAnswer(ui::IDYES);
    GridRows wide = rowsWithName(u"a一二三四五六"_s);
    EXPECT_TRUE(savePartners(u"员工"_s, wide));
    // a and four two-byte characters make 9 bytes; a fifth would end at byte 11, so the text stops
    // one byte short of the limit. The refused row is not among the results.
    EXPECT_EQ(column(u"SELECT * FROM 员工"_s, u"姓名"_s),
              (QStringList{u"abcdefghij"_s, u"a一二三四"_s}));
}

// Within November the credit lines give 3 × 2.5 + 1 × 10 = 17.50. The line of the 30th shows that
// the last day belongs to the range; the cash line, the December line and the other supplier's
// line stay out.
TEST_P(PartnerRules, SupplierBalanceCountsCreditLinesInTheRange)
{
    GridRows rows = supplierRows(u"林木"_s);
    ASSERT_TRUE(savePartners(u"供应商"_s, rows));
    creditLine(u"进货明细"_s, u"林木"_s, u"2024-11-3"_s, 3, 2.5);
    creditLine(u"进货明细"_s, u"林木"_s, u"2024-11-30"_s, 1, 10);
    creditLine(u"进货明细"_s, u"林木"_s, u"2024-11-4"_s, 5, 5, u"现金"_s);
    creditLine(u"进货明细"_s, u"林木"_s, u"2024-12-1"_s, 7, 7);
    creditLine(u"进货明细"_s, u"别家"_s, u"2024-11-4"_s, 1, 1);

    // A row not saved yet has no record and is left alone.
    rows.append(supplierRows(u"别家"_s));
    ComputePartnerBalances(db(), u"供应商"_s, u"2024-11-1"_s, u"2024-11-30"_s, rows);
    // The grid gets a text with two decimals, while the table keeps the number, which displays as
    // 17.5.
    EXPECT_EQ(rows[0][12], u"17.50"_s);
    EXPECT_EQ(rows[1][12], QString());
    EXPECT_EQ(column(u"SELECT * FROM 供应商"_s, u"应付款"_s), QStringList{u"17.5"_s});

    // Moving the end to 2024-12-1 brings in the December line: 17.50 + 7 × 7 = 66.50. This call
    // takes a name instead of grid rows.
    EXPECT_EQ(PartnerCreditBalance(db(), u"供应商"_s, u"林木"_s, u"2024-11-1"_s, u"2024-12-1"_s),
              u"66.50"_s);
}

// A saved partner without any lines gets 0.00, not an empty cell, and the filter then drops it. 李家
// stays with 2 × 4 = 8.00.
TEST_P(PartnerRules, CustomerBalanceAndTheNonZeroFilter)
{
    const int n = fields(u"客户"_s);
    GridRows rows = {gridRow(n, QString(), {{2, u"甲类"_s}, {3, u"王家"_s}}),
                     gridRow(n, QString(), {{2, u"乙类"_s}, {3, u"李家"_s}})};
    ASSERT_TRUE(savePartners(u"客户"_s, rows));
    creditLine(u"销货明细"_s, u"李家"_s, u"2024-3-9"_s, 2, 4);
    ComputePartnerBalances(db(), u"客户"_s, u"2024-3-1"_s, u"2024-3-31"_s, rows);
    EXPECT_EQ(rows[0][17], u"0.00"_s);
    EXPECT_EQ(rows[1][17], u"8.00"_s);
    const db::BoundStatement base = baseQuery(u"客户"_s, RIGHTS_ADMIN, false);
    EXPECT_EQ(column(PartnerNonZeroQuery(base, u"客户"_s), u"客户名"_s), QStringList{u"李家"_s});
}

// A partner owes what its documents still have open: a line on credit counts 数量 × 单价, but never
// more than its document's due less what was paid on it (part payments, returns), lines of one
// document sharing that open balance; lines dated outside the range and lines paid in cash never
// count.
TEST_P(PartnerRules, BalanceCountsWhatTheDocumentsStillHaveOpen)
{
    // The defaults put a line on credit inside the computed month, so a case spells out only what
    // differs.
    struct Line
    {
        double quantity;
        double price;
        QString date = u"2024-3-5"_s;
        QString settled = u"赊帐"_s;
    };
    struct Document
    {
        double due;
        double paid;
        QVector<Line> lines;
    };
    struct Case
    {
        const char* name;
        QString table;
        QVector<Document> documents;
        QString balance;
    };
    // In the second case the lines come to 660 but the bill has 660 - 200 = 460 open, and both
    // lines together count 460, not 460 each. In the case of the open part, 600 lies in the range
    // but only 1000 - 700 = 300 is open, so 300 counts.
    const Case cases[] = {
        {"sale of 1000, 400 paid in part", u"客户"_s, {{1000, 400, {{1, 1000}}}}, u"600.00"_s},
        {"bill of 660, 200 paid in part",
         u"供应商"_s,
         {{660, 200, {{1, 300}, {1, 360}}}},
         u"460.00"_s},
        {"2 of 10 tables taken back, 300 paid", u"客户"_s, {{800, 300, {{8, 100}}}}, u"500.00"_s},
        {"paid in full, lines still on credit", u"客户"_s, {{500, 500, {{1, 500}}}}, u"0.00"_s},
        {"settled: its line paid in cash",
         u"供应商"_s,
         {{500, 500, {{1, 500, u"2024-3-5"_s, u"现金"_s}}}},
         u"0.00"_s},
        // The shop owes the customer the 400 back.
        {"paid beyond its due", u"客户"_s, {{1000, 1400, {{1, 1000}}}}, u"-400.00"_s},
        {"a line outside the range",
         u"供应商"_s,
         {{1000, 0, {{1, 600}, {1, 400, u"2024-4-1"_s}}}},
         u"600.00"_s},
        {"the open part less than the line in the range",
         u"客户"_s,
         {{1000, 700, {{1, 600}, {1, 400, u"2024-2-29"_s}}}},
         u"300.00"_s},
        {"two documents", u"客户"_s, {{1000, 400, {{1, 1000}}}, {200, 0, {{2, 100}}}}, u"800.00"_s},
    };
    // Every partner of a list is computed at once.
    QHash<QString, GridRows> rows;
    QStringList names;
    for (const Case& c : cases) {
        // The size is read before the name is appended, so case i gets the name 户i. Separate names
        // keep the cases apart in one database.
        const QString name = u"户%1"_s.arg(names.size());
        names.append(name);
        const bool customer = c.table == u"客户"_s;
        const QString header = customer ? u"销货单"_s : u"进货单"_s;
        const QString key = customer ? u"销货单编码"_s : u"进货单编码"_s;
        const QString partner = customer ? u"客户名"_s : u"供应商"_s;
        for (const Document& d : c.documents) {
            // The key returned for the document goes into each of its lines and links them to the
            // due and paid amounts.
            const qint64 document =
                addRow(db(), header, key,
                       {{partner, name},
                        {customer ? u"销货日期"_s : u"进货日期"_s, db::dateValue(u"2024-3-5"_s)},
                        {customer ? u"应收金额"_s : u"应付金额"_s, d.due},
                        {customer ? u"已收金额"_s : u"已付金额"_s, d.paid}});
            for (const Line& l : d.lines)
                addRow(db(), customer ? u"销货明细"_s : u"进货明细"_s,
                       {{key, document},
                        {partner, name},
                        {u"日期"_s, db::dateValue(l.date)},
                        {u"数量"_s, l.quantity},
                        {u"单价"_s, l.price},
                        {u"结帐情况"_s, l.settled}});
        }
        const QStringList row = customer ? gridRow(fields(c.table), {}, {{2, u"零售"_s}, {3, name}})
                                         : supplierRows(name).first();
        rows[c.table].append(row);
    }
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        // The save has to come first: it gives the rows their keys, and a row without one is
        // skipped by the balance computation.
        ASSERT_TRUE(savePartners(it.key(), it.value()));
        ComputePartnerBalances(db(), it.key(), u"2024-3-1"_s, u"2024-3-31"_s, it.value());
    }
    // The rows are split by table, so the case index does not fit them. The third case, i = 2, is
    // the second customer and therefore row 1 of the 客户 rows; a counter for each table finds it.
    QHash<QString, int> next;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const CPartnerTable* info = FindPartnerTable(c.table);
        const QStringList& row = rows[c.table][next[c.table]++];
        // The same balance is checked in three places: the grid cell, the stored column, and a
        // direct computation by name.
        EXPECT_EQ(row[info->balanceGridColumn], c.balance);
        const QString nameColumn = c.table == u"客户"_s ? u"客户名"_s : u"供应商"_s;
        EXPECT_DOUBLE_EQ(scalar(u"SELECT %1 FROM %2 WHERE %3=%4"_s.arg(
                                    info->balanceColumn, c.table, nameColumn, db::quote(names[i])))
                             .toDouble(),
                         c.balance.toDouble());
        EXPECT_EQ(PartnerCreditBalance(db(), c.table, names[i], u"2024-3-1"_s, u"2024-3-31"_s),
                  c.balance);
    }
}

// The start date need not be the first of a month: 2023-3-15 stepped back gives the whole of
// February. The end follows the month's length, 29 days in 2024 and 28 in 2023, and results come
// without leading zeros even when the input had them.
TEST(PartnerMonths, StepsAcrossMonthsAndYears)
{
    struct Case
    {
        QString from;
        int direction;
        QString newFrom;
        QString newTo;
    };
    const Case cases[] = {
        {u"2024-11-1"_s, 1, u"2024-12-1"_s, u"2024-12-31"_s},
        {u"2024-12-1"_s, 1, u"2025-1-1"_s, u"2025-1-31"_s},
        {u"2024-3-1"_s, -1, u"2024-2-1"_s, u"2024-2-29"_s},
        {u"2023-3-15"_s, -1, u"2023-2-1"_s, u"2023-2-28"_s},
        {u"2024-1-1"_s, -1, u"2023-12-1"_s, u"2023-12-31"_s},
        {u"2024-04-01"_s, 1, u"2024-5-1"_s, u"2024-5-31"_s},
    };
    for (const Case& c : cases) {
        QString from;
        QString to;
        ASSERT_TRUE(StepMonth(c.from, c.direction, &from, &to)) << c.from.toStdString();
        EXPECT_EQ(from, c.newFrom);
        EXPECT_EQ(to, c.newTo);
    }
    QString from;
    QString to;
    // An empty text and a thirteenth month are no dates, so there is nothing to step from.
    EXPECT_FALSE(StepMonth(QString(), 1, &from, &to));
    EXPECT_FALSE(StepMonth(u"2024-13-1"_s, 1, &from, &to));
}

// Renaming 车间 to 工厂 replaces the beginning of longer categories too, so 车间一组 becomes 工厂一组. It
// changes the grid rows; the table follows when they are written back.
TEST_P(PartnerRules, RenameWritesTheRowsBackAndDeleteIsAtOnce)
{
    const int n = fields(u"员工"_s);
    GridRows rows = {
        gridRow(n, QString(), {{2, u"甲"_s}, {8, u"1"_s}, {9, u"车间一组"_s}, {10, u"001"_s}}),
        gridRow(n, QString(), {{2, u"乙"_s}, {8, u"2"_s}, {9, u"车间"_s}, {10, u"001"_s}})};
    ASSERT_TRUE(savePartners(u"员工"_s, rows));
    RenameCategoryInRows(rows, 9, u"车间"_s, u"工厂"_s);
    // This row has no key and lacks the required 仓库代号. The write-back still succeeds and leaves it
    // out, so it updates saved records and neither checks nor adds new ones.
    rows.append(gridRow(n, QString(), {{2, u"丙"_s}, {9, u"工厂"_s}}));
    CReport report;
    EXPECT_TRUE(WritePartnerRowsBack(PostingContextFromApp(), u"员工"_s, rows, m_filled, report));
    EXPECT_EQ(column(u"SELECT * FROM 员工"_s, u"员工类别"_s),
              (QStringList{u"工厂一组"_s, u"工厂"_s}));

    // The record goes by its key without another save. An empty key, as a new row has, deletes
    // nothing and returns false.
    EXPECT_TRUE(DeletePartnerRecord(db(), u"员工"_s, rows[0][1]));
    EXPECT_FALSE(DeletePartnerRecord(db(), u"员工"_s, QString()));
    EXPECT_EQ(column(u"SELECT * FROM 员工"_s, u"姓名"_s), QStringList{u"乙"_s});
}

// Runs each PartnerRules test once for every engine that shopEngines() gives, with the engine in
// the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, PartnerRules, shopEngines(), ShopEngineName());

/*
 * Saves stock slips through CStockSlipSaver against a database and reads the product, movement,
 * header and log tables back to see what each save changed. A typical case adds a product, gets a
 * slip whose header key is already reserved, fills its lines and saves it with a canned answer to
 * the question asked. The later cases look at what happens when two connections work at once, when
 * the database refuses a value, and when the saving process is killed. The serial list functions
 * are also tested on their own, without a database.
 */
#include "PostingFixture.h"

#include "inventory/rules/StockSlipSaver.h"
#include "posting/SlipSerials.h"

#include <QMap>
#include <QSet>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class StockSlipSaverTest : public PostingFixture
{
protected:
    // A product of 仓库一办公 named P, with the columns a case gives.
    qint64 addOfficeProduct(const TestColumns& columns)
    {
        TestColumns all{{u"产品类别"_s, u"仓库一办公"_s}, {u"产品名称"_s, u"P"_s}};
        // The caller's columns go in last, so a case that names 产品类别 or 产品名称 itself replaces the
        // default.
        all.insert(columns);
        return addProduct(conn(), all);
    }

    // The worked product: 仓库数 10, 门店数 2 (库存数 left wrong on purpose: a save puts it
    // right).
    qint64 addWorkedProduct(const QString& serials = {})
    {
        // 入库数 and 出库数 start at 1 rather than 0, so a figure that is overwritten instead of added
        // to shows up: 5 in must give 6. The unit 个 differs from the 件 that line() sends, which
        // makes a unit change visible.
        return addOfficeProduct({{u"仓库数"_s, 10.0},
                                 {u"门店数"_s, 2.0},
                                 {u"库存数"_s, 0.0},
                                 {u"入库数"_s, 1.0},
                                 {u"出库数"_s, 1.0},
                                 {u"单位"_s, u"个"_s},
                                 {u"产品编号"_s, serials}});
    }

    // Reserves the header row first, because the save and the later checks find that row by
    // slipKey. The slip has no lines yet, and saving it in that state would void it.
    CStockSlip slip(int mode)
    {
        CStockSlip s;
        s.mode = mode;
        s.slipKey = QString::number(CStockSlipSaver(m_context).Reserve(mode));
        s.date = u"2012-5-3"_s;
        s.handler = u"张三"_s;
        s.docNo = u"D9"_s;
        return s;
    }

    // The direction fills both 理由 and 出入库. A case that needs a transfer reason overwrites 理由
    // afterwards and leaves 出入库 as the slip's direction.
    CStockSlipLine line(qint64 code, const QString& qty, const QString& direction,
                        const QString& internal = u"否"_s, const QString& store = u"仓库一"_s)
    {
        return {{u"日期"_s, u"2012-5-3"_s},
                {u"产品编码"_s, QString::number(code)},
                {u"产品类别"_s, u"仓库一办公"_s},
                {u"产品名称"_s, u"P"_s},
                {u"数量"_s, qty},
                {u"单位"_s, u"件"_s},
                {u"理由"_s, direction},
                {u"出入库"_s, direction},
                {u"内部调整"_s, internal},
                {u"仓库名称"_s, store},
                {u"单据编号"_s, u"D9"_s}};
    }

    // Gives the same answer to every question and keeps the text, so a test can check both what
    // was asked and that nothing was asked.
    CStockSlipSaveResult save(CStockSlip& s, bool answer = true)
    {
        return CStockSlipSaver(m_context).Save(s, [&](const QString& question) {
            m_questions.append(question);
            return answer;
        });
    }

    QVariant product(qint64 code, const QString& column)
    {
        return scalar(u"SELECT %1 FROM 产品 WHERE 产品编码=%2"_s.arg(column).arg(code));
    }
    // A null reads as 0 here, so an expected 0 does not tell a null column from a stored zero.
    double number(qint64 code, const QString& column) { return product(code, column).toDouble(); }
    QVariant header(const CStockSlip& s, const QString& column)
    {
        return scalar(u"SELECT %1 FROM 出入库单 WHERE 出入库单编码=%2"_s.arg(column, s.slipKey));
    }

    // Grows over all saves of one test; a test that checks it for several cases clears it in
    // between.
    QStringList m_questions;
};

// Each case starts from 仓库数 10 and 门店数 2. Stock-in of 5 gives 15 in the warehouse, 15 + 2 = 17 in
// all and 1 + 5 = 6 for 入库数. An internal line or a cleared box moves nothing, yet 库存数 still
// becomes 10 + 2 = 12. With the simple edition flag a transfer of 3 to the shop gives 7 and 5 with
// the total still 12, although the box is cleared and the line is internal. The way back may take
// the shop below zero: 2 - 3 = -1.
TEST_P(StockSlipSaverTest, LinesMoveStockAsTheirDirectionFlagAndBoxSay)
{
    if (!ready())
        return;
    const struct
    {
        const char* name;
        bool simple;
        bool box;
        int mode;
        QString qty, reason, internal;
        // The product's figures expected after the save, in the order 仓库数, 门店数, 库存数, 入库数, 出库数.
        double warehouse, shop, stock, in, out;
    } cases[] = {
        {"stock-in moves", false, true, CStockSlip::In, u"5"_s, u"入库"_s, u"否"_s, 15, 2, 17, 6,
         1},
        {"internal line", false, true, CStockSlip::In, u"5"_s, u"入库"_s, u"是"_s, 10, 2, 12, 1, 1},
        {"box cleared", false, false, CStockSlip::In, u"5"_s, u"入库"_s, u"否"_s, 10, 2, 12, 1, 1},
        {"stock-out", false, true, CStockSlip::Out, u"3"_s, u"出库"_s, u"否"_s, 7, 2, 9, 1, 4},
        {"to the shop", true, false, CStockSlip::Out, u"3"_s, u"仓库->门店"_s, u"是"_s, 7, 5, 12, 1,
         4},
        {"from the shop", true, false, CStockSlip::In, u"3"_s, u"门店->仓库"_s, u"是"_s, 13, -1, 12,
         4, 1},
        // Without the flag the transfer words are plain reasons.
        {"words without flag", false, true, CStockSlip::Out, u"3"_s, u"仓库->门店"_s, u"否"_s, 7, 2,
         9, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_context.simpleEdition = c.simple;
        // A new product for each case, as the expected figures count from the worked product and
        // not from the case before.
        const qint64 code = addWorkedProduct();
        CStockSlip s = slip(c.mode);
        s.stockChange = c.box;
        CStockSlipLine l = line(code, c.qty, s.Direction(), c.internal);
        l[u"理由"_s] = c.reason;
        s.lines = {l};
        const CStockSlipSaveResult result = save(s);
        EXPECT_TRUE(result.saved);
        // An ordinary save leaves no notes either; the texts are printed so that a failure shows
        // which note came.
        EXPECT_TRUE(result.report.IsEmpty()) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(number(code, u"仓库数"_s), c.warehouse);
        EXPECT_EQ(number(code, u"门店数"_s), c.shop);
        EXPECT_EQ(number(code, u"库存数"_s), c.stock);
        EXPECT_EQ(number(code, u"入库数"_s), c.in);
        EXPECT_EQ(number(code, u"出库数"_s), c.out);
        // The line's unit must reach the product even where no stock moved, as with the internal
        // line and the cleared box. Only the two simple edition transfers are left out of this
        // check.
        if (!c.simple || c.reason == s.Direction()) {
            EXPECT_EQ(product(code, u"单位"_s).toString(), u"件"_s);
        }
    }
}

TEST_P(StockSlipSaverTest, SaveWritesMovementLogAndHeaderOnce)
{
    if (!ready())
        return;
    const qint64 code = addWorkedProduct();
    CStockSlip s = slip(CStockSlip::In);
    s.remark = u"备"_s;
    s.approver = u"李四"_s;
    // Two lines of one product both count; the header keeps the last line's warehouse.
    s.lines = {line(code, u"2"_s, u"入库"_s), line(code, u"3"_s, u"入库"_s, u"否"_s, u"仓库二"_s)};
    // Counted after the reservation, so the one row expected later is the save's own.
    const int logRows = count(u"操作记录"_s);
    ASSERT_TRUE(save(s).saved);
    EXPECT_EQ(m_questions, QStringList{u"确实入库吗?"_s});
    // 1 + 2 + 3 = 6 here and 10 + 2 + 3 = 15 below: the second line adds to the result of the
    // first and does not start again from the figures before the slip.
    EXPECT_EQ(number(code, u"入库数"_s), 6);
    EXPECT_EQ(number(code, u"仓库数"_s), 15);
    EXPECT_EQ(count(u"出入库明细"_s), 2);
    // The total above is also 2, so both rows carry this slip's key and no row went in under
    // another one.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 出入库明细 WHERE 出入库单编码="_s + s.slipKey).toInt(),
              2);
    EXPECT_EQ(count(u"操作记录"_s), logRows + 1);
    // Descending 序号 puts the newest log row first, which is the one this save wrote.
    EXPECT_EQ(scalar(u"SELECT 操作内容 FROM 操作记录 ORDER BY 序号 DESC"_s).toString(),
              u"出入库单编码:"_s + s.slipKey + u" 单据编号:D9"_s);
    EXPECT_EQ(scalar(u"SELECT 操作模块 FROM 操作记录 ORDER BY 序号 DESC"_s).toString(), u"入库"_s);
    EXPECT_EQ(header(s, u"仓库代号"_s).toString(), u"002"_s);
    EXPECT_EQ(header(s, u"出入库"_s).toString(), u"入库"_s);
    EXPECT_EQ(header(s, u"单据编号"_s).toString(), u"D9"_s);
    EXPECT_EQ(header(s, u"批准人"_s).toString(), u"李四"_s);
    EXPECT_EQ(header(s, u"备注"_s).toString(), u"备"_s);
}

TEST_P(StockSlipSaverTest, SerialListsFollowTheSlip)
{
    if (!ready())
        return;
    // The sum behind the "cut" case: these 26 bytes, a comma and twenty C make 47, 编 takes bytes
    // 48 and 49, and 号 would need 50 and 51. A Chinese character counts as two bytes and is never
    // split, so the stored list ends at 49.
    const QString longList = QString(24, u'A') + u",B"_s; // 26 bytes
    const struct
    {
        const char* name;
        int mode;
        // The product's list before the save, the line's serials, the internal flag and the list
        // expected afterwards. In the "internal keeps" case B2 is in both lists and still stays,
        // as an internal line does not touch the serials.
        QString before, serials, internal, after;
    } cases[] = {
        {"out", CStockSlip::Out, u"A1,B2,C3,D4"_s, u"B2,C3"_s, u"否"_s, u"A1,D4"_s},
        {"in", CStockSlip::In, u"A1,B2,"_s, u"E5"_s, u"否"_s, u"A1,B2,E5"_s},
        {"internal keeps", CStockSlip::Out, u"A1,B2"_s, u"B2"_s, u"是"_s, u"A1,B2"_s},
        // Byte 50 is the first half of 号: the list ends before it.
        {"cut", CStockSlip::In, longList, QString(20, u'C') + u"编号"_s, u"否"_s,
         longList + u","_s + QString(20, u'C') + u"编"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 code = addWorkedProduct(c.before);
        CStockSlip s = slip(c.mode);
        // The quantity stays 1 even where the line names two serials, so the list follows the
        // serials given and not the quantity.
        CStockSlipLine l = line(code, u"1"_s, s.Direction(), c.internal);
        l[u"产品编号"_s] = c.serials;
        s.lines = {l};
        ASSERT_TRUE(save(s).saved);
        EXPECT_EQ(product(code, u"产品编号"_s).toString(), c.after);
    }
}

// Calls the list functions directly and therefore runs once, not once for each engine.
TEST(SlipSerials, RemovalTakesEachSerialOnceAndKeepsTheRest)
{
    const struct
    {
        // Blank entries disappear when the list is rebuilt. A serial listed twice loses one copy
        // for each time it is removed, and serials are compared whole, so removing A1 leaves A12
        // alone.
        QString list, removed, after;
    } cases[] = {
        {u"A1,B2,C3,D4"_s, u"B2,C3"_s, u"A1,D4"_s},
        {u"A1,B2,, "_s, u"A1"_s, u"B2"_s},
        {u"A1,A1,B2"_s, u"A1"_s, u"A1,B2"_s},
        {u"A12,B2"_s, u"A1"_s, u"A12,B2"_s},
        {u""_s, u"A1"_s, u""_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveSlipSerials(c.list, c.removed), c.after) << c.list.toStdString();
    // Leading and trailing commas are dropped before the new serial is joined on; an empty list
    // gets no comma in front.
    EXPECT_EQ(AddSlipSerials(u",,A1,"_s, u"E5"_s), u"A1,E5"_s);
    EXPECT_EQ(AddSlipSerials(u""_s, u"E5"_s), u"E5"_s);
}

TEST_P(StockSlipSaverTest, UnknownAndEmptyCodesKeepTheirMovementRows)
{
    if (!ready())
        return;
    CStockSlip s = slip(CStockSlip::In);
    // Built with code 0 and then stripped of the column, so the saver sees a line with no code at
    // all and not the code 0.
    CStockSlipLine empty = line(0, u"1"_s, u"入库"_s);
    empty.remove(u"产品编码"_s);
    s.lines = {line(98765, u"1"_s, u"入库"_s), empty};
    const CStockSlipSaveResult result = save(s);
    ASSERT_TRUE(result.saved);
    // One note for each line, in line order. They are notes only: the save goes through and both
    // movement rows are written.
    EXPECT_EQ(result.report.Texts(),
              (QStringList{u"产品库中无98765产品!"_s, u"产品编码为空，忽略!"_s}));
    EXPECT_FALSE(result.report.Refused());
    EXPECT_EQ(count(u"出入库明细"_s), 2);
    EXPECT_EQ(header(s, u"出入库"_s).toString(), u"入库"_s);
}

TEST_P(StockSlipSaverTest, RefusedCellOrNoWritesNothing)
{
    if (!ready())
        return;
    const qint64 code = addWorkedProduct();
    CStockSlip s = slip(CStockSlip::In);
    s.lines = {line(code, u"12a"_s, u"入库"_s)};
    CStockSlipSaveResult result = save(s);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.report.RefusalText(), u"数量:12a数据中有非法字符!"_s);
    // The bad cell is found before the user is asked, so no one confirms a slip that cannot be
    // saved.
    EXPECT_TRUE(m_questions.isEmpty());

    // The same slip is used again after the refusal, with the key it already had.
    s.lines = {line(code, u"5"_s, u"入库"_s)};
    result = save(s, false);
    EXPECT_FALSE(result.saved);
    // Exactly one question after two saves: the refused one asked none.
    EXPECT_EQ(m_questions, QStringList{u"确实入库吗?"_s});
    EXPECT_EQ(count(u"出入库明细"_s), 0);
    EXPECT_EQ(number(code, u"仓库数"_s), 10);
    // The header row exists since the reservation, so the check looks at a column that only a
    // completed save fills with D9.
    EXPECT_EQ(header(s, u"单据编号"_s).toString(), QString());
}

// Covers a missing or impossible slip date, an impossible line date, and quantities that are
// blank, negative or only a minus sign. A quantity of one space counts as empty. Where a caption
// is given, the message names the column by it (件数:-2) instead of 数量; the message for a lone minus
// sign names no column.
TEST_P(StockSlipSaverTest, DatesAndQuantitiesAreRefusedBeforeTheQuestion)
{
    if (!ready())
        return;
    const qint64 code = addWorkedProduct();
    const struct
    {
        int mode;
        QString date, lineDate, qty, caption; // caption: what the grid shows for 数量
        QString refusal;
    } cases[] = {
        {CStockSlip::Out, QString(), u"2012-5-3"_s, u"1"_s, QString(), u"出库日期不能为空！"_s},
        {CStockSlip::In, u"2012-2-30"_s, u"2012-5-3"_s, u"1"_s, QString(),
         u"入库日期:2012-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
        {CStockSlip::In, u"2012-5-3"_s, u"2012-4-31"_s, u"1"_s, QString(),
         u"日期:2012-4-31 不是有效的日期，正确的格式是2000-01-01。"_s},
        {CStockSlip::In, u"2012-5-3"_s, u"2012-5-3"_s, u" "_s, QString(), u"数量不能为空！"_s},
        {CStockSlip::Out, u"2012-5-3"_s, u"2012-5-3"_s, u"-0.5"_s, QString(),
         u"数量:-0.5不能为负数！"_s},
        {CStockSlip::In, u"2012-5-3"_s, u"2012-5-3"_s, u"-2"_s, u"件数"_s,
         u"件数:-2不能为负数！"_s},
        {CStockSlip::In, u"2012-5-3"_s, u"2012-5-3"_s, u"-"_s, u"件数"_s, u"数字中只有一个'-'号"_s},
    };
    // Taken before any of the slips is reserved, so neither a reservation nor a refused save may
    // add a log row.
    const int logs = count(u"操作记录"_s);
    for (const auto& c : cases) {
        // Cleared so that a question wrongly asked in one case does not fail the cases after it.
        m_questions.clear();
        CStockSlip s = slip(c.mode);
        s.date = c.date;
        CStockSlipLine l = line(code, c.qty, s.Direction());
        l.insert(u"日期"_s, c.lineDate);
        s.lines = {l};
        if (!c.caption.isEmpty())
            s.captions.insert(u"数量"_s, c.caption);
        const CStockSlipSaveResult result = save(s);
        EXPECT_FALSE(result.saved) << c.refusal.toStdString();
        // Only the start is compared, as the message may go on after it.
        EXPECT_TRUE(result.report.RefusalText().startsWith(c.refusal))
            << result.report.RefusalText().toStdString();
        EXPECT_TRUE(m_questions.isEmpty()) << c.refusal.toStdString();
        EXPECT_EQ(count(u"出入库明细"_s), 0);
        EXPECT_EQ(count(u"操作记录"_s), logs);
        // All cases share one product, which must still have its first figure after each of them.
        EXPECT_EQ(number(code, u"仓库数"_s), 10);
    }
    // A quantity of 0 moves nothing but is no refusal.
    CStockSlip s = slip(CStockSlip::In);
    s.lines = {line(code, u"0"_s, u"入库"_s)};
    EXPECT_TRUE(save(s).saved);
    EXPECT_EQ(number(code, u"仓库数"_s), 10);
}

// Reserves two headers, voids the second by saving it without lines, and expects the next
// reservation to hand out that key again with its columns filled afresh.
TEST_P(StockSlipSaverTest, ReservationReusesTheVoidRowAndAnEmptySlipIsVoided)
{
    if (!ready())
        return;
    CStockSlipSaver saver(m_context);
    const qint64 live = saver.Reserve(CStockSlip::In);
    const qint64 voided = saver.Reserve(CStockSlip::In);
    CStockSlip empty;
    empty.slipKey = QString::number(voided);
    // No question callback is passed, as voiding a slip without lines needs no confirmation.
    ASSERT_TRUE(saver.Save(empty, {}).saved);
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 出入库单 WHERE 出入库单编码=%1"_s.arg(voided)).toString(),
              u"无效"_s);

    // Warehouse, operator and direction all differ from the first reservation, so values left over
    // in the reused row would be noticed.
    m_context.warehouseCode = u"002"_s;
    m_context.operatorName = u"王五"_s;
    const qint64 again = CStockSlipSaver(m_context).Reserve(CStockSlip::Out);
    EXPECT_EQ(again, voided);
    EXPECT_NE(again, live);
    const QString where = u" FROM 出入库单 WHERE 出入库单编码=%1"_s.arg(again);
    // The 无效 mark has to go, or the row would still look void while a slip is open on it.
    EXPECT_EQ(scalar(u"SELECT 备注"_s + where).toString(), QString());
    EXPECT_EQ(scalar(u"SELECT 出入库"_s + where).toString(), u"出库"_s);
    EXPECT_EQ(scalar(u"SELECT 经手人"_s + where).toString(), u"王五"_s);
    EXPECT_EQ(scalar(u"SELECT 仓库代号"_s + where).toString(), u"002"_s);
    // No slip date is set in this test, so the date was written by the reservation itself.
    EXPECT_TRUE(scalar(u"SELECT 日期"_s + where).toString().startsWith(u"2012-05-03"_s));
}

TEST_P(StockSlipSaverTest, SlipsSavedAtOnceFromTwoWorkstationsBothCount)
{
    if (!ready())
        return;
    const qint64 code = addWorkedProduct();
    auto first = other();
    auto second = other();
    // Each workstation saves slips of its quantity until one succeeds (the local engine may
    // answer "busy" to the one that waited too long).
    auto run = [&](db::Connection& connection, const QString& qty, int* saved) {
        // Each thread has its own connection and its own context; neither is shared with the other
        // thread.
        CPostingContext context = contextFor(connection);
        for (int attempt = 0; attempt < 50 && *saved == 0; ++attempt) {
            try {
                CStockSlip s;
                // A new key is reserved on every attempt, since the one before may have failed at
                // any point.
                s.slipKey = QString::number(CStockSlipSaver(context).Reserve(CStockSlip::In));
                s.date = u"2012-5-3"_s;
                s.lines = {line(code, qty, u"入库"_s)};
                if (CStockSlipSaver(context).Save(s, [](const QString&) { return true; }).saved)
                    ++*saved;
            } catch (const db::DbError&) {
            }
        }
    };
    // Each counter is written by one thread only and read here after both joins, so it needs no
    // lock.
    int savedFirst = 0;
    int savedSecond = 0;
    std::thread a([&] { run(*first, u"5"_s, &savedFirst); });
    std::thread b([&] { run(*second, u"3"_s, &savedSecond); });
    a.join();
    b.join();
    ASSERT_EQ(savedFirst + savedSecond, 2);
    // 10 + 5 + 3 = 18, and 1 + 5 + 3 = 9 for 入库数. A lost update would give less, and a failed
    // attempt that left part of its work behind would give more.
    EXPECT_EQ(number(code, u"仓库数"_s), 18);
    EXPECT_EQ(number(code, u"入库数"_s), 9);
    EXPECT_EQ(scalar(u"SELECT COUNT(DISTINCT 出入库单编码) FROM 出入库明细"_s).toInt(), 2);
}

TEST_P(StockSlipSaverTest, DataErrorRollsTheWholeSaveBack)
{
    if (!ready())
        return;
    const qint64 code = addWorkedProduct(u"A1"_s);
    CStockSlip s = slip(CStockSlip::In);
    // A date the check lets through (month and day are not range-checked) that the database
    // refuses when the header is written, after the lines and the products.
    s.date = u"2012-13-45"_s;
    // The line's own date is valid, so nothing but the header's date can make this save fail.
    CStockSlipLine l = line(code, u"5"_s, u"入库"_s);
    l[u"产品编号"_s] = u"B2"_s;
    s.lines = {l};
    const int logRows = count(u"操作记录"_s);
    // The database error comes back as a refusal in the report and not as an exception.
    const CStockSlipSaveResult result = save(s);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.report.Refused());
    EXPECT_FALSE(result.report.RefusalText().isEmpty());
    EXPECT_EQ(count(u"出入库明细"_s), 0);
    EXPECT_EQ(count(u"操作记录"_s), logRows);
    EXPECT_EQ(number(code, u"仓库数"_s), 10);
    // Still the wrong 0 it began with: a completed save would have stored 15 + 2 = 17.
    EXPECT_EQ(number(code, u"库存数"_s), 0);
    EXPECT_EQ(product(code, u"产品编号"_s).toString(), u"A1"_s);
}

TEST_P(StockSlipSaverTest, SlipsOpenedAtOnceGetKeysOfTheirOwn)
{
    if (!ready())
        return;
    CStockSlipSaver saver(m_context);
    CStockSlip empty;
    empty.slipKey = QString::number(saver.Reserve(CStockSlip::In));
    ASSERT_TRUE(saver.Save(empty, {}).saved); // one void header to be claimed
    auto first = other();
    auto second = other();
    constexpr int kTimes = 10;
    // Keeps reserving until this workstation has its ten keys; a busy answer costs one of the 200
    // attempts but adds no key.
    auto run = [&](db::Connection& connection, QVector<qint64>* keys) {
        const CPostingContext context = contextFor(connection);
        for (int attempt = 0; attempt < 200 && keys->size() < kTimes; ++attempt) {
            try {
                keys->append(CStockSlipSaver(context).Reserve(CStockSlip::In));
            } catch (const db::DbError&) {
                // the local engine may answer "busy"; the workstation tries again
            }
        }
    };
    QVector<qint64> a;
    QVector<qint64> b;
    std::thread ta([&] { run(*first, &a); });
    std::thread tb([&] { run(*second, &b); });
    ta.join();
    tb.join();
    ASSERT_EQ(a.size(), kTimes);
    ASSERT_EQ(b.size(), kTimes);
    QSet<qint64> keys;
    for (qint64 k : a + b)
        keys.insert(k);
    // The set drops duplicates, so 20 entries mean that no key was given out twice.
    EXPECT_EQ(keys.size(), 2 * kTimes);
    EXPECT_TRUE(keys.contains(empty.slipKey.toLongLong()));
    // The voided header was taken by one of the reservations and the other 19 made new rows, which
    // gives 20 and not 21.
    EXPECT_EQ(count(u"出入库单"_s), 2 * kTimes);
}

// A workstation killed in the middle of a 50-line save leaves nothing of it behind: its
// transaction is held up at the 30th product by another workstation's lock, then the process
// dies.
TEST_P(StockSlipSaverTest, KilledSaveLeavesNoMovementAndNoCount)
{
    if (!ready())
        return;
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "the local engine lets no save start while another holds the database";
    QVector<qint64> codes;
    for (int i = 0; i < 50; ++i)
        codes.append(addWorkedProduct());
    // Reserved before the fork and before the log is counted, so the child does nothing but the
    // save.
    const QString slipKey = QString::number(CStockSlipSaver(m_context).Reserve(CStockSlip::In));
    const int logRows = count(u"操作记录"_s);

    auto blocker = other();
    // Held in an optional so that the lock can be let go at a chosen moment, after the child is
    // dead.
    std::optional<db::Transaction> hold;
    hold.emplace(*blocker);
    // Sets the column to its own value: the row is locked until the transaction ends and no figure
    // changes. Index 29 is the 30th line of the slip.
    blocker->execute(u"UPDATE 产品 SET 库存数=库存数 WHERE 产品编码=%1"_s.arg(codes[29]));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens a connection of its own, as one opened before the fork would share its
        // socket with the parent.
        auto connection = m_schema->connect();
        CStockSlip s;
        s.slipKey = slipKey;
        s.date = u"2012-5-3"_s;
        for (qint64 code : codes)
            s.lines.append(line(code, u"5"_s, u"入库"_s));
        CStockSlipSaver(contextFor(*connection)).Save(s, [](const QString&) { return true; });
        // Leaves without running destructors or the rest of the test program, which would
        // otherwise close the parent's connections from the child.
        _exit(0);
    }
    // Wait until the save waits for the held row.
    bool waiting = false;
    // Waits at most 200 times 50 ms, about ten seconds, so a save that never reaches the lock
    // fails the test instead of hanging it.
    for (int i = 0; i < 200 && !waiting; ++i) {
        waiting = PgTestSchema::LockWaiters(conn()) > 0;
        if (!waiting)
            QThread::msleep(50);
    }
    // Sent whether or not the wait succeeded, so no child is left behind.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(waiting);
    // Ended by a signal: the child did not reach its _exit, so the save had not finished.
    EXPECT_TRUE(WIFSIGNALED(status));
    hold.reset(); // the held row is let go: the dead save's transaction can only roll back

    EXPECT_EQ(count(u"出入库明细"_s), 0);
    EXPECT_EQ(count(u"操作记录"_s), logRows);
    // The first product and the one just before the held row, the held one, and the last one
    // behind it.
    for (qint64 code : {codes[0], codes[28], codes[29], codes[49]}) {
        EXPECT_EQ(number(code, u"仓库数"_s), 10);
        EXPECT_EQ(number(code, u"入库数"_s), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StockSlipSaverTest, allEngines(), EngineParamName());

} // namespace

/*
 * Checks the trade history rules: which lines a date range selects, which line may be deleted, how
 * print column widths are kept in a file, and how query dates are parsed and defaulted. The
 * parameterised tests run once per engine and leave early unless ready() holds. Those that need
 * rows insert them through addLine, then read back through dates or the fixture's scalar, count
 * and balance. The date tests are plain functions of their input and use no fixture.
 */
#include "PurchaseFixture.h"

#include "platform/text/GbkText.h"
#include "purchasing/rules/TradeHistory.h"

#include <QFile>

namespace {

class TradeHistoryTest : public PurchaseFixture
{
protected:
    void addLine(const QString& table, const QString& date, double quantity, double price,
                 const QString& pay = u"现金"_s, int product = 5)
    {
        // The condition matches no row, so the recordset opens empty and serves only to append.
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
        rs.addNew();
        rs.setValue(u"产品编码"_s, product);
        rs.setValue(u"日期"_s, date);
        rs.setValue(u"数量"_s, quantity);
        rs.setValue(u"单价"_s, price);
        rs.setValue(u"结帐情况"_s, pay);
        rs.update();
    }

    // The 日期 texts of a statement's rows, in order.
    QStringList dates(const db::BoundStatement& statement)
    {
        QStringList texts;
        // Rows are kept in the order the statement returns them, so comparing the list also checks
        // its sorting.
        for (db::Recordset rs(conn(), statement.sql, statement.values); !rs.isEOF(); rs.moveNext())
            texts.append(rs.value(u"日期"_s).toDateTime().toString(u"M-d hh:mm"_s));
        return texts;
    }
};

TEST_P(TradeHistoryTest, QueryTakesPurchasesToMidnightAndSalesToTheLastMinute)
{
    if (!ready())
        return;
    const QString purchases = u"进货明细"_s;
    // Inserted out of date order on purpose. With the range ending on 5-31 at midnight, this 10:00
    // line falls outside while the 00:00 line of that day stays in.
    addLine(purchases, u"2024-05-31 10:00:00"_s, 1, 1);
    addLine(purchases, u"2024-05-01 00:00:00"_s, 1, 1);
    addLine(purchases, u"2024-05-31 00:00:00"_s, 1, 1);
    addLine(purchases, u"2024-04-30 23:00:00"_s, 1, 1);
    addLine(purchases, u"2024-05-10 00:00:00"_s, 1, 1, u"现金"_s, 6);
    const QString sales = u"销货明细"_s;
    // Midnight of the next day is just past the sales range, whose last minute, 23:59 on 5-31,
    // still counts.
    addLine(sales, u"2024-06-01 00:00:00"_s, 1, 1);
    addLine(sales, u"2024-05-31 23:59:00"_s, 1, 1);
    addLine(sales, u"2024-05-01 00:00:00"_s, 1, 1);

    const QDate from(2024, 5, 1);
    const QDate to(2024, 5, 31);
    EXPECT_EQ(dates(PurchaseHistoryQuery(purchases, 5, from, to)),
              (QStringList{u"5-1 00:00"_s, u"5-31 00:00"_s}));
    EXPECT_EQ(dates(SalesHistoryQuery(5, from, to)),
              (QStringList{u"5-1 00:00"_s, u"5-31 23:59"_s}));
    // Without dates only the product filters: of the five purchase lines, the one for product 6
    // drops out, leaving 4.
    EXPECT_EQ(dates(HistoryStatement(purchases, 5)).size(), 4);
    EXPECT_EQ(dates(HistoryStatement(PurchaseHistoryTable(true), 5)).size(), 0);
}

TEST_P(TradeHistoryTest, OnlyACashLineIsDeletedAndNothingElseMoves)
{
    if (!ready())
        return;
    addLine(u"销货明细"_s, u"2024-05-02"_s, 2, 10, u"赊帐"_s);
    addLine(u"销货明细"_s, u"2024-05-03"_s, 1, 10, u"现金"_s);
    // The credit line went in first, so it has the lower 序号 and the cash line the higher.
    const qint64 credit = scalar(u"SELECT MIN(序号) FROM 销货明细"_s).toLongLong();
    const qint64 cash = scalar(u"SELECT MAX(序号) FROM 销货明细"_s).toLongLong();

    EXPECT_EQ(DeleteCashLine(m_context, u"销货明细"_s, credit).RefusalText(),
              u"未结帐，不能删除！"_s);
    EXPECT_TRUE(DeleteCashLine(m_context, u"销货明细"_s, cash).IsEmpty());
    EXPECT_EQ(count(u"销货明细"_s), 1);
    EXPECT_EQ(scalar(u"SELECT 序号 FROM 销货明细"_s).toLongLong(), credit);
    // The deleted line was worth 1 × 10, so a reversal would have moved this balance.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), 1000) << "the ledger is not reversed";
}

TEST_P(TradeHistoryTest, APrintWidthFileIsWrittenOnceThenRead)
{
    if (!ready())
        return;
    const QString path = m_folder.file(u"打印进货查询列表宽.txt"_s);
    QVector<int> widths{40, 0, 150};
    // No file exists yet, so this call creates it from the widths passed in, one per line.
    ASSERT_TRUE(ApplyPrintWidthFile(path, &widths));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("40\r\n0\r\n150\r\n"));
    file.close();

    ASSERT_TRUE(text::writeLines(path, {u"60"_s, u"20"_s}));
    // Two lines for three columns: 40 and 0 become 60 and 20, and 150 stays.
    QVector<int> shown{40, 0, 150};
    ApplyPrintWidthFile(path, &shown);
    EXPECT_EQ(shown, (QVector<int>{60, 20, 150})) << "a shorter file sets only its columns";
}

INSTANTIATE_TEST_SUITE_P(Engines, TradeHistoryTest, allEngines(), EngineParamName());

TEST(TradeHistoryDates, QueryDatesAreRealDatesAndNothingMore)
{
    // A null QDate marks text that must be refused, since value_or turns an empty result into one.
    const std::pair<QString, QDate> cases[] = {
        {u"2024-5-1"_s, QDate(2024, 5, 1)},
        {u"2024/05/31"_s, QDate(2024, 5, 31)},
        {u"2024-5-1 "_s, QDate(2024, 5, 1)},
        {u"2024-5-1abc"_s, QDate()},
        {u"2024-13-45"_s, QDate()},
        {u"2024-2-30"_s, QDate()},
        {u"5-1"_s, QDate()},
        {u""_s, QDate()},
    };
    for (const auto& [text, day] : cases)
        EXPECT_EQ(HistoryQueryDate(text).value_or(QDate()), day) << text.toStdString();
}

TEST(TradeHistoryDates, DefaultsAreThisMonthOrTheSalesLinesEnds)
{
    const QDate today(2024, 5, 3);
    const CHistoryDates none = DefaultHistoryDates(today, {});
    EXPECT_EQ(none.from, u"2024-5-01"_s);
    EXPECT_EQ(none.to, u"2024-5-3"_s);
    // The time of day is cut off, and the two ends keep their order even though from is later than
    // to.
    const CHistoryDates sales = DefaultHistoryDates(today, {u"2024-5-7 9:05:03"_s, u"2024-4-2"_s});
    EXPECT_EQ(sales.from, u"2024-5-7"_s);
    EXPECT_EQ(sales.to, u"2024-4-2"_s);
}

} // namespace

/*
 * Two threads, each on its own connection, save the same customer row again and again, each
 * changing a different column. Every pass reads the list afresh, remembers the records as read and
 * writes the grid back in a transaction, so the other thread may save in between. A pass that
 * fails is dropped, but a save that reported success must still be in the row at the end.
 */
#include "PostingFixture.h"

#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"

#include <atomic>
#include <thread>

namespace {

class ListWorkstationsTest : public PostingFixture
{
};

// One workstation's loop: fill the customer list, change its own column of the one customer, save.
// Returns the value of its last save that reported success ("" when none did).
QString saveRepeatedly(db::Connection& connection, int column, int times, const QString& mark,
                       std::atomic<int>& successes)
{
    QString last;
    for (int i = 0; i < times; ++i) {
        CFilledRecords filled;
        GridRows rows;
        try {
            db::Recordset rs(connection, u"SELECT * FROM 客户"_s);
            // Column 0 of a grid row is its row number, so field f stands in column f + 1; the
            // test adds the same 1 to fieldIndex.
            QStringList row{u"1"_s};
            for (int f = 0; f < rs.fieldCount(); ++f)
                row.append(fieldtext::FieldText(rs, f));
            filled.Remember(rs);
            rows.append(row);
        } catch (const db::DbError&) {
            continue; // the other workstation held the database a moment too long
        }
        const QString value = mark + QString::number(i);
        rows[0][column] = value;
        CGridWriteBack writeBack(connection, u"SELECT * FROM 客户"_s);
        try {
            db::Transaction transaction(connection);
            writeBack.Write(rows, filled);
            transaction.commit();
        } catch (const CRefusal&) {
            continue;
        } catch (const db::DbError&) {
            continue;
        }
        // Reached only once commit has returned, so last never names a value whose save was
        // refused or failed.
        last = value;
        ++successes;
    }
    return last;
}

TEST_P(ListWorkstationsTest, TwoWorkstationsSavingAtOnceLoseNoSaveThatSucceeded)
{
    if (!ready())
        return;
    conn().execute(u"INSERT INTO 客户 (客户名, 电话, 地址) VALUES ('甲', '', '')"_s);
    int phone = 0;
    int address = 0;
    {
        db::Recordset rs(conn(), u"SELECT * FROM 客户 WHERE 1=0"_s);
        phone = rs.fieldIndex(u"电话"_s) + 1;
        address = rs.fieldIndex(u"地址"_s) + 1;
    }
    auto first = other();
    auto second = other();
    std::atomic<int> successes{0};
    QString lastPhone;
    QString lastAddress;
    constexpr int kTimes = 500;
    std::thread a([&] { lastPhone = saveRepeatedly(*first, phone, kTimes, u"p"_s, successes); });
    std::thread b(
        [&] { lastAddress = saveRepeatedly(*second, address, kTimes, u"a"_s, successes); });
    a.join();
    b.join();

    // One thread can succeed at most 500 times, so more than 500 together shows that both got
    // saves through.
    EXPECT_GT(successes.load(), kTimes);
    db::Recordset rs(conn(), u"SELECT 电话, 地址 FROM 客户"_s);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(0).toString(), lastPhone);
    EXPECT_EQ(rs.value(1).toString(), lastAddress);
}

INSTANTIATE_TEST_SUITE_P(Engines, ListWorkstationsTest, allEngines(), EngineParamName());

} // namespace

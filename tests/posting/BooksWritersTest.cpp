#include "PostingFixture.h"

#include "core/OperationLog.h"
#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "posting/PartnerFigures.h"
#include "posting/SaveRunner.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The operation log, the partner a save adds by name, and the one way a write reaches the
// database: inside an attempt of the save runner.
class BooksWritersTest : public PostingFixture
{
protected:
    const QDateTime m_now = QDateTime(QDate(2012, 5, 10), QTime(9, 30, 5));

    // Log rows dated as given, in order (序号 1, 2, ...).
    void logRows(const QVector<QDate>& dates)
    {
        for (const QDate& date : dates)
            conn().execute(u"INSERT INTO 操作记录 (日期, 操作员, 操作模块, 操作内容) VALUES (?, "
                           "'旧', '旧', '旧')"_s,
                           {QDateTime(date, QTime(23, 59))});
    }
    void log(db::Connection& connection, const QString& content)
    {
        AppendOperationLog(connection, m_now, u"张三"_s, u"销售单"_s, content);
    }
    QString contentOf(qint64 key)
    {
        return scalar(u"SELECT 操作内容 FROM 操作记录 WHERE 序号=%1"_s.arg(key)).toString();
    }
    qint64 firstKey() { return scalar(u"SELECT MIN(序号) FROM 操作记录"_s).toLongLong(); }

    // Waits until a connection waits for a lock (on the server).
    bool someoneWaits()
    {
        for (int i = 0; i < 400; ++i) {
            if (PgTestSchema::LockWaiters(conn()) > 0)
                return true;
            QThread::msleep(25);
        }
        return false;
    }
};

// The first row dated before midnight seven days back is overwritten, keeping its 序号; a row of
// the cutoff day itself is kept; only when none is left is a row added. A content longer than
// its column is cut to it.
TEST_P(BooksWritersTest, TheLogOverwritesItsFirstWeekOldRowAndAddsOnlyWhenNoneIsLeft)
{
    if (!ready())
        return;
    // 5-3 is the cutoff day (10 May minus seven days): its row stays.
    logRows({QDate(2012, 5, 9), QDate(2012, 5, 2), QDate(2012, 5, 3), QDate(2012, 4, 1)});
    const qint64 first = firstKey();
    const struct
    {
        QString content;
        qint64 row; // counted from the first row; -1: a new row
    } cases[] = {{u"一"_s, 1}, {u"二"_s, 3}, {u"三"_s, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        SaveTransaction(conn(), CBooks::Untouched, [&] { log(conn(), c.content); });
        const qint64 key =
            c.row < 0 ? scalar(u"SELECT MAX(序号) FROM 操作记录"_s).toLongLong() : first + c.row;
        EXPECT_EQ(contentOf(key), c.content);
        EXPECT_EQ(count(u"操作记录"_s), c.row < 0 ? 5 : 4);
    }
    EXPECT_EQ(contentOf(first + 2), u"旧"_s);
    db::Recordset row(conn(), u"SELECT 日期, 操作员, 操作模块 FROM 操作记录 WHERE 序号=?"_s,
                      {first + 1});
    EXPECT_EQ(row.value(0).toDateTime(), m_now);
    EXPECT_EQ(row.value(1).toString(), u"张三"_s);
    EXPECT_EQ(row.value(2).toString(), u"销售单"_s);

    SaveTransaction(conn(), CBooks::Untouched, [&] { log(conn(), QString(60, u'长')); });
    EXPECT_EQ(scalar(u"SELECT 操作内容 FROM 操作记录 ORDER BY 序号 DESC"_s).toString(),
              QString(50, u'长'));
}

// Saves logging at the same moment on the server: each takes an old row no other open save
// holds, without waiting for it; when every old row is held, a row is added. Neither save
// waits for the other's log line, and both commit.
TEST_P(BooksWritersTest, SavesLoggingAtOnceEachTakeARowOfTheirOwn)
{
    if (!ready())
        return;
    if (!m_schema)
        GTEST_SKIP() << "the file database lets one save at a time write";
    logRows({QDate(2012, 4, 1), QDate(2012, 4, 2)});
    const qint64 first = firstKey();
    std::vector<std::unique_ptr<db::Connection>> stations;
    std::vector<std::optional<CSaveTransaction>> open(3);
    for (int i = 0; i < 3; ++i) {
        stations.push_back(other());
        // Each save holds its log line until it ends; the next one logs meanwhile.
        std::atomic<bool> done{false};
        QString error;
        std::thread save([&] {
            try {
                open[size_t(i)].emplace(*stations[size_t(i)], CBooks::Moved);
                log(*stations[size_t(i)], QString::number(i));
            } catch (const db::DbError& e) {
                error = e.description();
            }
            done = true;
        });
        for (int wait = 0; wait < 200 && !done; ++wait)
            QThread::msleep(25);
        const bool waited = !done;
        if (waited) { // let it go, so that the thread ends either way
            for (int j = 0; j < i; ++j)
                open[size_t(j)].reset();
        }
        save.join();
        ASSERT_FALSE(waited) << "save " << i << " waited for another save's log line";
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    for (auto& transaction : open)
        transaction->commit();
    EXPECT_EQ(contentOf(first), u"0"_s);
    EXPECT_EQ(contentOf(first + 1), u"1"_s);
    EXPECT_EQ(contentOf(first + 2), u"2"_s); // added: both old rows were held
    EXPECT_EQ(count(u"操作记录"_s), 3);
}

// A write outside an attempt of the save runner fails at once where the tests require it; the
// same write inside one goes through, and so does a partner added in it.
TEST_P(BooksWritersTest, AWriteOutsideTheSaveRunnerFailsAtOnce)
{
    if (!ready())
        return;
    auto station = other();
    station->backend().requireRuns(true);
    const QString insert = u"INSERT INTO 客户 (客户名) VALUES ('甲')"_s;
    EXPECT_THROW(station->execute(insert), db::DbError);
    {
        db::Transaction plain(*station);
        EXPECT_THROW(station->execute(insert), db::DbError);
        EXPECT_THROW(log(*station, u"x"_s), db::DbError);
    }
    EXPECT_EQ(count(u"客户"_s), 0);
    SaveTransaction(*station, CBooks::Untouched, [&] {
        station->execute(insert);
        AddPartnerName(*station, CustomerColumns(), u"乙"_s);
        log(*station, u"x"_s);
    });
    EXPECT_EQ(count(u"客户"_s), 2);
    EXPECT_THROW(station->execute(insert), db::DbError); // the attempt ended with its commit
}

// Two workstations add the same new customer at once (a sale's "是否现在将其加入客户库？"): one
// row; the second waits for the first, finds its row and uses it.
TEST_P(BooksWritersTest, TwoWorkstationsAddingOneNewCustomerMakeOneRow)
{
    if (!ready())
        return;
    for (const CPartnerColumns& partner : {CustomerColumns(), SupplierColumns()}) {
        SCOPED_TRACE(partner.table.toStdString());
        auto first = other();
        auto second = other();
        std::optional<CSaveTransaction> open;
        open.emplace(*first, CBooks::Untouched);
        EXPECT_TRUE(AddPartnerName(*first, partner, u"新客户"_s));
        std::atomic<bool> added{true};
        QString error;
        std::thread theirs([&] {
            try {
                added = SaveTransaction(*second, CBooks::Untouched, [&] {
                    return AddPartnerName(*second, partner, u"新客户"_s);
                });
            } catch (const db::DbError& e) {
                error = e.description();
            }
        });
        if (m_schema) { // the file's second writer waits for the first's transaction anyway
            EXPECT_TRUE(someoneWaits());
        }
        open->commit();
        open.reset();
        theirs.join();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_FALSE(added) << "the second workstation added the partner again";
        EXPECT_EQ(count(partner.table, partner.nameColumn + u"='新客户'"_s), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BooksWritersTest, allEngines(), EngineParamName());

} // namespace

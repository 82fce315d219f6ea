#include "DbFixture.h"
#include "StationShop.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace {

// The figures a set of saves moved: cash, receivables, and each product's warehouse stock,
// stock-in and stock-out.
struct CMoved
{
    double cash = 0;
    double receivable = 0;
    std::map<qint64, double> stock, in, out;
    QHash<QString, int> saves; // by kind
};

// The documents the helper left in the database, each found whole or absent.
struct CFound
{
    int receipts = 0, cashSales = 0, creditSales = 0, slipsIn = 0, slipsOut = 0, entries = 0;
    int settlements = 0; // journal rows of settlements
    int interrupted = 0; // header rows reserved for a save that never committed
};

class StationTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        OpenStationShop(conn());
    }

    QStringList stationArguments(quint32 seed, int count) const
    {
        QStringList args;
        if (m_schema)
            args << u"--pg"_s << m_schema->name();
        else
            args << u"--sqlite"_s << path();
        args << u"--folder"_s << m_folder.path() << u"--seed"_s << QString::number(seed)
             << u"--count"_s << QString::number(count);
        return args;
    }

    double number(const QString& sql) { return scalar(sql).toDouble(); }
    int m_interrupted = 0;
    int rows(const QString& sql) { return scalar(u"SELECT COUNT(*) FROM "_s + sql).toInt(); }

    // Every document of the helper whole or absent, every figure equal to what the documents
    // that exist moved; returns what was found.
    CFound expectWholeOrAbsent()
    {
        CFound found;
        int goodsLines = 0;
        m_interrupted = 0;
        expectDocuments(u"进货单"_s, u"进货单编码"_s, [&](qint64 key, int n) {
            const QString k = QString::number(key);
            EXPECT_EQ(rows(u"进货明细 WHERE 进货单编码="_s + k), n) << "receipt " << key;
            EXPECT_EQ(rows(u"出入库明细 WHERE 单据编号='%1' AND 理由='进货自动增加'"_s.arg(k)), n)
                << "receipt " << key;
            const QString paid = u"收支明细表 WHERE 收支名称='进货单[%1]现金支付'"_s.arg(k);
            if (n == 0) {
                EXPECT_EQ(rows(paid), 0) << "receipt " << key;
                return;
            }
            ++found.receipts;
            goodsLines += n;
            EXPECT_EQ(rows(paid), 1) << "receipt " << key;
            const double due = number(u"SELECT 应付金额 FROM 进货单 WHERE 进货单编码="_s + k);
            EXPECT_DOUBLE_EQ(number(u"SELECT SUM(数量*单价) FROM 进货明细 WHERE 进货单编码="_s + k),
                             due);
            EXPECT_DOUBLE_EQ(number(u"SELECT 支 FROM "_s + paid), due) << "receipt " << key;
        });
        expectDocuments(u"销货单"_s, u"销货单编码"_s, [&](qint64 key, int n) {
            const QString k = QString::number(key);
            EXPECT_EQ(rows(u"销货明细 WHERE 销货单编码="_s + k), n) << "sale " << key;
            EXPECT_EQ(rows(u"出入库明细 WHERE 单据编号='%1' AND 理由='销售出库'"_s.arg(k)), n)
                << "sale " << key;
            const QString received = u"收支明细表 WHERE 收支名称='销售单[%1]收款'"_s.arg(k);
            const QString settled = u"收支明细表 WHERE 收支名称='销售单[%1](结帐收款)'"_s.arg(k);
            if (n == 0) {
                EXPECT_EQ(rows(received) + rows(settled), 0) << "sale " << key;
                return;
            }
            goodsLines += n;
            const double due = number(u"SELECT 应收金额 FROM 销货单 WHERE 销货单编码="_s + k);
            const double paid = number(u"SELECT 已收金额 FROM 销货单 WHERE 销货单编码="_s + k);
            EXPECT_DOUBLE_EQ(number(u"SELECT SUM(数量*单价) FROM 销货明细 WHERE 销货单编码="_s + k),
                             due);
            const int cashLines =
                rows(u"销货明细 WHERE 销货单编码=%1 AND 结帐情况='现金'"_s.arg(k));
            if (rows(received) == 1) { // a cash sale
                ++found.cashSales;
                EXPECT_EQ(rows(settled), 0) << "sale " << key;
                EXPECT_DOUBLE_EQ(number(u"SELECT 收 FROM "_s + received), due);
                EXPECT_DOUBLE_EQ(paid, due);
                EXPECT_EQ(cashLines, n);
                return;
            }
            ++found.creditSales;
            found.settlements += rows(settled);
            EXPECT_EQ(rows(received), 0) << "sale " << key;
            EXPECT_DOUBLE_EQ(number(u"SELECT SUM(收) FROM "_s + settled), paid) << "sale " << key;
            // Settled in full, every line is paid; otherwise none is.
            EXPECT_EQ(cashLines, paid == due ? n : 0) << "sale " << key;
        });
        expectDocuments(u"出入库单"_s, u"出入库单编码"_s, [&](qint64 key, int n) {
            const QString k = QString::number(key);
            EXPECT_EQ(rows(u"出入库明细 WHERE 出入库单编码="_s + k), n) << "slip " << key;
            if (n == 0)
                return;
            goodsLines += n;
            const QString direction =
                scalar(u"SELECT 出入库 FROM 出入库单 WHERE 出入库单编码="_s + k).toString();
            (direction == u"入库"_s ? found.slipsIn : found.slipsOut) += 1;
            EXPECT_EQ(rows(u"出入库明细 WHERE 出入库单编码=%1 AND 出入库='%2'"_s.arg(k, direction)),
                      n);
        });
        found.entries = rows(u"收支明细表 WHERE 收支名称 IN ('站收', '站支')"_s);
        found.interrupted = m_interrupted;

        // Nothing belongs to no document.
        EXPECT_EQ(rows(u"出入库明细"_s), goodsLines);
        EXPECT_EQ(rows(u"进货明细"_s) + rows(u"销货明细"_s) +
                      rows(u"出入库明细 WHERE 出入库单编码<>0"_s),
                  goodsLines);
        EXPECT_EQ(rows(u"收支明细表"_s),
                  1 + found.receipts + found.cashSales + found.settlements + found.entries);

        // Every product moved by exactly its movements, the ledger by exactly its postings.
        db::Recordset products(conn(), u"SELECT 产品编码, 门店数, 仓库数, 库存数, 入库数, 出库数 "
                                       "FROM 产品 ORDER BY 产品编码"_s);
        for (; !products.isEOF(); products.moveNext()) {
            const QString code = products.value(0).toString();
            const double in = number(
                u"SELECT SUM(数量) FROM 出入库明细 WHERE 产品编码=%1 AND 出入库='入库'"_s.arg(
                    code));
            const double out = number(
                u"SELECT SUM(数量) FROM 出入库明细 WHERE 产品编码=%1 AND 出入库='出库'"_s.arg(
                    code));
            SCOPED_TRACE("product " + code.toStdString());
            EXPECT_EQ(products.value(1).toDouble(), 0);
            EXPECT_EQ(products.value(2).toDouble(), kStationOpeningStock + in - out);
            EXPECT_EQ(products.value(3).toDouble(), kStationOpeningStock + in - out);
            EXPECT_EQ(products.value(4).toDouble(), in);
            EXPECT_EQ(products.value(5).toDouble(), out);
        }
        const QString balanceRow =
            u" FROM 收支明细表 WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s;
        const QString journal = u" FROM 收支明细表 WHERE 序号>(SELECT MIN(序号) FROM 收支明细表)"_s;
        EXPECT_DOUBLE_EQ(number(u"SELECT 现金"_s + balanceRow),
                         kStationOpeningCash + number(u"SELECT SUM(收)"_s + journal) -
                             number(u"SELECT SUM(支)"_s + journal));
        EXPECT_DOUBLE_EQ(number(u"SELECT 债权"_s + balanceRow),
                         number(u"SELECT SUM(应收金额-已收金额) FROM 销货单"_s));
        if (!m_schema) {
            EXPECT_EQ(scalar(u"SELECT * FROM pragma_integrity_check"_s).toString(), u"ok"_s);
        }
        return found;
    }

    // Every document whole or absent, and as many of each kind as the saves reported.
    void expectWholeAsReported(const CMoved& moved)
    {
        const CFound found = expectWholeOrAbsent();
        EXPECT_EQ(found.receipts, moved.saves.value(u"receipt"_s));
        EXPECT_EQ(found.cashSales, moved.saves.value(u"sale"_s));
        EXPECT_EQ(found.creditSales, moved.saves.value(u"credit"_s));
        EXPECT_EQ(found.slipsIn, moved.saves.value(u"slipin"_s));
        EXPECT_EQ(found.slipsOut, moved.saves.value(u"slipout"_s));
        EXPECT_EQ(found.entries, moved.saves.value(u"ledger"_s));
        EXPECT_EQ(found.settlements, moved.saves.value(u"settle"_s));
    }

    static QString stderrOf(QProcess& station)
    {
        const QString text = QString::fromUtf8(station.readAllStandardError()).trimmed();
        return text.isEmpty() ? QString() : u" (it wrote: "_s + text + u')';
    }

    // The headers reserved by a save that never committed.
    int savesCutOff()
    {
        m_interrupted = 0;
        const auto none = [](qint64, int) {};
        expectDocuments(u"进货单"_s, u"进货单编码"_s, none);
        expectDocuments(u"销货单"_s, u"销货单编码"_s, none);
        expectDocuments(u"出入库单"_s, u"出入库单编码"_s, none);
        return m_interrupted;
    }

    // Calls check(key, n) for every header of the table: n lines by its 备注 "n<lines>", or 0 for
    // a row reserved by a save that never happened.
    template <typename Check>
    void expectDocuments(const QString& table, const QString& key, Check&& check)
    {
        QVector<QPair<qint64, QString>> headers;
        {
            db::Recordset rs(conn(), u"SELECT %1, 备注 FROM %2 ORDER BY %1"_s.arg(key, table));
            for (; !rs.isEOF(); rs.moveNext())
                headers.append({rs.value(0).toLongLong(), rs.value(1).toString()});
        }
        for (const auto& [k, remark] : headers) {
            const int lines = remark.startsWith(u'n') ? remark.mid(1).toInt() : 0;
            m_interrupted += lines == 0 ? 1 : 0;
            check(k, lines);
        }
    }

    // What the saves an output of the helper reports as successful moved.
    static void addReported(const QString& output, CMoved& moved, QStringList& failures)
    {
        for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList words = line.split(u' ');
            if (words.value(0) == u"fail"_s) {
                failures << line;
                continue;
            }
            if (words.value(0) != u"ok"_s)
                continue;
            moved.saves[words[1]] += 1;
            moved.cash += words[3].toDouble();
            moved.receivable += words[4].toDouble();
            for (int i = 5; i < words.size(); ++i) {
                const qint64 product = words[i].section(u':', 0, 0).toLongLong();
                const double qty = words[i].section(u':', 1).toDouble();
                moved.stock[product] += qty;
                (qty > 0 ? moved.in[product] : moved.out[product]) += qty > 0 ? qty : -qty;
            }
        }
    }
};

// A workstation killed at random moments, mostly in the middle of a save, until enough saves were
// cut off after their reservation and documents of every kind were left: every document is whole
// or absent, and the figures are those of exactly the documents that exist.
TEST_P(StationTest, KilledWorkstationLeavesEveryDocumentWholeOrAbsent)
{
    if (!ready())
        return;
    // Gross: a quiet machine needs seconds for the kills, a heavily loaded one about a minute, and
    // every wait of a kill ends at the same cap.
    constexpr int kCapSeconds = STATION_KILL_CAP_SECONDS;
    constexpr int kEnoughCutOff = 20;
    const QStringList kinds = {u"receipt"_s, u"sale"_s,   u"credit"_s, u"slipin"_s,
                               u"slipout"_s, u"ledger"_s, u"settle"_s};
    const QDeadlineTimer cap(kCapSeconds * 1000);
    QElapsedTimer killing;
    killing.start();
    auto left = [&] { return int(std::max<qint64>(cap.remainingTime(), 0)); };
    QRandomGenerator random(20120503);
    QSet<QString> saved; // the kinds of the saves the workstations reported done
    int kills = 0, killed = 0, cutOff = 0;
    QString missed; // what a workstation had not done when it ended or the cap ran out
    auto giveUp = [&](QProcess& station, const QString& what) {
        missed = what + stderrOf(station);
        station.kill();
        station.waitForFinished(kCapSeconds * 1000);
    };
    while (cutOff < kEnoughCutOff || saved.size() < kinds.size()) {
        QProcess station;
        station.start(QStringLiteral(SCENARIO_STATION), stationArguments(random.generate(), 0));
        if (!station.waitForStarted(left())) {
            giveUp(station, u"started"_s);
            break;
        }
        QByteArray output;
        // The ready line, then the first save's.
        auto waitForLines = [&](int lines) {
            while (output.count('\n') < lines && !cap.hasExpired()) {
                const bool more = station.waitForReadyRead(left());
                output += station.readAllStandardOutput();
                if (!more && station.state() == QProcess::NotRunning)
                    break;
            }
            return output.count('\n') >= lines;
        };
        if (!waitForLines(1)) {
            giveUp(station, u"said it was ready"_s);
            break;
        }
        EXPECT_TRUE(output.startsWith("ready\n")) << output.data();
        // Kill somewhere in the saves that follow the first one, wherever the machine's speed
        // puts them: a random moment within one and a half times what the first save took.
        QElapsedTimer first;
        first.start();
        if (!waitForLines(2)) {
            giveUp(station, u"saved once"_s);
            break;
        }
        const qint64 once = std::max<qint64>(first.nsecsElapsed() / 1000, 1000);
        QThread::usleep(random.bounded(once * 3 / 2));
        station.kill();
        ++kills;
        // A killed process always ends; the bound only keeps a broken one from hanging the test.
        EXPECT_TRUE(station.waitForFinished(kCapSeconds * 1000));
        if (station.exitStatus() == QProcess::CrashExit)
            ++killed;
        output += station.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("ok "))
                saved.insert(QString::fromUtf8(line.split(' ').value(1)));
        }
        cutOff = savesCutOff();
        if (cap.hasExpired())
            break;
    }
    const qint64 killingSeconds = killing.elapsed() / 1000;
    const std::string done =
        "after " + std::to_string(kills) + " kills in " + std::to_string(killingSeconds) +
        " s of at most " + std::to_string(kCapSeconds) + " s, " + std::to_string(cutOff) +
        " saves cut off, saved: " + QStringList(saved.values()).join(u' ').toStdString();
    if (!missed.isEmpty()) {
        ADD_FAILURE() << "a workstation had not " << missed.toStdString()
                      << " when it ended or the cap ran out (" << done << ")";
    }
    EXPECT_EQ(killed, kills);
    const CFound found = expectWholeOrAbsent();
    std::printf(
        "left by %d kills in %lld s: %d receipts, %d cash sales, %d credit sales, %d slips, "
        "%d ledger entries, %d settlements, %d saves cut off after their reservation\n",
        kills, qlonglong(killingSeconds), found.receipts, found.cashSales, found.creditSales,
        found.slipsIn + found.slipsOut, found.entries, found.settlements, found.interrupted);
    // Enough kills came while a document was being saved, not only between two saves, and the
    // kills left documents of every kind behind.
    EXPECT_GE(found.interrupted, kEnoughCutOff) << done;
    EXPECT_GT(found.receipts, 0);
    EXPECT_GT(found.cashSales, 0);
    EXPECT_GT(found.creditSales, 0);
    EXPECT_GT(found.slipsIn, 0);
    EXPECT_GT(found.slipsOut, 0);
    EXPECT_GT(found.entries, 0);
    EXPECT_GT(found.settlements, 0);
}

// Four workstations save at once on the same products and ledger: a save either succeeds or
// reports a message and leaves nothing, none waits forever, and the figures are the sums of the
// saves reported successful.
TEST_P(StationTest, FourWorkstationsAtOnceCountEverySuccessfulSave)
{
    if (!ready())
        return;
    constexpr int kStations = 4;
    constexpr int kSaves = 250;
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < kStations; ++i) {
        stations.push_back(std::make_unique<QProcess>());
        stations.back()->start(QStringLiteral(SCENARIO_STATION), stationArguments(7 + i, kSaves));
    }
    CMoved moved;
    QStringList failures;
    for (auto& station : stations) {
        ASSERT_TRUE(station->waitForFinished(180000)) << "a workstation still waits";
        EXPECT_EQ(station->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station->exitCode(), 0) << station->readAllStandardError().data();
        const QString output = QString::fromUtf8(station->readAllStandardOutput());
        EXPECT_EQ(output.count(u"\nok "_s) + output.count(u"\nfail "_s), kSaves);
        addReported(output, moved, failures);
    }
    for (const QString& failure : failures) {
        EXPECT_FALSE(failure.endsWith(u"(空)"_s)) << failure.toStdString();
        // Saves take the rows they change in one order, so two of them never wait for each other.
        EXPECT_FALSE(failure.contains(u"deadlock"_s)) << failure.toStdString();
    }
    std::printf("%lld saves reported a message and left nothing\n%s\n", qlonglong(failures.size()),
                failures.join(u'\n').toUtf8().constData());
    expectWholeAsReported(moved);

    const QString balanceRow = u" FROM 收支明细表 WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s;
    EXPECT_DOUBLE_EQ(number(u"SELECT 现金"_s + balanceRow), kStationOpeningCash + moved.cash);
    EXPECT_DOUBLE_EQ(number(u"SELECT 债权"_s + balanceRow), moved.receivable);
    db::Recordset products(
        conn(), u"SELECT 产品编码, 仓库数, 入库数, 出库数 FROM 产品 ORDER BY 产品编码"_s);
    for (; !products.isEOF(); products.moveNext()) {
        const qint64 code = products.value(0).toLongLong();
        SCOPED_TRACE("product " + std::to_string(code));
        EXPECT_EQ(products.value(1).toDouble(), kStationOpeningStock + moved.stock[code]);
        EXPECT_EQ(products.value(2).toDouble(), moved.in[code]);
        EXPECT_EQ(products.value(3).toDouble(), moved.out[code]);
    }
}

// Another workstation holds the products and the ledger in a transaction that does not end: a
// save waits a few seconds, then gives up with the data layer's message and leaves nothing; once
// the other workstation lets go, the same saves go through.
TEST_P(StationTest, SaveWaitingForALockEndsInAMessage)
{
    if (!ready())
        return;
    auto holder = other();
    std::optional<db::Transaction> hold;
    hold.emplace(*holder);
    holder->execute(u"UPDATE 产品 SET 仓库数=仓库数"_s);
    holder->execute(u"UPDATE 收支明细表 SET 现金=现金"_s);
    holder->execute(u"UPDATE 销货单 SET 已收金额=已收金额"_s);

    QProcess station;
    QElapsedTimer clock;
    clock.start();
    station.start(QStringLiteral(SCENARIO_STATION), stationArguments(3, 1));
    const bool finished = station.waitForFinished(30000);
    if (!finished) {
        station.kill();
        station.waitForFinished();
    }
    ASSERT_TRUE(finished) << "the save still waits after " << clock.elapsed() << " ms";
    EXPECT_LT(clock.elapsed(), 30000);
    const QString output = QString::fromUtf8(station.readAllStandardOutput());
    EXPECT_TRUE(output.contains(u"\nfail "_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(db::LockWaitText())) << output.toStdString();

    hold.reset();
    CFound found = expectWholeOrAbsent();
    EXPECT_EQ(found.receipts + found.cashSales + found.creditSales + found.slipsIn +
                  found.slipsOut + found.entries + found.settlements,
              0);

    station.start(QStringLiteral(SCENARIO_STATION), stationArguments(3, 4));
    ASSERT_TRUE(station.waitForFinished(60000));
    const QString again = QString::fromUtf8(station.readAllStandardOutput());
    EXPECT_EQ(again.count(u"\nok "_s), 4) << again.toStdString();
    found = expectWholeOrAbsent();
    EXPECT_EQ(found.receipts + found.cashSales + found.creditSales + found.slipsIn +
                  found.slipsOut + found.entries + found.settlements,
              4);
}

// Three workstations saving at once on books whose operation log holds thousands of rows older
// than a week, for a few seeds (fixed ones and the day's): no save fails for another's log line
// (a row two saves overwrite at once, a deadlock), the log keeps its size, and every figure is
// what the saves reported moved.
TEST_P(StationTest, ThreeWorkstationsOnAWeekOldLogNeverFailForTheLog)
{
    if (!ready())
        return;
    constexpr int kOldRows = 3000;
    {
        // Dated a month before the stations' clock.
        db::Transaction transaction(conn());
        for (int i = 0; i < kOldRows; ++i)
            conn().execute(u"INSERT INTO 操作记录 (日期, 操作员, 操作模块, 操作内容) VALUES (?, "
                           "'旧', '旧', ?)"_s,
                           {QDateTime(QDate(2012, 4, 1), QTime(8, 0)), QString::number(i)});
        transaction.commit();
    }
    constexpr int kStations = 3;
    constexpr int kSaves = 40;
    std::vector<quint32> seeds = {11, 2027, 90001};
    seeds.push_back(quint32(QDate::currentDate().toJulianDay()));
    CMoved moved;
    for (const quint32 seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::unique_ptr<QProcess>> stations;
        for (int i = 0; i < kStations; ++i) {
            stations.push_back(std::make_unique<QProcess>());
            stations.back()->start(QStringLiteral(SCENARIO_STATION),
                                   stationArguments(seed * kStations + quint32(i), kSaves));
        }
        QStringList failures;
        for (auto& station : stations) {
            ASSERT_TRUE(station->waitForFinished(120000)) << "a workstation still waits";
            EXPECT_EQ(station->exitCode(), 0) << station->readAllStandardError().data();
            addReported(QString::fromUtf8(station->readAllStandardOutput()), moved, failures);
        }
        for (const QString& failure : std::as_const(failures)) {
            for (const QString& told : {db::ChangedMeanwhileText(), u"此行已被其他用户修改"_s,
                                        u"deadlock"_s, u"死锁"_s, db::WriteOutsideSaveText()})
                EXPECT_FALSE(failure.contains(told)) << failure.toStdString();
        }
        // Old rows enough for every save: each took one of its own, none was added.
        EXPECT_EQ(rows(u"操作记录"_s), kOldRows);
        expectWholeAsReported(moved);
        if (HasFailure())
            return;
    }
    // Each logged save overwrote an old row of its own: as many new rows as saves that log.
    EXPECT_GT(rows(u"操作记录 WHERE 操作员<>'旧'"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, StationTest, allEngines(), EngineParamName());

} // namespace

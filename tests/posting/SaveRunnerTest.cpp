#include "PostingFixture.h"

#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

namespace {

// A save that writes one customer, with each phase able to refuse or fail; what happened is
// logged in order, the operator's questions among the phases.
struct CScriptedSave : public CSavePhases
{
    enum class Step { None, RefuseInCheck, Decline, RefuseAfterAnswer, RefuseInWrite, FailInWrite };

    CScriptedSave(db::Connection& connection, Step step) : m_connection(connection), m_step(step) {}

    CBooks Books() const override { return CBooks::Untouched; }

    void Check(CReport& report) override
    {
        log.append(u"check"_s);
        report.Notice(u"先看看"_s);
        if (m_step == Step::RefuseInCheck)
            report.Refuse(u"数量中有非法数字!"_s);
    }

    bool Ask(const AskFn& ask, CReport& report) override
    {
        log.append(u"ask"_s);
        if (!ask(u"确定要保存吗?"_s))
            return false;
        if (m_step == Step::RefuseAfterAnswer)
            report.Refuse(u"赊帐时，客户名不能为空！"_s);
        return true;
    }

    void Write(CReport& notices) override
    {
        log.append(u"write"_s);
        db::Recordset rs(m_connection, u"SELECT * FROM 客户 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"客户名"_s, u"甲"_s);
        rs.update();
        notices.Notice(u"已存"_s);
        if (m_step == Step::RefuseInWrite)
            throw CRefusal(u"客户[1]已被删除！"_s);
        if (m_step == Step::FailInWrite)
            m_connection.execute(u"SELECT * FROM 没有这个表"_s);
    }

    void Committed() override { log.append(u"committed"_s); }

    QStringList log;

private:
    db::Connection& m_connection;
    const Step m_step;
};

class SaveRunnerTest : public PostingFixture
{
};

struct RunCase
{
    CScriptedSave::Step step;
    QStringList log; // phases and questions in order
    bool saved;
    QStringList report; // texts; a data-layer error's description is checked apart
};

// The questions come between the checks and the one transaction, never inside it; whatever
// ends the save leaves no customer behind.
TEST_P(SaveRunnerTest, PhasesRunInOrderAndAnythingThatEndsTheSaveLeavesNothing)
{
    if (!ready())
        return;
    using S = CScriptedSave::Step;
    const QList<RunCase> cases = {
        {S::None,
         {u"check"_s, u"ask"_s, u"确定要保存吗?"_s, u"write"_s, u"committed"_s},
         true,
         {u"先看看"_s, u"已存"_s}},
        {S::RefuseInCheck, {u"check"_s}, false, {u"先看看"_s, u"数量中有非法数字!"_s}},
        {S::Decline, {u"check"_s, u"ask"_s, u"确定要保存吗?"_s}, false, {u"先看看"_s}},
        {S::RefuseAfterAnswer,
         {u"check"_s, u"ask"_s, u"确定要保存吗?"_s},
         false,
         {u"先看看"_s, u"赊帐时，客户名不能为空！"_s}},
        {S::RefuseInWrite,
         {u"check"_s, u"ask"_s, u"确定要保存吗?"_s, u"write"_s},
         false,
         {u"先看看"_s, u"客户[1]已被删除！"_s}},
        {S::FailInWrite, {u"check"_s, u"ask"_s, u"确定要保存吗?"_s, u"write"_s}, false, {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(int(c.step));
        conn().execute(u"DELETE FROM 客户"_s);
        CScriptedSave save(conn(), c.step);
        const CSaveResult result = RunSave(conn(), save, [&](const QString& question) {
            save.log.append(question);
            return c.step != S::Decline;
        });
        EXPECT_EQ(save.log, c.log);
        EXPECT_EQ(result.saved, c.saved);
        EXPECT_EQ(count(u"客户"_s), c.saved ? 1 : 0);
        if (c.step == S::FailInWrite) {
            // The check's notice, then the data layer's description as the refusal.
            ASSERT_EQ(result.report.Entries().size(), 2);
            EXPECT_TRUE(result.report.Refused());
            EXPECT_FALSE(result.report.RefusalText().isEmpty());
        } else {
            EXPECT_EQ(result.report.Texts(), c.report);
        }
    }
}

TEST_P(SaveRunnerTest, TheCheckAloneAsksAndWritesNothing)
{
    if (!ready())
        return;
    CScriptedSave save(conn(), CScriptedSave::Step::RefuseInCheck);
    const CReport report = CheckSave(save);
    EXPECT_EQ(save.log, QStringList{u"check"_s});
    EXPECT_EQ(report.RefusalText(), u"数量中有非法数字!"_s);
    EXPECT_EQ(count(u"客户"_s), 0);
}

TEST_P(SaveRunnerTest, DeclinedCutStopsAtThatCellAndAgreedCutsFitTheColumn)
{
    if (!ready())
        return;
    // 结帐情况 of 销货明细 is char(4): three characters are six bytes.
    const QVector<db::FieldInfo> fields = TableFields(conn(), u"销货明细"_s);
    const int pay = 11;
    ASSERT_EQ(fields[pay - 1].name, u"结帐情况"_s);
    QVector<QStringList> lines(2, QStringList(pay + 1));
    lines[0][pay] = u"现金支"_s;
    lines[1][pay] = u"赊帐付 "_s;
    QStringList asked;
    QVector<QStringList> agreed = lines;
    EXPECT_TRUE(AskLineCuts(
        fields, agreed,
        [&](const QString& q) {
            asked.append(q);
            return true;
        },
        textrules::TrimmedRight));
    EXPECT_EQ(
        asked,
        QStringList({u"现金支\r\n\r\n 结帐情况字段太长了!多了2个字符。是否自动丢弃多余部分？"_s,
                     u"赊帐付\r\n\r\n 结帐情况字段太长了!多了2个字符。是否自动丢弃多余部分？"_s}));
    EXPECT_EQ(agreed[0][pay], u"现金"_s);
    EXPECT_EQ(agreed[1][pay], u"赊帐"_s);

    asked.clear();
    QVector<QStringList> declined = lines;
    EXPECT_FALSE(AskLineCuts(
        fields, declined,
        [&](const QString& q) {
            asked.append(q);
            return false;
        },
        textrules::TrimmedRight));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(declined, lines);
}

// A save whose write the server fails for another workstation's work at the same moment (a
// deadlock's victim, a change made meanwhile) as often as told, after it wrote its customer.
struct CConflictedSave : public CSavePhases
{
    CConflictedSave(db::Connection& connection, int conflicts, db::DbError failure)
        : m_connection(connection), m_conflicts(conflicts), m_failure(std::move(failure))
    {
    }
    CBooks Books() const override { return CBooks::Moved; }
    void Check(CReport&) override {}
    bool Ask(const AskFn&, CReport&) override { return true; }
    void Write(CReport& notices) override
    {
        ++writes;
        notices.Notice(u"已存"_s);
        m_connection.execute(u"INSERT INTO 客户 (客户名) VALUES ('甲')"_s);
        if (writes <= m_conflicts)
            throw m_failure;
    }
    int writes = 0;

private:
    db::Connection& m_connection;
    const int m_conflicts;
    const db::DbError m_failure;
};

// The save runs again whole, reading what it writes anew, until it goes through or its attempts
// are spent; only then is the clerk told. A lock held past the wait is told at once.
TEST_P(SaveRunnerTest, ASaveTheServerFailedForAConflictRunsAgainWhole)
{
    if (!ready())
        return;
    const db::DbError deadlock(db::LockWaitText(), db::DbError::Cause::Conflict);
    const db::DbError changed(db::ChangedMeanwhileText(), db::DbError::Cause::Conflict);
    const db::DbError waited(db::LockWaitText(), db::DbError::Cause::OtherWorkstation);
    const struct
    {
        const char* name;
        db::DbError failure;
        int conflicts;
        int writes;
        bool saved;
    } cases[] = {
        {"deadlock once", deadlock, 1, 2, true},
        {"changed meanwhile twice", changed, 2, 3, true},
        {"deadlock every time", deadlock, 99, kSaveAttempts, false},
        {"lock held past the wait", waited, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(u"DELETE FROM 客户"_s);
        CConflictedSave save(conn(), c.conflicts, c.failure);
        const CSaveResult result = RunSave(conn(), save, {});
        EXPECT_EQ(save.writes, c.writes);
        EXPECT_EQ(result.saved, c.saved);
        EXPECT_EQ(count(u"客户"_s), c.saved ? 1 : 0);
        EXPECT_EQ(result.report.Texts(),
                  c.saved ? QStringList{u"已存"_s} : QStringList{c.failure.description()});
    }
    // Inside an outer transaction nothing runs again: the outer one decides.
    conn().execute(u"DELETE FROM 客户"_s);
    CConflictedSave inner(conn(), 1, deadlock);
    {
        db::Transaction outer(conn());
        EXPECT_FALSE(RunSave(conn(), inner, {}).saved);
    }
    EXPECT_EQ(inner.writes, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SaveRunnerTest, allEngines(), EngineParamName());

} // namespace

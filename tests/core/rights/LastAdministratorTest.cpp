/*
 * Races two threads, each given its own connection, that delete or demote each other's
 * administrator, then checks the table and both replies. An empty reply means the change went
 * through; a text is a refusal.
 */
#include "PostingFixture.h"
#include "core/Rights.h"
#include "core/UserRights.h"

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class LastAdministratorTest : public PostingFixture
{
protected:
    int administrators() { return scalar(u"SELECT COUNT(*) FROM 用户密码 WHERE 权限=99"_s).toInt(); }
};

// Two workstations each take away the other's administrator at the same moment: one of them is
// refused, every time.
TEST_P(LastAdministratorTest, TwoWorkstationsNeverRemoveTheLastAdministratorBetweenThem)
{
    auto first = other();
    auto second = other();
    using Change = QString (*)(db::Connection&, const QString&);
    const Change remove = [](db::Connection& c, const QString& name) {
        return CUserAccounts(c).DeleteUser(name);
    };
    const Change demote = [](db::Connection& c, const QString& name) {
        return CUserAccounts(c).ModifyUser(name, name, RIGHT_SALES);
    };
    const std::pair<Change, Change> pairs[] = {{remove, remove}, {remove, demote}, {demote, demote}};
    for (int run = 0; run < 20; ++run) {
        // Each run changes the accounts, so the next starts again from exactly two administrators.
        conn().execute(u"DELETE FROM 用户密码"_s);
        conn().execute(u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('甲', '1', 99)"_s);
        conn().execute(u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('乙', '1', 99)"_s);
        // The pairings take turns: run 4 gives pairs[1], where 乙 is deleted while 甲 is demoted.
        const auto& [one, two] = pairs[run % 3];
        std::atomic<int> ready{0};
        // Each thread writes only its own element, and both are read after the joins, so no lock
        // is needed.
        QString refusals[2];
        auto workstation = [&](int i, db::Connection& c, Change change, const QString& name) {
            // Neither thread goes on until both have counted themselves in, so the changes
            // overlap.
            ++ready;
            while (ready < 2) {
            }
            // An exception leaving a thread's function would end the whole program; a database
            // error counts as a refusal instead.
            try {
                refusals[i] = change(c, name);
            } catch (const db::DbError& e) {
                refusals[i] = e.description();
            }
        };
        std::thread a(workstation, 0, std::ref(*first), one, u"乙"_s);
        std::thread b(workstation, 1, std::ref(*second), two, u"甲"_s);
        a.join();
        b.join();
        EXPECT_GE(administrators(), 1) << "run " << run;
        // Exactly one reply may be empty.
        EXPECT_TRUE(refusals[0].isEmpty() != refusals[1].isEmpty())
            << refusals[0].toStdString() << " / " << refusals[1].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LastAdministratorTest, allEngines(), EngineParamName());

} // namespace

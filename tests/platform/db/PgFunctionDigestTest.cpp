#include "DbFixture.h"

#include "platform/db/Backend.h"
#include "platform/db/jet/PgJetFunctions.h"

#include <QRegularExpression>

// The server's functions follow the program's definitions: what a server holds is marked with a
// digest of the definitions that made it, and a connection that finds another digest there (a
// definition changed since) makes them anew.
namespace {

// Whether the condition (a SQL expression) holds on the server.
bool holdsOnServer(db::Connection& c, const QString& condition)
{
    try {
        c.backend().execute(u"DO $mvdo$ BEGIN IF NOT ("_s + condition +
                            u") THEN RAISE EXCEPTION 'x'; END IF; END $mvdo$"_s);
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

class PgFunctionDigestTest : public DbTest
{
protected:
    void expectOnServer(db::Connection& c, const QString& condition, const QString& what)
    {
        EXPECT_TRUE(holdsOnServer(c, condition)) << what.left(300).toStdString();
    }
};

// The body between $$ of a definition (empty for one written otherwise).
QString bodyOf(const QString& definition)
{
    static const QRegularExpression body(u"AS \\$\\$(.*)\\$\\$\\s*$"_s,
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = body.match(definition);
    return definition.startsWith(u"CREATE OR REPLACE FUNCTION"_s) && m.hasMatch() ? m.captured(1)
                                                                                  : QString();
}

QString quoted(const QString& text)
{
    return u"$mvq$"_s + text + u"$mvq$"_s;
}

// What a connection finds: the definitions whose digest or body the server does not hold.
QStringList definitionsNotHeld(db::Connection& c, int* bodies)
{
    QStringList missing;
    if (!holdsOnServer(c, u"mervanta.support_digest() = "_s + quoted(db::pgJetFunctionsDigest())))
        missing << u"digest"_s;
    *bodies = 0;
    for (const QString& definition : db::pgJetFunctionDefinitions()) {
        const QString body = bodyOf(definition);
        if (body.isEmpty())
            continue;
        ++*bodies;
        if (!holdsOnServer(c, u"EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                              "p.pronamespace WHERE n.nspname = 'mervanta' AND p.prosrc = "_s +
                                  quoted(body) + u')'))
            missing << definition.left(300);
    }
    return missing;
}

TEST_P(PgFunctionDigestTest, TheServerHoldsTheProgramsDefinitions)
{
    if (!ready())
        return;
    // The functions are the whole server's: the test beside this one changes one of them once,
    // and the next connection restores it. A connection that finds a change is followed by one
    // more, which must find none.
    int bodies = 0;
    QStringList missing = definitionsNotHeld(*other(), &bodies);
    if (!missing.isEmpty())
        missing = definitionsNotHeld(*other(), &bodies);
    EXPECT_EQ(missing, QStringList());
    EXPECT_GT(bodies, 100);
}

// A server set up by a program whose definition of a function differed (here: a blank more in
// its body): the next connection makes it as this program defines it.
TEST_P(PgFunctionDigestTest, AChangedDefinitionReachesAServerAlreadySetUp)
{
    if (!ready())
        return;
    QStringList earlier = db::pgJetFunctionDefinitions();
    const QString astext = u"mervanta.mv_astext(text)"_s;
    const auto it = std::find_if(earlier.begin(), earlier.end(), [&](const QString& d) {
        return d.contains(astext) && d.contains(u"$$SELECT $1$$"_s);
    });
    ASSERT_NE(it, earlier.end());
    it->replace(u"$$SELECT $1$$"_s, u"$$SELECT  $1$$"_s);
    conn().backend().execute(*it);
    conn().backend().execute(
        u"CREATE OR REPLACE FUNCTION mervanta.support_digest() RETURNS text LANGUAGE sql "
        "IMMUTABLE AS $$SELECT '"_s +
        db::pgJetFunctionsDigest(earlier) + u"'::text$$"_s);
    const std::unique_ptr<db::Connection> next = other();
    expectOnServer(*next,
                   u"(SELECT prosrc FROM pg_proc WHERE oid = '"_s + astext +
                       u"'::regprocedure) = 'SELECT $1'"_s,
                   astext);
    expectOnServer(*next, u"mervanta.support_digest() = "_s + quoted(db::pgJetFunctionsDigest()),
                   u"digest"_s);
}

INSTANTIATE_TEST_SUITE_P(Server, PgFunctionDigestTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace

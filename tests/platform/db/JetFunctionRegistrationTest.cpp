#include "DbFixture.h"
#include "PgJetSignatures.h"
#include "platform/db/QueryRows.h"
#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/PgJetDefinitions.h"
#include "platform/db/jet/PgJetFunctions.h"

#include <QRegularExpression>
#include <QSet>

#include <climits>
#include <map>
#include <utility>

// The dialect's functions as each engine registers them, made from the function table: every
// function in every count of arguments its row allows; on the server, the forms made from the
// rows beside the ones written by hand, each signature once.
namespace {

// Each function and aggregate the server's definitions make, in their order, as
// "name(type, type)": the name in small letters, the parameters' defaults left out.
QStringList madeSignatures()
{
    static const QRegularExpression kHead(
        uR"(^CREATE OR REPLACE (?:FUNCTION|AGGREGATE) mervanta\.("?)(\w+)\1\((.*?)\) (?:RETURNS|\())"_s);
    QStringList made;
    for (const QString& definition : db::pgJetFunctionDefinitions()) {
        const QRegularExpressionMatch m = kHead.match(definition);
        if (!m.hasMatch())
            continue;
        QStringList types;
        for (const QString& param : m.captured(3).split(u", "_s, Qt::SkipEmptyParts))
            types << param.section(u" DEFAULT "_s, 0, 0).toLower();
        made << m.captured(2).toLower() + u'(' + types.join(u", "_s) + u')';
    }
    return made;
}

QStringList expectedSignatures()
{
    return QString::fromUtf8(kPgJetSignatures).split(u'\n', Qt::SkipEmptyParts);
}

// The derivation of the forms that take other types makes what the hand-written lists made, no
// signature more or less.
TEST(PgJetFunctionForms, MakeTheSignaturesOfTheList)
{
    const QStringList madeList = madeSignatures();
    const QSet<QString> made(madeList.begin(), madeList.end());
    const QStringList expectedList = expectedSignatures();
    const QSet<QString> expected(expectedList.begin(), expectedList.end());
    ASSERT_GT(expected.size(), 500);
    QStringList missing = (expected - made).values();
    QStringList added = (made - expected).values();
    missing.sort();
    added.sort();
    EXPECT_TRUE(missing.isEmpty()) << "not made: " << missing.join(u"; "_s).toStdString();
    // A new form is a change of what the server computes: it joins the list deliberately.
    EXPECT_TRUE(added.isEmpty()) << "not in PgJetSignatures.h: "
                                 << added.join(u"; "_s).toStdString();
}

// A signature made twice leaves only the later definition in force: a form made from a row
// would silently replace the hand-written one of the same types.
TEST(PgJetFunctionForms, MakeEachSignatureOnce)
{
    std::map<QString, int> times;
    for (const QString& s : madeSignatures())
        ++times[s];
    for (const auto& [signature, n] : times)
        EXPECT_EQ(n, 1) << signature.toStdString();
}

// Each form a row names is written by hand: the forms that take other types call it.
TEST(PgJetFunctionForms, EveryFormARowNamesIsWritten)
{
    const QStringList madeList = madeSignatures();
    const QSet<QString> made(madeList.begin(), madeList.end());
    for (const db::JetFunction* f : db::JetFunctionTable::functions()) {
        for (const QString& form : db::pgjet::serverWrittenForms(*f))
            EXPECT_TRUE(made.contains(form)) << form.toStdString();
    }
}

// StrReverse's text definition is written once; the server takes a number or a date for it as
// its text, made from its row.
TEST(PgJetFunctionForms, TakeANumberOrADateForATextFromTheRow)
{
    const QStringList made = madeSignatures();
    EXPECT_EQ(made.count(u"strreverse(text)"_s), 1);
    EXPECT_EQ(made.count(u"strreverse(double precision)"_s), 1);
    EXPECT_EQ(made.count(u"strreverse(timestamp)"_s), 1);
    const QStringList definitions = db::pgJetFunctionDefinitions();
    const auto definitionOf = [&](const QString& head) {
        for (const QString& d : definitions)
            if (d.startsWith(head))
                return d;
        return QString();
    };
    EXPECT_EQ(definitionOf(u"CREATE OR REPLACE FUNCTION mervanta.\"strreverse\"(timestamp)"_s),
              u"CREATE OR REPLACE FUNCTION mervanta.\"strreverse\"(timestamp) RETURNS citext "
              "LANGUAGE sql STABLE STRICT AS $$SELECT "
              "mervanta.\"strreverse\"(mervanta.mv_astext($1))$$"_s);
    // A date given for DateDiff's dates as a text or a day count, named in its error.
    EXPECT_EQ(definitionOf(u"CREATE OR REPLACE FUNCTION mervanta.\"datediff\"(text, text, "
                           "double precision)"_s),
              u"CREATE OR REPLACE FUNCTION mervanta.\"datediff\"(text, text, double precision) "
              "RETURNS bigint LANGUAGE sql STABLE STRICT AS $$SELECT "
              "mervanta.\"datediff\"($1, mervanta.mv_cdate($2, 'DateDiff'), "
              "mervanta.mv_daycount($3, 'DateDiff'))$$"_s);
    // Replace keeps its defaults, StrComp its Nulls looked at by itself.
    EXPECT_EQ(definitionOf(u"CREATE OR REPLACE FUNCTION mervanta.\"mv_replace\"(text, double "
                           "precision, text,"_s),
              u"CREATE OR REPLACE FUNCTION mervanta.\"mv_replace\"(text, double precision, text, "
              "double precision DEFAULT 1, double precision DEFAULT -1, double precision DEFAULT "
              "1) RETURNS citext LANGUAGE sql STABLE STRICT AS $$SELECT "
              "mervanta.\"mv_replace\"($1, mervanta.mv_astext($2), $3, $4, $5, $6)$$"_s);
    EXPECT_EQ(definitionOf(u"CREATE OR REPLACE FUNCTION mervanta.\"strcomp\"(text, timestamp)"_s),
              u"CREATE OR REPLACE FUNCTION mervanta.\"strcomp\"(text, timestamp) RETURNS integer "
              "LANGUAGE sql STABLE AS $$SELECT mervanta.\"strcomp\"($1, "
              "mervanta.mv_astext($2))$$"_s);
    EXPECT_EQ(definitionOf(u"CREATE OR REPLACE FUNCTION mervanta.\"instr\"(text, text, text)"_s),
              u"CREATE OR REPLACE FUNCTION mervanta.\"instr\"(text, text, text) RETURNS integer "
              "LANGUAGE sql STABLE STRICT AS $$SELECT mervanta.\"instr\"(mervanta.mv_number($1, "
              "'InStr'), $2, $3)$$"_s);
}

// The name a function of the table goes by on the server.
TEST(PgJetFunctionForms, NameTheServersFunctionFromTheRow)
{
    EXPECT_EQ(db::pgJetFunctionName(u"StrReverse"_s), u"mervanta.\"strreverse\""_s);
    EXPECT_EQ(db::pgJetFunctionName(u"LEFT"_s), u"mervanta.\"left\""_s);
    EXPECT_EQ(db::pgJetFunctionName(u"replace"_s), u"mervanta.mv_replace"_s);
    EXPECT_EQ(db::pgJetFunctionName(u"Sum"_s), u"Sum"_s);
    EXPECT_EQ(db::pgJetFunctionName(u"power"_s), u"mervanta.\"power\""_s);
    EXPECT_EQ(db::pgJetFunctionName(u"mv_daynumber"_s), u"mv_daynumber"_s);
    EXPECT_EQ(db::pgJetFunctionName(u"upper"_s), u"upper"_s);
}

class JetRegistrationTest : public DbTest
{
protected:
    // The counts of arguments each function takes on the connection's engine, by name in small
    // letters: least and most (INT_MAX: any).
    std::multimap<QString, std::pair<int, int>> registered()
    {
        const QString sql =
            GetParam() == Engine::Sqlite
                ? u"SELECT name, CASE WHEN narg < 0 THEN 0 ELSE narg END, "
                  "CASE WHEN narg < 0 THEN 2147483647 ELSE narg END FROM pragma_function_list"_s
                : u"SELECT p.proname::text, p.pronargs - p.pronargdefaults, CASE WHEN "
                  "p.provariadic <> 0 THEN 2147483647 ELSE p.pronargs END FROM pg_proc p JOIN "
                  "pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname IN ('mervanta', "
                  "'pg_catalog')"_s;
        std::multimap<QString, std::pair<int, int>> counts;
        for (const QVariantList& row : db::QueryRows(conn().backend(), sql))
            counts.emplace(row.value(0).toString().toLower(),
                           std::make_pair(row.value(1).toInt(), row.value(2).toInt()));
        return counts;
    }

    // The name the engine registers f by.
    QString registeredName(const db::JetFunction& f) const
    {
        QString name = QString::fromUtf16(f.name).toLower();
        if (GetParam() == Engine::Postgres) {
            name = db::pgJetFunctionName(name);
            name = name.mid(name.lastIndexOf(u'.') + 1).remove(u'"');
        }
        return name;
    }
};

TEST_P(JetRegistrationTest, EveryFunctionOfTheTableTakesEachCountOfItsForms)
{
    if (!ready())
        return;
    const std::multimap<QString, std::pair<int, int>> counts = registered();
    for (const db::JetFunction* f : db::JetFunctionTable::functions()) {
        const QString name = registeredName(*f);
        // Any number more: the first few of them.
        const int most = f->forms.most < 0 ? f->forms.least + 6 : f->forms.most;
        for (int n = f->forms.least; n <= most; ++n) {
            const auto [first, last] = counts.equal_range(name);
            EXPECT_TRUE(std::any_of(
                first, last,
                [n](const auto& c) { return c.second.first <= n && n <= c.second.second; }))
                << name.toStdString() << " of " << n << " arguments";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jet, JetRegistrationTest, allEngines(), EngineParamName());

// On the server: every signature of the list is there after a workstation connected.
class PgJetSignaturesTest : public DbTest
{
};

TEST_P(PgJetSignaturesTest, TheServerHoldsEverySignatureOfTheList)
{
    if (!ready())
        return;
    QStringList quoted;
    for (const QString& s : expectedSignatures())
        quoted << u'\'' + s + u'\'';
    const QVector<QVariantList> absent = db::QueryRows(
        conn().backend(),
        u"SELECT s FROM unnest(ARRAY[%1]::text[]) AS s WHERE to_regprocedure(format("
        "'mervanta.%I(%s)', split_part(s, '(', 1), replace(substr(s, strpos(s, '(') + 1, "
        "length(s) - strpos(s, '(') - 1), 'variadic ', ''))) IS NULL"_s.arg(quoted.join(u", "_s)));
    QStringList names;
    for (const QVariantList& row : absent)
        names << row.value(0).toString();
    EXPECT_TRUE(names.isEmpty()) << names.join(u"; "_s).toStdString();
}

// The server's LCase, UCase, StrComp and an operator's Like fold every letter by the program's
// own rule of case, also where the text's collation folds the ASCII letters alone (as every text
// of a database made with the C locale does).
TEST_P(PgJetSignaturesTest, TheRuleOfCaseHoldsWhateverTheDatabasesLocale)
{
    if (!ready())
        return;
    const QVector<QVariantList> rows = db::QueryRows(
        conn().backend(),
        u"SELECT lower('Ä' COLLATE \"C\"), mervanta.\"lcase\"('ÄBCＡ' COLLATE \"C\"), "
        "mervanta.\"ucase\"('äbcａ' COLLATE \"C\"), "
        "mervanta.strcomp('äbc' COLLATE \"C\", 'ÄBC' COLLATE \"C\", 1), "
        "x ~* ('^ä.$' COLLATE mervanta.mv_caseless) FROM (SELECT 'ÄB' COLLATE \"C\" AS x) s"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), u"Ä"_s); // the C locale's own folding
    EXPECT_EQ(rows[0].value(1).toString(), u"äbcａ"_s);
    EXPECT_EQ(rows[0].value(2).toString(), u"ÄBCＡ"_s);
    EXPECT_EQ(rows[0].value(3).toInt(), 0);
    EXPECT_TRUE(rows[0].value(4).toBool());
}

INSTANTIATE_TEST_SUITE_P(Jet, PgJetSignaturesTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace

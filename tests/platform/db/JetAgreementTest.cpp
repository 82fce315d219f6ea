#include "JetExpressions.h"
#include "JetShop.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetTranslator.h"
#include "platform/db/jet/SqliteFunctions.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <set>

// Both engines give one answer to whatever an operator writes: expressions of the old dialect made
// from a fixed seed, each run as an operator's statement on the local file and on the server over
// the same small shop, compared as the grid shows them. A disagreement is a fault of one engine.
//
// MERVANTA_JET_CASES sets how many expressions are made (3000), MERVANTA_JET_SEED the seed (2024,
// or "daily" for one that changes with the day),
// MERVANTA_JET_SHOWN how many disagreements are shown (30); MERVANTA_JET_ALL=1 fails on the
// classes left out below too.
namespace {

// What the place of each part takes, after parentheses and the choices (IIf's values, Nz,
// Switch's values, Choose's values stand where the choice stands).
template <typename F>
bool anyInPlace(const JetExpr& e, JetType place, F&& f, const JetExpr* parent = nullptr)
{
    if (f(e, place, parent))
        return true;
    for (size_t i = 0; i < e.parts.size(); ++i) {
        const JetExpr& part = e.parts[i];
        const bool passesOn = e.kind == JetExpr::Kind::Parens || (e.name == u"iif"_s && i > 0) ||
                              e.name == u"nz"_s || (e.name == u"switch"_s && i % 2 == 1) ||
                              (e.name == u"choose"_s && i > 0);
        if (anyInPlace(part, passesOn ? place : part.taken, f, &e))
            return true;
    }
    return false;
}

// Whether a part of the case's expression is such that f(part, place, parent).
template <typename F> bool anyPartOf(const JetAgreementCase& c, F&& f)
{
    const JetType top = c.form == JetForm::Where ? JetType::Boolean : JetType::Null;
    return anyInPlace(c.expr, top, f);
}

// Whether a part is Nz of one value whose "" for a Null the server's column does not give: of
// another value than a date or a number, or standing where it is neither taken as a text by a
// function nor only tested for Null (holder: what holds it, past parentheses; k: its place there).
bool nzOfNullDiffers(const JetExpr& e, const JetExpr* holder = nullptr, size_t k = 0)
{
    if (e.kind == JetExpr::Kind::Call && e.name == u"nz"_s && e.parts.size() == 1) {
        const JetType inner = e.parts.front().type;
        const db::JetFunction* f = holder && holder->kind == JetExpr::Kind::Call
                                       ? db::JetFunctionTable::function(holder->name)
                                       : nullptr;
        const bool asText = (f && (f->testsNull || f->param(int(k)) == db::JetParam::Text)) ||
                            (holder && holder->kind == JetExpr::Kind::Operator &&
                             (holder->name == u"is null"_s || holder->name == u"is not null"_s));
        if (!asText || !(inner == JetType::Date || inner == JetType::Number))
            return true;
    }
    const bool through = e.kind == JetExpr::Kind::Parens;
    for (size_t i = 0; i < e.parts.size(); ++i) {
        if (nzOfNullDiffers(e.parts[i], through ? holder : &e, through ? k : i))
            return true;
    }
    return false;
}

bool isChoice(const JetExpr& e)
{
    return e.kind == JetExpr::Kind::Call &&
           (e.name == u"iif"_s || e.name == u"switch"_s || e.name == u"choose"_s);
}

// What a failure names: the function whose words it is and the value it quotes
// (DateValue：“abc”), else its lead.
QString failureOf(const QString& answer)
{
    static const QRegularExpression function(u"^!数据库错误：(\\w+)：(“[^”]*”)?"_s);
    const QRegularExpressionMatch m = function.match(answer);
    return m.hasMatch() ? m.captured(0) : answer;
}

bool calls(const JetAgreementCase& c, const QString& function)
{
    return anyPartOf(c, [&](const JetExpr& e, JetType, const JetExpr*) {
        return e.kind == JetExpr::Kind::Call && e.name == function;
    });
}

// The classes of disagreement left out, each with its cause. Their expressions still run: a
// disagreement of one is counted under the first entry that applies, not failed; an entry that
// counts none is told so.
struct LeftOut
{
    const char* why;
    std::function<bool(const JetAgreementCase&)> applies;
    // When set, the entry takes only disagreements whose answers (as shown below) are such.
    std::function<bool(const QString& local, const QString& server)> answers = {};
};

const std::vector<LeftOut>& leftOut()
{
    using C = const JetAgreementCase&;
    using T = JetType;
    static const std::vector<LeftOut> list = {
        {"order: both fail, each on another part: the engines compute the parts of an expression "
         "in another order, and each tells the first that failed",
         [](C) { return true; },
         [](const QString& local, const QString& server) {
             return local.startsWith(u'!') && server.startsWith(u'!') &&
                    failureOf(local) != failureOf(server) && !local.contains(u"不存在"_s) &&
                    !server.contains(u"不存在"_s);
         }},
        {"order: a part that fails is computed on one engine alone: beside a Null, a False or a "
         "True that decides the whole (Null - x, x AND False, x OR True, IsNull, a choice), one "
         "engine leaves it out",
         [](C c) {
             return anyPartOf(c, [](const JetExpr& e, T, const JetExpr*) {
                 return e.text == u"Null"_s || e.name == u"isnull"_s || e.name == u"and"_s ||
                        e.name == u"or"_s || isChoice(e);
             });
         },
         [](const QString& local, const QString& server) {
             return local.startsWith(u'!') != server.startsWith(u'!');
         }},
        {"order: Nz's second value that fails: the local file computes it always, as the old "
         "engine computed a function's every argument; the server only where the first is Null",
         [](C c) {
             return anyPartOf(c, [](const JetExpr& e, T, const JetExpr*) {
                 return e.kind == JetExpr::Kind::Call && e.name == u"nz"_s && e.parts.size() == 2;
             });
         },
         [](const QString& local, const QString& server) {
             return local.startsWith(u'!') && !server.startsWith(u'!');
         }},
        {"types: Nz of a Null number is \"\" on the local file and Null on the server (the grid "
         "shows both empty); sorted or grouped by, the local file puts it last, the server first",
         [](C c) {
             return (c.form == JetForm::OrderBy || c.form == JetForm::GroupBy) && calls(c, u"nz"_s);
         }},
        {"order: a division by zero beside a dividend that is Null in a row (a column's Null): "
         "the server's \"/\" gives Null without looking at the divisor, the local file's check "
         "of the divisor fails first",
         [](C c) {
             return anyPartOf(c, [](const JetExpr& e, T, const JetExpr*) {
                 return e.kind == JetExpr::Kind::Operator && e.name == u"/"_s;
             });
         },
         [](const QString& local, const QString& server) {
             return local.contains(u"除数为零"_s) && !server.startsWith(u'!');
         }},
        {"types: IIf, Switch or Choose of a date and a number: the server's column has one type, "
         "the values' texts, where the local file keeps each row's own (the grid shows the same)",
         [](C c) {
             return anyPartOf(c, [](const JetExpr& e, T, const JetExpr*) { return isChoice(e); });
         },
         [](const QString& local, const QString& server) {
             static const QRegularExpression kind(u"(^\\[|\\| )[NTDB]:"_s);
             return QString(local).replace(kind, u"\\1"_s) ==
                    QString(server).replace(kind, u"\\1"_s);
         }},
        {"types: Nz of a Null without a second value is \"\" on the local file, as the old engine "
         "gave it, and Null on the server, whose column holds one type; what takes it next "
         "(a comparison, arithmetic, a column of its own) then differs (taken as a text by a "
         "function or only tested for Null, a date or a number is its text on both)",
         [](C c) { return nzOfNullDiffers(c.expr); }},
    };
    return list;
}

// One value as read and shown: what it is, its grid text, the value itself.
struct Cell
{
    enum class Kind { Null, Number, Text, Date, Boolean, Other } kind = Kind::Null;
    QString text;
    QVariant value;

    QString shown() const
    {
        static const char16_t* const marks[] = {u"Null", u"N:", u"T:", u"D:", u"B:", u"?:"};
        return kind == Kind::Null ? u"Null"_s : QString::fromUtf16(marks[int(kind)]) + text;
    }
};

Cell::Kind kindOf(const QVariant& v)
{
    if (v.isNull())
        return Cell::Kind::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return Cell::Kind::Number;
    case QMetaType::QString:
        return Cell::Kind::Text;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Cell::Kind::Date;
    case QMetaType::Bool:
        return Cell::Kind::Boolean;
    default:
        return Cell::Kind::Other;
    }
}

bool sameCell(const Cell& a, const Cell& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == Cell::Kind::Number) {
        // A sum's last bits may come out otherwise on either; the grid writes every digit of a
        // large number, those too.
        const double x = a.value.toDouble(), y = b.value.toDouble();
        return a.text == b.text ||
               std::fabs(x - y) <= 1e-12 * std::max({1.0, std::fabs(x), std::fabs(y)});
    }
    return a.text == b.text && (a.kind == Cell::Kind::Null || a.value == b.value);
}

// What a statement gave: its rows, or the lead line of its failure.
struct Answer
{
    bool failed = false;
    QString message;
    std::vector<std::vector<Cell>> rows;
};

Answer answerOf(db::Connection& c, const QString& statement)
{
    Answer answer;
    try {
        // What the query tool refuses before any engine reads it (a statement the old grammar
        // does not read) is refused alike on both.
        const QString refusal =
            db::JetTranslator(c.backend())
                .translate(statement, false, db::JetTranslator::Author::Operator)
                .refusal;
        if (!refusal.isEmpty())
            throw db::DbError(refusal);
        db::Recordset rs(c, statement);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            std::vector<Cell> row;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                const QVariant v = rs.value(i);
                row.push_back({kindOf(v), rs.text(i), v});
            }
            answer.rows.push_back(std::move(row));
        }
    } catch (const db::DbError& e) {
        answer.failed = true;
        answer.message = e.description().section(u'\n', 0, 0);
    }
    return answer;
}

// Column `column` of every row; or the failure.
QString shownColumn(const Answer& a, int column)
{
    if (a.failed)
        return u'!' + a.message;
    QStringList rows;
    for (const std::vector<Cell>& row : a.rows)
        rows << row[size_t(column)].shown();
    return u'[' + rows.join(u" | "_s) + u']';
}

QString shownRows(const Answer& a)
{
    if (a.failed)
        return u'!' + a.message;
    QStringList rows;
    for (const std::vector<Cell>& row : a.rows) {
        QStringList cells;
        for (const Cell& cell : row)
            cells << cell.shown();
        rows << cells.join(u',');
    }
    return u'[' + rows.join(u" | "_s) + u']';
}

bool sameRows(const std::vector<std::vector<Cell>>& a, const std::vector<std::vector<Cell>>& b,
              int column = -1)
{
    if (a.size() != b.size())
        return false;
    for (size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (size_t i = 0; i < a[r].size(); ++i) {
            if ((column < 0 || int(i) == column) && !sameCell(a[r][i], b[r][i]))
                return false;
        }
    }
    return true;
}

// Groups come in an order of the engine's own: compared as a set, in the order of what they
// show, then of their values (two groups may show the same).
void sortRows(Answer& a)
{
    std::sort(a.rows.begin(), a.rows.end(), [](const auto& x, const auto& y) {
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
            if (x[i].shown() != y[i].shown())
                return x[i].shown() < y[i].shown();
        }
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
            if (x[i].kind == Cell::Kind::Number && y[i].kind == Cell::Kind::Number &&
                x[i].value.toDouble() != y[i].value.toDouble())
                return x[i].value.toDouble() < y[i].value.toDouble();
        }
        return false;
    });
}

struct Disagreement
{
    const JetAgreementCase* c;
    QString local;
    QString server;
};

class Agreement
{
public:
    Agreement(db::Connection& local, db::Connection& server) : m_local(local), m_server(server) {}

    // The select items of one table, several to a statement; a statement that fails on either
    // engine is split until the failing items stand alone.
    void runItems(const std::vector<const JetAgreementCase*>& cases)
    {
        if (cases.empty())
            return;
        QStringList items;
        for (size_t i = 0; i < cases.size(); ++i)
            items << cases[i]->expr.text + u" AS 值"_s + QString::number(i + 1);
        const QString statement =
            u"SELECT "_s + items.join(u", "_s) + u" FROM "_s + cases.front()->table->name;
        const Answer local = run(m_local, statement);
        const Answer server = run(m_server, statement);
        if (local.failed || server.failed) {
            if (cases.size() == 1) {
                if (!local.failed || !server.failed || local.message != server.message)
                    disagree(*cases.front(), shownColumn(local, 0), shownColumn(server, 0));
                return;
            }
            const auto half = cases.begin() + std::ptrdiff_t(cases.size() / 2);
            runItems({cases.begin(), half});
            runItems({half, cases.end()});
            return;
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            if (!sameRows(local.rows, server.rows, int(i)))
                disagree(*cases[i], shownColumn(local, int(i)), shownColumn(server, int(i)));
        }
    }

    void runAlone(const JetAgreementCase& c)
    {
        const QString statement = jetCaseStatement(c);
        Answer local = run(m_local, statement);
        Answer server = run(m_server, statement);
        if (c.form == JetForm::GroupBy) {
            sortRows(local);
            sortRows(server);
        }
        const bool same = local.failed || server.failed
                              ? local.failed == server.failed && local.message == server.message
                              : sameRows(local.rows, server.rows);
        if (!same)
            disagree(c, shownRows(local), shownRows(server));
    }

    const std::vector<Disagreement>& disagreements() const { return m_disagreements; }
    int statements() const { return m_statements; }

private:
    Answer run(db::Connection& c, const QString& statement)
    {
        if (&c == &m_local)
            ++m_statements;
        return answerOf(c, statement);
    }

    void disagree(const JetAgreementCase& c, const QString& local, const QString& server)
    {
        m_disagreements.push_back({&c, local, server});
    }

    db::Connection& m_local;
    db::Connection& m_server;
    int m_statements = 0;
    std::vector<Disagreement> m_disagreements;
};

int environmentNumber(const char* name, int otherwise)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok ? n : otherwise;
}

// The seed the expressions are made from: MERVANTA_JET_SEED's number, or for "daily" one that
// changes with the day (UTC), so that the runs of successive days try other expressions; a
// failure names the seed that made it.
quint64 agreementSeed()
{
    if (qEnvironmentVariable("MERVANTA_JET_SEED") == u"daily"_s)
        return quint64(QDateTime::currentDateTimeUtc().date().toJulianDay());
    return quint64(environmentNumber("MERVANTA_JET_SEED", 2024));
}

QString formName(JetForm form)
{
    static const char16_t* const names[] = {u"item", u"aggregate", u"where", u"order by",
                                            u"group by"};
    return QString::fromUtf16(names[int(form)]);
}

class JetAgreementTest : public DbTest
{
};

TEST_P(JetAgreementTest, BothEnginesGiveOneAnswer)
{
    if (!ready())
        return;
    const int count = environmentNumber("MERVANTA_JET_CASES", 3000);
    const quint64 seed = agreementSeed();
    const bool all = environmentNumber("MERVANTA_JET_ALL", 0) != 0;

    std::unique_ptr<db::Connection> file = db::Connection::createSqlite(path());
    createShop(*file);
    createShop(conn());
    const std::unique_ptr<db::Connection> local = file->openReader(kShopTables);
    const std::unique_ptr<db::Connection> server = conn().openReader(kShopTables);

    std::vector<JetAgreementCase> cases;
    for (int n = 0; n < count; ++n)
        cases.push_back(makeJetCase(seed, n));

    Agreement agreement(*local, *server);
    // Select items and aggregates batched by table, six to a statement.
    std::map<std::pair<int, QString>, std::vector<const JetAgreementCase*>> batches;
    for (const JetAgreementCase& c : cases) {
        if (c.form == JetForm::Item || c.form == JetForm::Aggregate) {
            auto& batch = batches[{int(c.form), c.table->name}];
            batch.push_back(&c);
            if (batch.size() == 6) {
                agreement.runItems(batch);
                batch.clear();
            }
        } else {
            agreement.runAlone(c);
        }
    }
    for (const auto& [key, batch] : batches)
        agreement.runItems(batch);

    std::vector<const Disagreement*> found;
    std::vector<int> leftOutCounts(leftOut().size());
    std::map<const Disagreement*, const char*> leftOutAs; // with MERVANTA_JET_ALL: the entry
    for (const Disagreement& d : agreement.disagreements()) {
        const auto entry = std::find_if(leftOut().begin(), leftOut().end(), [&](const LeftOut& l) {
            return l.applies(*d.c) && (!l.answers || l.answers(d.local, d.server));
        });
        if (entry != leftOut().end() && !all)
            ++leftOutCounts[size_t(entry - leftOut().begin())];
        else
            found.push_back(&d);
        if (entry != leftOut().end())
            leftOutAs[&d] = entry->why;
    }
    std::cout << "Expressions: " << cases.size() << " made from seed " << seed << ", in "
              << agreement.statements() << " statements on each engine\n";
    for (size_t k = 0; k < leftOut().size(); ++k)
        std::cout << "Left out " << leftOutCounts[k] << ": " << leftOut()[k].why
                  << (leftOutCounts[k] == 0 ? " (none with this seed)" : "") << "\n";

    EXPECT_TRUE(found.empty()) << found.size() << " disagreements (seed " << seed << ")";
    const int shown = environmentNumber("MERVANTA_JET_SHOWN", 30);
    for (size_t i = 0; i < found.size() && int(i) < shown; ++i) {
        const Disagreement& d = *found[i];
        ADD_FAILURE() << "case " << d.c->number << " of seed " << seed << ", "
                      << formName(d.c->form).toStdString() << ": " << d.c->expr.text.toStdString()
                      << "\n  statement: " << jetCaseStatement(*d.c).toStdString()
                      << "\n  local file: " << d.local.toStdString()
                      << "\n  server:     " << d.server.toStdString()
                      << (leftOutAs.count(&d) ? "\n  left out as: " + std::string(leftOutAs[&d])
                                              : std::string());
    }
}

// UPDATEs through joins, made from pieces by the seed, as an administrator writes them: each
// runs on both engines in a transaction rolled back after it (a copy of the shop for each), and
// the rows it counted and the written table afterwards agree.
TEST_P(JetAgreementTest, BothEnginesUpdateThroughJoinsAlike)
{
    if (!ready())
        return;
    std::unique_ptr<db::Connection> file = db::Connection::createSqlite(path());
    createShop(*file);
    createShop(conn());
    struct Set
    {
        const char* table;
        const char* assignment;
    };
    // (A column of 产品, joined to several sales, is set from 产品 alone: one value for it.)
    const Set sets[] = {
        {"销货单", "销货单.数量 = 产品.库存数"},
        {"销货单", "数量 = 销货单.数量 + Len(产品.产品名称)"},
        {"销货单", "销货单.客户编号 = UCase(Left(产品.产品名称, 3)) & 'ä'"},
        {"销货单", "销货单.金额 = IIf(产品.颜色 Like '*木*', 产品.零售价 / 2, Null)"},
        {"销货单", "销货单.销货日期 = 销货单.销货日期 + 产品.库存数, 销货单.数量 = 0"},
        {"产品", "产品.颜色 = LCase(产品.产品代号) & 'Ｘ'"},
        {"产品", "产品.库存数 = 产品.库存数 * 2"},
        {"产品", "产品.产品名称 = StrConv(产品.产品名称, 3)"},
    };
    const char* const joins[] = {
        "产品 INNER JOIN 销货单 ON 产品.产品代号 = 销货单.产品代号",
        "销货单 INNER JOIN 产品 ON 销货单.产品代号 = 产品.产品代号",
        "(销货单 INNER JOIN 客户 ON 销货单.客户编号 = 客户.客户编号) INNER JOIN 产品 "
        "ON 产品.产品代号 = 销货单.产品代号 AND 客户.客户名称 Not Like '*Ltd'",
    };
    const char* const conditions[] = {"销货单.数量 > 1",
                                      "产品.产品名称 Like '*a*'",
                                      "销货单.客户编号 = 'k002'",
                                      "产品.颜色 IS NULL",
                                      "销货单.销货日期 >= #2024-2-1#",
                                      "产品.产品名称 Not Like '[!o]*'",
                                      "产品.产品名称 Like 'ＯＡＫ*'",
                                      "True"};
    auto answerOf = [](db::Connection& c, const QString& statement, const QString& table) {
        db::Transaction copy(c);
        QString answer;
        try {
            const int count =
                c.execute(db::JetTranslator(c.backend())
                              .translate(statement, false, db::JetTranslator::Author::Operator));
            answer = QString::number(count) + u'\n';
        } catch (const db::DbError& e) {
            return u'!' + e.description().section(u'\n', 0, 0);
        }
        return answer + gridOf(c, u"SELECT * FROM "_s + table);
    };
    quint64 draw = agreementSeed();
    auto below = [&draw](size_t n) {
        draw = draw * 6364136223846793005ULL + 1442695040888963407ULL;
        return size_t((draw >> 33) % n);
    };
    for (int n = 0; n < 40; ++n) {
        const Set& set = sets[below(std::size(sets))];
        const QString statement = u"UPDATE "_s + QString::fromUtf8(joins[below(std::size(joins))]) +
                                  u" SET "_s + QString::fromUtf8(set.assignment) + u" WHERE "_s +
                                  QString::fromUtf8(conditions[below(std::size(conditions))]);
        const QString table = QString::fromUtf8(set.table);
        EXPECT_EQ(answerOf(*file, statement, table), answerOf(conn(), statement, table))
            << statement.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Jet, JetAgreementTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

// The maker calls every function of the dialect in every argument count it takes, so that a
// function added to the engines is added to what the test makes.
TEST(JetAgreementMaker, CallsEveryFunctionOfTheDialect)
{
    const std::vector<JetSignature> made = madeJetFunctions();
    for (const auto& [name, args] : db::jetFunctionSignatures()) {
        const QString n = QString::fromLatin1(name);
        // The translation's own (operators, stored values) and the clock's.
        if (n.startsWith(u"mv_"_s) || n == u"regexp"_s || n == u"power"_s || n == u"now"_s ||
            n == u"date"_s || n == u"time"_s)
            continue;
        EXPECT_TRUE(std::any_of(
            made.begin(), made.end(),
            [&](const JetSignature& s) {
                return s.name == n && (s.most < 0 ? args < 0 : s.least <= args && args <= s.most);
            }))
            << name << " of " << args << " arguments";
    }
}

} // namespace

#include "JetShop.h"

#include "platform/db/jet/JetTranslator.h"
#include "platform/db/jet/JetWork.h"

#include <QDateTime>
#include <QRegularExpression>

#include <random>

// The shape of an operator's statement as a property over generated statements: every kind of
// node nested and chained, select lists whose items use the aliases of those before them once or
// many times, every form of Between, the comparisons and conversions the translation wraps. Each
// is translated to at most a fixed multiple of its own length, or refused in Chinese; never a
// crash; the work (characters and nodes counted) in proportion to the statement. The seeds are
// fixed, and one changes with the day (UTC); a failure names its seed.
namespace {

using Random = std::mt19937_64;

int below(Random& random, int n)
{
    return int(random() % quint64(n));
}

// Forms of one node around others: "%" stands for an expression.
const char* const kForms[] = {
    "(%)",
    "- %",
    "Not %",
    "Len(%)",
    "LCase(%)",
    "Nz(%, 0)",
    "IIf(%, 1, 0)",
    "IIf(% > 1, %, 0)",
    "% + 库存数",
    "% - %",
    "% * 2",
    "% / 库存数",
    "% \\ 3",
    "% Mod 7",
    "% ^ 1",
    "% & 产品名称",
    "% = 1",
    "% < 产品编码",
    "% Like 'a*'",
    "% Is Null",
    "% In (1, 2)",
    "% Between 0 And 9",
    "% Between #2020-01-01# And 'z'",
    "% Between 'a' And #2030-1-1#",
    "% Between % And %",
    "CStr(%) Between #2020-01-01# And 'z'",
    "% & '' Between 'a' And 'z'",
    "% In (SELECT 产品编码 FROM 产品)",
    "% > ALL (SELECT 库存数 FROM 产品)",
    "(SELECT Max(%) FROM 产品)",
    "% And 库存数 > 1",
    "% Or %",
    "% Xor 库存数 > 1",
    "CDate(%)",
    "Format(%, 'yyyy')",
    "Choose(1, %, %, %)",
    "Switch(% > 1, %, True, 0)",
    "Int(%)",
    "Year(%)",
    "CDbl(%)",
    "% & #2024-1-5#",
};

const char* const kLeaves[] = {"库存数", "产品名称", "零售价", "1", "'2021-5-1'", "#2024-1-5#",
                               "Null", "True", "产品编码", "'a'"};

// An expression of about depth levels; names: the aliases it may use.
QString expression(Random& random, int depth, const QStringList& names)
{
    if (depth <= 0) {
        if (!names.isEmpty() && below(random, 3) > 0)
            return names[below(random, int(names.size()))];
        return QString::fromUtf8(kLeaves[below(random, int(std::size(kLeaves)))]);
    }
    QString form = QString::fromUtf8(kForms[below(random, int(std::size(kForms)))]);
    // An operand of an operator in parentheses (most of the time), so that precedence does not
    // make most statements ones the grammar refuses.
    QString out;
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form[i] != u'%') {
            out += form[i];
            continue;
        }
        const QString inner = expression(random, depth - 1 - below(random, 2), names);
        const bool argument = i > 0 && (form[i - 1] == u'(' || form[i - 1] == u' ') &&
                              (form[i - 1] == u'(' || (i > 1 && form[i - 2] == u','));
        out += argument || below(random, 8) == 0 ? inner : u'(' + inner + u')';
    }
    return out;
}

// A statement: a select list whose items may use the aliases of those before them, chained or
// used many times in one item.
QString statement(Random& random)
{
    const int items = 1 + below(random, 12);
    const int depth = below(random, 7);
    QStringList list, names;
    for (int i = 0; i < items; ++i) {
        const QString name = u"a%1"_s.arg(i);
        QString item = expression(random, depth, names);
        // An alias used again and again: each use of the one before, several times.
        if (!names.isEmpty() && below(random, 3) == 0) {
            QStringList uses;
            for (int k = below(random, 6) + 2; k > 0; --k)
                uses << names.back();
            item = below(random, 2) ? uses.join(u" + "_s)
                                    : u"Choose(1, "_s + uses.join(u", "_s) + u')';
        }
        list << item + u" AS "_s + name;
        names << name;
    }
    QString s = u"SELECT "_s + list.join(u", "_s) + u" FROM 产品"_s;
    if (below(random, 2))
        s += u" WHERE "_s + expression(random, depth, {});
    return s;
}

quint64 dailySeed()
{
    return quint64(QDateTime::currentDateTimeUtc().date().toJulianDay());
}

class JetGeneratedShapeTest : public DbTest
{
};

TEST_P(JetGeneratedShapeTest, EveryStatementIsTranslatedWithinItsBoundOrRefusedInChinese)
{
    if (!ready())
        return;
    createShop(conn());
    db::Backend& backend = conn().backend();
    static const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
    for (const quint64 seed : {quint64(1), quint64(89), quint64(2027), dailySeed()}) {
        Random random(seed);
        int translated = 0, refused = 0;
        for (int i = 0; i < 300; ++i) {
            const QString s = statement(random);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", statement " + std::to_string(i) +
                         ": " + s.left(300).toStdString());
            QString refusal;
            qsizetype length = 0;
            try {
                const db::TranslatedStatement st =
                    db::JetTranslator(backend).translate(s, false,
                                                         db::JetTranslator::Author::Operator);
                refusal = st.refusal;
                length = st.sql.size();
            } catch (const db::DbError& e) {
                refusal = e.description();
            }
            const qsizetype bound = db::jet::JetOutputBound::boundOf(s.size(), true);
            if (refusal.isEmpty()) {
                ++translated;
                EXPECT_LE(length, bound);
            } else {
                ++refused;
                EXPECT_TRUE(refusal.contains(chinese) && !refusal.contains(u"内部错误"_s))
                    << refusal.toStdString();
            }
            // (A few units of work for each character the bound lets it write.)
            EXPECT_LT(db::JetTranslator::lastWork(), 100 * bound);
            if (HasFailure())
                return;
        }
        std::cout << "seed " << seed << ": " << translated << " translated, " << refused
                  << " refused\n";
        EXPECT_GT(translated, 0) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Jet, JetGeneratedShapeTest, allEngines(), EngineParamName());

} // namespace

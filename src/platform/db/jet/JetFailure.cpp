#include "JetFailure.h"

#include "SqliteFunctions.h"

#include "platform/db/PgReaderCalls.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// The program's names of the operators it writes as functions, and the operator the statement
// wrote for each.
struct OperatorName
{
    const char16_t* internal;
    const char16_t* written;
};
constexpr OperatorName kOperators[] = {
    {u"mv_plus", u"+"},  {u"mv_minus", u"-"},   {u"mv_cat", u"&"},
    {u"mv_join", u"&"},  {u"mv_idiv", u"\\"},   {u"mv_mod", u"Mod"},
    {u"mv_power", u"^"}, {u"mv_like", u"LIKE"}, {u"mv_concat", u"&"}};

const char16_t* operatorOf(const QString& name)
{
    for (const OperatorName& o : kOperators) {
        if (name.compare(QStringView(o.internal), Qt::CaseInsensitive) == 0)
            return o.written;
    }
    return nullptr;
}

// The function's name as the statement spells it (the engines name it in small letters).
QString spelledAsWritten(const QString& name, const QString& statement)
{
    const QRegularExpression call(u"\\b("_s + QRegularExpression::escape(name) + u")\\s*\\("_s,
                                  QRegularExpression::CaseInsensitiveOption |
                                      QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = call.match(statement);
    return m.hasMatch() ? m.captured(1) : name;
}

// A function both engines know, given arguments of a count or types it does not take.
QString argumentsText(const QString& function)
{
    return u"函数“"_s + function + u"”的参数个数或类型不对。"_s;
}

// A text of the program's own functions, which tell their failures in Chinese sentences (the
// engines' texts may quote Chinese names, never end so).
bool isOwnText(const QString& text)
{
    return text.endsWith(u'。');
}

// The word a syntax error is reported near, when the engine names one.
QString nearWord(const QString& engineText)
{
    static const QRegularExpression near(u"near \"([^\"]*)\""_s);
    const QRegularExpressionMatch m = near.match(engineText);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The first line for what the engine said of the statement, in the operator's words.
QString operatorLead(const DbError& error, const QString& statement)
{
    const QString& lead = error.lead();
    const QString& engine = error.engineText();

    static const QRegularExpression missingFunction(u"^函数“([^”]*)”不存在。$"_s);
    if (const QRegularExpressionMatch m = missingFunction.match(lead); m.hasMatch()) {
        const QString name = m.captured(1);
        if (const char16_t* op = operatorOf(name))
            return u"运算符“"_s + QString::fromUtf16(op) + u"”不能用于这些类型的值。"_s;
        if (isJetFunction(name.toLower().toUtf8().constData()))
            return argumentsText(spelledAsWritten(name, statement));
        return u"函数“"_s + spelledAsWritten(name, statement) + u"”不存在。"_s;
    }
    static const QRegularExpression wrongCount(
        u"^wrong number of arguments to function ([^(]+)\\(\\)"_s);
    if (const QRegularExpressionMatch m = wrongCount.match(engine); m.hasMatch())
        return argumentsText(spelledAsWritten(m.captured(1), statement));
    if (engine.startsWith(u"operator does not exist"_s)) {
        static const QRegularExpression op(u"operator does not exist: \\S+ (\\S+) "_s);
        const QRegularExpressionMatch m = op.match(engine);
        return u"运算符“"_s + (m.hasMatch() ? m.captured(1) : u"?"_s) +
               u"”不能用于这些类型的值。"_s;
    }
    static const QRegularExpression denied(
        u"^permission denied for (?:table|view|relation|materialized view) (.+)$"_s);
    if (const QRegularExpressionMatch m = denied.match(engine); m.hasMatch())
        return PgReaderCalls::relationRefusal(m.captured(1));
    // The local file's parser takes fewer levels than the old engine did.
    if (engine.contains(u"parser stack overflow"_s) ||
        engine.contains(u"Expression tree is too large"_s))
        return u"语句嵌套太深：本地数据文件读不了这么多层括号、函数或子查询。"_s;
    if (engine.startsWith(u"UNION types"_s) || engine.contains(u"types cannot be matched"_s))
        return u"UNION 各查询同一列的值的类型不相容。"_s;
    if (lead == u"语句有语法错误。"_s) {
        // A word the translation added (its ORDER BY, say) is not the operator's: the statement
        // ended before it was whole.
        const QString word = nearWord(engine);
        if (!word.isEmpty() && !statement.contains(word, Qt::CaseInsensitive))
            return u"语句有语法错误：语句不完整。"_s;
        if (engine.contains(u"incomplete input"_s) || engine.contains(u"at end of input"_s))
            return u"语句有语法错误：语句不完整。"_s;
        return lead;
    }
    if (!lead.isEmpty())
        return lead;
    if (isOwnText(engine))
        return engine;
    return u"数据库不能执行这条语句。"_s;
}

} // namespace

DbError OperatorStatementFailure(const DbError& error, const QString& statement)
{
    // A failure the translation found itself: one text of its own, before any engine.
    if (error.statement().isEmpty() && error.engineText().isEmpty())
        return DbError(error.lead().isEmpty() ? error.description() : error.lead(), QString(),
                       statement);
    const QString lead = operatorLead(error, statement);
    // The engine's text once: not again below a lead that is that text; the program's schema and
    // its names for operators as the statement wrote them.
    QString engine = lead == error.engineText() ? QString() : error.engineText();
    static const QRegularExpression schema(u"\\bmervanta\\."_s);
    engine.remove(schema);
    for (const OperatorName& o : kOperators)
        engine.replace(QString::fromUtf16(o.internal),
                       u"“"_s + QString::fromUtf16(o.written) + u"”"_s, Qt::CaseInsensitive);
    return DbError(lead, engine, statement);
}

} // namespace db

#include "JetFailure.h"

#include "JetFunctionTable.h"
#include "SqliteFunctions.h"

#include "platform/db/PgReaderCalls.h"

#include <QRegularExpression>
#include <QStringList>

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

// The server's operators and the dialect's spelling of each the statement may have written.
struct ServerOperator
{
    const char16_t* server;
    const char16_t* written;
};
constexpr ServerOperator kServerOperators[] = {
    {u"||", u"&"},      {u"~~", u"LIKE"}, {u"~~*", u"LIKE"}, {u"!~~", u"LIKE"},
    {u"!~~*", u"LIKE"}, {u"%", u"Mod"},   {u"!=", u"<>"}};

// The server's names of the values' types, the longest first, and the dialect's name of each.
struct TypeName
{
    const char16_t* server;
    const char16_t* dialect;
};
constexpr TypeName kTypes[] = {
    {u"timestamp(0) without time zone", u"日期/时间"},
    {u"timestamp without time zone", u"日期/时间"},
    {u"timestamp with time zone", u"日期/时间"},
    {u"time without time zone", u"日期/时间"},
    {u"character varying", u"文本"},
    {u"double precision", u"数字"},
    {u"timestamp", u"日期/时间"},
    {u"interval", u"日期/时间"},
    {u"citext", u"文本"},
    {u"text", u"文本"},
    {u"varchar", u"文本"},
    {u"character", u"文本"},
    {u"bpchar", u"文本"},
    {u"smallint", u"数字"},
    {u"integer", u"数字"},
    {u"bigint", u"数字"},
    {u"numeric", u"数字"},
    {u"real", u"数字"},
    {u"boolean", u"是/否"},
    {u"bytea", u"二进制"},
    {u"blob", u"二进制"},
};

// A word standing alone in a text: not a part of a longer name.
QRegularExpression wordPattern(const QString& word)
{
    return QRegularExpression(u"(?<![\\w.])"_s + QRegularExpression::escape(word) + u"(?!\\w)"_s,
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

bool containsWord(const QString& text, const QString& word)
{
    return text.contains(wordPattern(word));
}

// The dialect's name of one of the server's types (with a size or not); empty for none known.
QString dialectType(QString server)
{
    server = server.trimmed();
    static const QRegularExpression size(u"\\(\\d+(?:,\\s*\\d+)?\\)$"_s);
    if (!server.startsWith(u"timestamp(0)"_s))
        server.remove(size);
    for (const TypeName& t : kTypes) {
        if (server.compare(QStringView(t.server), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(t.dialect);
    }
    return {};
}

// The server's type words of an engine's text in the dialect's names, but for a word the
// statement itself wrote (a column may be called so).
QString withDialectTypes(QString text, const QString& statement)
{
    for (const TypeName& t : kTypes) {
        const QString server = QString::fromUtf16(t.server);
        if (containsWord(statement, server))
            continue;
        static const QString sized = u"(?:\\(\\d+(?:,\\s*\\d+)?\\))?"_s;
        const QRegularExpression typed(u"(?<![\\w.])"_s + QRegularExpression::escape(server) +
                                           (server.startsWith(u"timestamp"_s) ? QString() : sized) +
                                           u"(?!\\w)"_s,
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
        text.replace(typed, QString::fromUtf16(t.dialect));
    }
    return text;
}

// The words of the program's own making that never reach the operator: its schema, its
// functions and hidden keys, the conversions and comparisons it writes around his values.
bool carriesProgramWord(const QString& text, const QString& statement)
{
    static const QRegularExpression programWord(
        u"mv_|mervanta|pg_|::|\\b(?:collate|nocase|cast|_rowkey|rowid|citext|timestamp|"
        u"double precision|without time zone|bytea|sqlite\\w*|\\w*_pkey|\\w*_key)\\b"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator it = programWord.globalMatch(text);
    while (it.hasNext()) {
        const QString word = it.next().captured(0);
        if (!statement.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The function's name as the statement spells it (the engines name it in small letters); empty
// when the statement calls no function of that name.
QString calledAs(const QString& name, const QString& statement)
{
    const QRegularExpression call(
        u"(?<![\\w.])("_s + QRegularExpression::escape(name) + u")\\s*\\("_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = call.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

// A name as the statement spells it (his letter case), where it writes it.
QString spelledAsWritten(const QString& name, const QString& statement)
{
    const qsizetype at = statement.indexOf(name, 0, Qt::CaseInsensitive);
    return at < 0 ? name : statement.mid(at, name.size());
}

// A function the engines know for some arguments: one of the dialect (a row of its table, in
// any letter case), or one of the program's own that the local file registers by its name and
// an operator may call as well (power, which the translation writes for "^", say).
bool isKnownFunction(const QString& name)
{
    return JetFunctionTable::function(name) != nullptr ||
           isJetFunction(name.toLower().toUtf8().constData());
}

// A function both engines know, given arguments of a count or types it does not take.
QString argumentsText(const QString& function)
{
    return u"函数“"_s + function + u"”的参数个数或类型不对。"_s;
}

QString mismatchText()
{
    return u"标准表达式中数据类型不匹配。"_s;
}

QString unionTypesText()
{
    return u"UNION 各查询同一列的值的类型不相容。"_s;
}

// The types of a list the engine wrote ("integer, citext"), in the dialect's names joined by 和.
QString dialectTypes(const QString& list)
{
    QStringList names;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString name = dialectType(part);
        if (name.isEmpty())
            return {};
        if (!names.contains(name))
            names << name;
    }
    return names.join(u"和"_s);
}

QString operatorText(const QString& op, const QString& types)
{
    return u"运算符“"_s + op + u"”不能用于"_s + (types.isEmpty() ? u"这些类型的值"_s : types) +
           u"。"_s;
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
    static const QRegularExpression near(u"near \"(\"?)([^\"]*)\\1\""_s);
    const QRegularExpressionMatch m = near.match(engineText);
    return m.hasMatch() ? m.captured(2) : QString();
}

// A function the engine does not have for these arguments: named as he wrote it; one the
// translation wrote around his values tells that the values' types do not go together.
QString missingFunctionLead(const QString& name, const QString& engine, const QString& statement)
{
    static const QRegularExpression arguments(u"\\(([^()]*(?:\\([^()]*\\)[^()]*)*)\\)"_s);
    const QRegularExpressionMatch args = arguments.match(engine);
    const QString types = args.hasMatch() ? dialectTypes(args.captured(1)) : QString();
    if (const char16_t* op = operatorOf(name))
        return operatorText(QString::fromUtf16(op), types);
    QString function = name;
    if (function.startsWith(u"mv_"_s, Qt::CaseInsensitive))
        function = function.mid(3);
    const QString written = calledAs(function, statement);
    if (!written.isEmpty())
        return isKnownFunction(function) ? argumentsText(written)
                                         : u"函数“"_s + written + u"”不存在。"_s;
    // Not his call: the conversion the translation wrote for a UNION's column or his values.
    return containsWord(statement, u"union"_s) ? unionTypesText() : mismatchText();
}

// "operator does not exist: timestamp without time zone * integer": the operator between the
// types (or before the one type).
QString missingOperatorLead(const QString& engine, const QString& statement)
{
    static const QRegularExpression form(u"^operator (?:does not exist|is not unique): (.*)$"_s);
    const QRegularExpressionMatch m = form.match(engine);
    if (!m.hasMatch())
        return mismatchText();
    const QStringList tokens = m.captured(1).split(u' ', Qt::SkipEmptyParts);
    static const QRegularExpression opToken(u"^[-+*/<>=~!@#%^&|`?]+$"_s);
    qsizetype at = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (opToken.match(tokens[i]).hasMatch()) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return mismatchText();
    QString op = tokens[at];
    for (const ServerOperator& s : kServerOperators) {
        if (op == QStringView(s.server))
            op = QString::fromUtf16(s.written);
    }
    const QString left = dialectType(tokens.mid(0, at).join(u' '));
    const QString right = dialectType(tokens.mid(at + 1).join(u' '));
    // An operator the translation wrote (a truth value's test, say) is not his to be named.
    const bool his = op.front().isLetter() ? containsWord(statement, op) : statement.contains(op);
    if (!his)
        return mismatchText();
    QString types = left.isEmpty() || left == right ? right : left + u"和"_s + right;
    if ((at > 0 && left.isEmpty()) || right.isEmpty())
        types.clear();
    return operatorText(op, types);
}

// A name the engine quoted ("column reference "x" is ambiguous") or wrote after a prefix.
QString quotedOrAfter(const QString& engine, const QString& prefix)
{
    const qsizetype from = engine.indexOf(u'"');
    const qsizetype to = from < 0 ? -1 : engine.indexOf(u'"', from + 1);
    if (to > from)
        return engine.mid(from + 1, to - from - 1);
    return engine.startsWith(prefix) ? engine.mid(prefix.size()).trimmed() : QString();
}

// The column as he wrote it: "销货单.客户名" the engine says is 客户名 where he wrote no table.
QString columnAsWritten(const QString& column, const QString& statement)
{
    if (column.contains(u'.') && !statement.contains(column, Qt::CaseInsensitive))
        return spelledAsWritten(column.section(u'.', -1), statement);
    return spelledAsWritten(column, statement);
}

bool isHiddenKey(const QString& column)
{
    const QString last = column.section(u'.', -1);
    return last == u"_rowkey"_s || last.compare(u"rowid"_s, Qt::CaseInsensitive) == 0;
}

// What the engines say of the statement's shape (its columns, groups, subqueries, UNION parts)
// and of its values, in the operator's words; empty for a text of neither.
QString shapeLead(const QString& engine, const QString& statement)
{
    // A column more than one of the tables has.
    if (engine.startsWith(u"ambiguous column name: "_s) ||
        (engine.startsWith(u"column reference "_s) && engine.endsWith(u" is ambiguous"_s))) {
        const QString column = quotedOrAfter(engine, u"ambiguous column name: "_s);
        return u"字段“"_s + spelledAsWritten(column, statement) +
               u"”可能引用了查询中多个表中的字段。"_s;
    }
    // The hidden key every table of the program has, which a view or another table lacks.
    static const QRegularExpression keyless(
        u"^(?:column \"?([^\"]+?)\"?\\._rowkey does not exist|no such column: (.+)\\.rowid)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = keyless.match(engine); m.hasMatch())
        return PgReaderCalls::relationRefusal(
            spelledAsWritten(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1), statement));
    // A column neither grouped nor in an aggregate.
    if (engine.contains(u"must appear in the GROUP BY clause"_s)) {
        const QString column = quotedOrAfter(engine, u"column "_s);
        if (isHiddenKey(column))
            return GroupedStarText();
        return u"字段“"_s + columnAsWritten(column, statement) +
               u"”既不在 GROUP BY 子句中，也不在合计函数中。"_s;
    }
    if (engine.startsWith(u"HAVING clause on a non-aggregate query"_s) ||
        engine.startsWith(u"a GROUP BY clause is required before HAVING"_s))
        return u"HAVING 子句只能用于分组或合计的查询。"_s;
    // An aggregate in an aggregate, in WHERE or in GROUP BY.
    if (engine.startsWith(u"misuse of aggregate"_s) ||
        engine.startsWith(u"aggregate function calls cannot be nested"_s) ||
        engine.startsWith(u"aggregate functions are not allowed in"_s))
        return u"合计函数用错了地方：合计函数不能嵌套，也不能用在 WHERE 或 GROUP BY 子句中。"_s;
    // The parts of a UNION.
    if (engine.contains(u"do not have the same number of result columns"_s) ||
        engine.contains(u"query must have the same number of columns"_s))
        return u"UNION 各查询选出的字段个数不同。"_s;
    if (engine.startsWith(u"UNION types"_s) || engine.startsWith(u"INTERSECT types"_s) ||
        engine.startsWith(u"EXCEPT types"_s))
        return unionTypesText();
    if (engine.contains(u"types"_s) && engine.contains(u"cannot be matched"_s))
        return mismatchText();
    // Subqueries.
    if (engine.startsWith(u"sub-select returns"_s) ||
        engine.startsWith(u"subquery has too many columns"_s) ||
        engine.startsWith(u"subquery must return only one column"_s) ||
        engine.startsWith(u"subquery has too few columns"_s) ||
        engine.startsWith(u"only a single result allowed for a SELECT"_s) ||
        // (the local file's check of a subquery taken as a value names the rows it reads)
        (engine.startsWith(u"table mv_rows has "_s) && engine.endsWith(u"values for 1 columns"_s)))
        return u"子查询只能选出一个字段。"_s;
    if (engine.startsWith(u"more than one row returned by a subquery"_s))
        return u"子查询最多只能返回一条记录。"_s;
    // A column number of ORDER BY or GROUP BY past the statement's columns.
    static const QRegularExpression position(
        u"(ORDER|GROUP) BY (?:term out of range|position (-?\\d+) is not in select list)"_s);
    if (const QRegularExpressionMatch m = position.match(engine); m.hasMatch())
        return m.captured(1) + u" BY 子句中的列号超出了查询选出的字段个数。"_s;
    if (engine.startsWith(u"table name "_s) && engine.endsWith(u" specified more than once"_s))
        return u"表“"_s + quotedOrAfter(engine, QString()) +
               u"”在 FROM 子句中出现了多次：请给每一次起不同的别名。"_s;
    // Values of a type the place does not take.
    static const QRegularExpression input(
        u"^invalid input syntax for (?:type )?([^:]+): \"(.*)\"$"_s);
    if (const QRegularExpressionMatch m = input.match(engine); m.hasMatch()) {
        const QString type = dialectType(m.captured(1));
        return u"标准表达式中数据类型不匹配：“"_s + m.captured(2) + u"”不能作为"_s +
               (type.isEmpty() ? u"这种类型的值"_s : type) + u"。"_s;
    }
    if (engine.startsWith(u"cannot cast type"_s) || engine.startsWith(u"argument of "_s) ||
        engine.startsWith(u"could not identify "_s) ||
        engine.startsWith(u"could not determine data type"_s) ||
        engine.startsWith(u"datatype mismatch"_s) || engine.startsWith(u"类型不符"_s))
        return mismatchText();
    if (engine.startsWith(u"date/time field value out of range"_s) ||
        engine.startsWith(u"timestamp out of range"_s) || engine.startsWith(u"date out of range"_s))
        return u"日期/时间超出范围。"_s;
    // What a statement that changes data stores.
    if (engine.startsWith(u"value too long for type"_s) ||
        engine.startsWith(u"string or blob too big"_s))
        return u"值太长：超出了字段的大小。"_s;
    static const QRegularExpression notNull(
        u"^(?:NOT NULL constraint failed: (\\S+)|null value in column \"([^\"]+)\")"_s);
    if (const QRegularExpressionMatch m = notNull.match(engine); m.hasMatch()) {
        const QString column =
            m.captured(1).isEmpty() ? m.captured(2) : m.captured(1).section(u'.', -1);
        return u"字段“"_s + column + u"”不能为空。"_s;
    }
    static const QRegularExpression unique(u"^UNIQUE constraint failed: (?:[^.,]+\\.)?([^,]+)$"_s);
    if (const QRegularExpressionMatch m = unique.match(engine); m.hasMatch())
        return u"字段“"_s + m.captured(1) + u"”的值重复：表中已有这个值的记录。"_s;
    if (engine.startsWith(u"UNIQUE constraint failed"_s) ||
        engine.startsWith(u"duplicate key value violates unique constraint"_s))
        return u"值重复：表中已有这个值的记录。"_s;
    // A value of another type stored into a column.
    static const QRegularExpression stored(
        u"^column \"([^\"]+)\" is of type (.+) but expression is of type (.+)$"_s);
    if (const QRegularExpressionMatch m = stored.match(engine); m.hasMatch()) {
        const QString column = dialectType(m.captured(2));
        const QString value = dialectType(m.captured(3));
        if (!column.isEmpty() && !value.isEmpty())
            return u"字段“"_s + m.captured(1) + u"”的类型是"_s + column + u"，不能存入"_s + value +
                   u"。"_s;
        return mismatchText();
    }
    if (engine.contains(u" is of type "_s))
        return mismatchText();
    // An INSERT's values against its columns.
    static const QRegularExpression counts(u"^\\d+ values for \\d+ columns$"_s);
    if (counts.match(engine).hasMatch() ||
        engine.startsWith(u"INSERT has more expressions than target columns"_s) ||
        engine.startsWith(u"INSERT has more target columns than expressions"_s))
        return u"INSERT 语句中值的个数与字段的个数不同。"_s;
    static const QRegularExpression twice(u"^column \"([^\"]+)\" specified more than once$"_s);
    if (const QRegularExpressionMatch m = twice.match(engine); m.hasMatch())
        return u"字段“"_s + m.captured(1) + u"”在语句中出现了多次。"_s;
    // What a statement that makes tables or columns names a second time.
    static const QRegularExpression tableExists(
        u"^(?:relation|table) \"?([^\"]+?)\"? already exists$"_s);
    if (const QRegularExpressionMatch m = tableExists.match(engine); m.hasMatch())
        return u"表“"_s + m.captured(1) + u"”已经存在。"_s;
    static const QRegularExpression columnExists(
        u"^(?:column \"([^\"]+)\" of relation \"[^\"]+\" already exists|duplicate column name: (.+))$"_s);
    if (const QRegularExpressionMatch m = columnExists.match(engine); m.hasMatch())
        return u"字段“"_s + (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)) +
               u"”已经存在。"_s;
    if (engine.startsWith(u"type \""_s) && engine.endsWith(u"\" does not exist"_s))
        return u"语句有语法错误。"_s;
    return {};
}

// The first line for what the engine said of the statement, in the operator's words.
QString operatorLead(const DbError& error, const QString& statement)
{
    const QString& lead = error.lead();
    const QString& engine = error.engineText();

    static const QRegularExpression missingFunction(u"^函数“([^”]*)”不存在。$"_s);
    if (const QRegularExpressionMatch m = missingFunction.match(lead); m.hasMatch())
        return missingFunctionLead(m.captured(1), engine, statement);
    static const QRegularExpression wrongCount(
        u"^wrong number of arguments to function ([^(]+)\\(\\)"_s);
    if (const QRegularExpressionMatch m = wrongCount.match(engine); m.hasMatch())
        return missingFunctionLead(m.captured(1), QString(), statement);
    // A call the server cannot choose one of its functions for.
    static const QRegularExpression notUnique(
        u"^function (?:\\w+\\.)?\"?(\\w+)\"?\\(.*\\) is not unique$"_s);
    if (const QRegularExpressionMatch m = notUnique.match(engine); m.hasMatch())
        return missingFunctionLead(m.captured(1), engine, statement);
    if (engine.startsWith(u"operator does not exist"_s) ||
        engine.startsWith(u"operator is not unique"_s))
        return missingOperatorLead(engine, statement);
    static const QRegularExpression denied(
        u"^permission denied for (?:table|view|relation|materialized view) (.+)$"_s);
    if (const QRegularExpressionMatch m = denied.match(engine); m.hasMatch())
        return PgReaderCalls::relationRefusal(m.captured(1));
    // The local file's parser takes fewer levels than the old engine did.
    if (engine.contains(u"parser stack overflow"_s) ||
        engine.contains(u"Expression tree is too large"_s))
        return u"语句嵌套太深：本地数据文件读不了这么多层括号、函数或子查询。"_s;
    if (engine.startsWith(u"stack depth limit exceeded"_s))
        return u"语句嵌套太深：数据库服务器读不了这么多层括号、函数或子查询。"_s;
    if (const QString shape = shapeLead(engine, statement); !shape.isEmpty())
        return shape;
    // A column or table he named that is not there, in his letters.
    static const QRegularExpression missingName(u"^(字段|表)“([^”]*)”不存在。$"_s);
    if (const QRegularExpressionMatch m = missingName.match(lead); m.hasMatch())
        return m.captured(1) + u"“"_s + spelledAsWritten(m.captured(2), statement) + u"”不存在。"_s;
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

// The engine's text in the operator's terms: his operators for the program's functions, the
// dialect's type names; none where it would still name a word of the program's making.
QString engineLine(QString engine, const QString& statement)
{
    static const QRegularExpression schema(u"\\bmervanta\\."_s);
    engine.remove(schema);
    for (const OperatorName& o : kOperators)
        engine.replace(QString::fromUtf16(o.internal),
                       u"“"_s + QString::fromUtf16(o.written) + u"”"_s, Qt::CaseInsensitive);
    // The program's own spelling of a function he called (its replace, say): his.
    static const QRegularExpression ownFunction(u"\\bmv_(\\w+)(?=\\()"_s);
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch m = ownFunction.match(engine, from);
        if (!m.hasMatch())
            break;
        const QString written = calledAs(m.captured(1), statement);
        if (written.isEmpty()) {
            from = m.capturedEnd();
            continue;
        }
        engine.replace(m.capturedStart(), m.capturedLength(), written);
        from = m.capturedStart() + written.size();
    }
    // A name as the translation quoted it: near ""客户名"".
    static const QRegularExpression quoted(u"\"\"([^\"]*)\"\""_s);
    engine.replace(quoted, u"\"\\1\""_s);
    engine = withDialectTypes(engine, statement);
    if (carriesProgramWord(engine, statement))
        return {};
    // A word the engine was sent that he did not write.
    const QString word = nearWord(engine);
    if (!word.isEmpty() && !statement.contains(word, Qt::CaseInsensitive))
        return {};
    return engine;
}

// A failure's text without the lines that name a statement (the one the engine was sent, or his
// own, which is told once, last).
QString withoutStatementLines(const QString& text, const QString& statement)
{
    QStringList kept;
    for (const QString& line : text.split(u'\n')) {
        if (!line.startsWith(u"语句："_s) && line != statement)
            kept << line;
    }
    return kept.join(u'\n');
}

} // namespace

QString GroupedStarText()
{
    return u"用 * 选出的字段不能分组：请在 SELECT 中列出 GROUP BY 的字段和合计函数。"_s;
}

DbError OperatorStatementFailure(const DbError& error, const QString& statement)
{
    // A failure the translation or a check found itself: one text of its own, before any engine,
    // never with the statement as it was translated.
    if (error.statement().isEmpty() && error.engineText().isEmpty())
        return DbError(withoutStatementLines(
                           error.lead().isEmpty() ? error.description() : error.lead(), statement),
                       QString(), statement);
    QString lead = operatorLead(error, statement);
    if (carriesProgramWord(lead, statement))
        lead = u"数据库不能执行这条语句。"_s;
    // The engine's text once: not again below a lead that is that text.
    const QString engine =
        lead == error.engineText() ? QString() : engineLine(error.engineText(), statement);
    return DbError(lead, engine, statement);
}

} // namespace db

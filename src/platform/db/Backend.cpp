#include "Backend.h"

#include "DbError.h"
#include "jet/JetEngineSql.h"

using namespace Qt::StringLiterals;

namespace db {

namespace {

QString savepointName(int level)
{
    return u"mv_%1"_s.arg(level);
}

} // namespace

QString Backend::quoteIdentifier(const QString& name)
{
    QString out = name;
    out.replace(u'"', u"\"\""_s);
    return u'"' + out + u'"';
}

QString Backend::nullSafeEquals(const QString& lhs, const QString& rhs) const
{
    return jet::engineSql(engine()).nullSafeEquals(lhs, rhs);
}

QString Backend::nullsOrder(bool descending) const
{
    return jet::engineSql(engine()).nullsOrder(descending);
}

QString Backend::columnDefinition(const ColumnDefinition& column) const
{
    return quoteIdentifier(column.name) + u' ' +
           columnTypeSql(column.type, column.size, column.autoKey) + column.constraints;
}

void Backend::createTable(const QString& table, const QVector<ColumnDefinition>& columns,
                          const QStringList& constraints, bool ifNotExists)
{
    QStringList items = hiddenColumns();
    for (const ColumnDefinition& c : columns)
        items << columnDefinition(c);
    items += constraints;
    execute(u"CREATE TABLE "_s + (ifNotExists ? u"IF NOT EXISTS "_s : QString()) +
            quoteIdentifier(table) + u" ("_s + items.join(u", "_s) + u')');
    columnsMade(table, columns);
    schemaChanged();
}

void Backend::addColumn(const QString& table, const ColumnDefinition& column)
{
    execute(u"ALTER TABLE "_s + quoteIdentifier(table) + u" ADD COLUMN "_s +
            columnDefinition(column));
    columnsMade(table, {column});
    schemaChanged();
}

void Backend::reconnected()
{
    if (!m_reconnected)
        return;
    try {
        m_reconnected();
    } catch (const DbError&) {
        // The action that reconnected goes on; the handler's work waits for the next loss.
    }
}

void Backend::beginLevel(int level)
{
    if (level <= 1)
        beginTransaction();
    else
        runControl(u"SAVEPOINT "_s + savepointName(level));
}

void Backend::commitLevel(int level)
{
    if (level <= 1)
        commitTransaction();
    else
        runControl(u"RELEASE SAVEPOINT "_s + savepointName(level));
}

void Backend::rollbackLevel(int level)
{
    if (level <= 1) {
        rollbackTransaction();
    } else {
        const QString name = savepointName(level);
        runControl(u"ROLLBACK TO SAVEPOINT "_s + name + u"; RELEASE SAVEPOINT "_s + name);
    }
}

QString ReaderPasswordRefusal()
{
    return u"只有管理员才能查询用户密码!"_s;
}

namespace {
int g_readerLimit = 5 * 60 * 1000;
int g_readerSpentBeforeStart = 0;
qint64 g_readerResultLimit = qint64(512) * 1024 * 1024;
} // namespace

qint64 ReaderResultLimit()
{
    return g_readerResultLimit;
}

void SetReaderResultLimit(qint64 bytes)
{
    g_readerResultLimit = bytes;
}

int ReaderStatementLimit()
{
    return g_readerLimit;
}

void SetReaderStatementLimit(int milliseconds)
{
    g_readerLimit = milliseconds;
}

int ReaderTimeSpentBeforeStart()
{
    return g_readerSpentBeforeStart;
}

void SetReaderTimeSpentBeforeStart(int milliseconds)
{
    g_readerSpentBeforeStart = milliseconds;
}

QString ReaderFunctionRefusal(const QString& function)
{
    return u"只能查询数据，不能调用函数 "_s + function + u'。';
}

QString ReaderLikePatternRefusal(bool tooLong)
{
    return tooLong ? u"LIKE 的模式太长：最多 %1 个字符。"_s.arg(kReaderPatternChars)
                   : u"LIKE 的模式只能是写在语句中的文字（最多 %1 个字符），不能是字段或表达式。"_s.arg(
                         kReaderPatternChars);
}

namespace {

// "5 分钟", "1.5 秒"
QString limitSpan(qint64 milliseconds)
{
    return milliseconds % 60000 == 0 ? u"%1 分钟"_s.arg(milliseconds / 60000)
                                     : u"%1 秒"_s.arg(double(milliseconds) / 1000);
}

} // namespace

QString ReaderWithRefusal(bool recursive)
{
    return recursive ? u"不能执行递归查询（WITH RECURSIVE）。"_s
                     : u"查询语句不能用 WITH：请把 WITH 中的查询写成 FROM 后面的子查询。"_s;
}

QString QueryTooComplexText()
{
    return u"查询太复杂：别名或表达式在语句中一层套一层地重复使用，数据库读不了这么长的语句。"
           u"请少用嵌套的别名，或把查询分成几步。"_s;
}

QString InterruptedText()
{
    return u"语句已被取消。"_s;
}

bool WasInterrupted(const DbError& error)
{
    return error.lead() == InterruptedText();
}

QString ReaderTimeoutText(qint64 milliseconds)
{
    return u"查询超时：语句执行超过了 "_s + limitSpan(milliseconds) + u"，已被取消。"_s;
}

QString ReaderTimeoutEngineText()
{
    return u"canceling statement due to statement timeout"_s;
}

namespace {

// The first name an engine's text writes between double quotes: relation "产品" does not exist.
QString quotedName(const QString& text)
{
    const qsizetype from = text.indexOf(u'"');
    const qsizetype to = from < 0 ? -1 : text.indexOf(u'"', from + 1);
    return to < 0 ? QString() : text.mid(from + 1, to - from - 1);
}

// The name between a prefix and a suffix: "column t.x does not exist".
QString nameBetween(const QString& text, const QString& prefix, const QString& suffix)
{
    if (!text.startsWith(prefix))
        return {};
    const qsizetype end = text.indexOf(suffix, prefix.size());
    return end < 0 ? QString() : text.mid(prefix.size(), end - prefix.size()).trimmed();
}

QString namedText(const QString& what, const QString& name)
{
    // A hidden insertion key the translation asked for is the program's name, not the
    // operator's (a view has none): he is not told of it.
    const QString last = name.section(u'.', -1);
    if (name.isEmpty() || last == u"_rowkey"_s ||
        last.compare(u"rowid"_s, Qt::CaseInsensitive) == 0)
        return {};
    return what + u"“"_s + name + u"”不存在。"_s;
}

QString syntaxErrorText()
{
    return u"语句有语法错误。"_s;
}

QString divisionByZeroText()
{
    return u"除数为零。"_s;
}

QString outOfRangeText()
{
    return u"数值超出范围。"_s;
}

// The server's words, told by the SQLSTATE.
QString serverFailureText(const QString& text, const QByteArray& state)
{
    if (state == "42P01") // relation "x" does not exist; missing FROM-clause entry for table "x"
        return namedText(u"表"_s, quotedName(text));
    if (state == "42703") { // column "x" does not exist; column t.x does not exist
        const QString quoted = quotedName(text);
        return namedText(u"字段"_s, quoted.isEmpty()
                                        ? nameBetween(text, u"column "_s, u" does not exist"_s)
                                        : quoted);
    }
    if (state == "42883") { // function x(integer) does not exist (not: operator does not exist)
        QString name = nameBetween(text, u"function "_s, u"("_s);
        name = name.mid(name.lastIndexOf(u'.') + 1); // without the schema
        return namedText(u"函数"_s, name.remove(u'"'));
    }
    // (A mark of a value the statement is not given one for, as an operator may write "?".)
    if (state == "42601" || state == "42P02")
        return syntaxErrorText();
    if (state == "22012")
        return divisionByZeroText();
    if (state == "22003")
        return outOfRangeText();
    return {};
}

// The local engine's words, and those of the program's own functions on it.
QString localFailureText(const QString& text)
{
    static const QString kNoSuch[][2] = {{u"no such table: "_s, u"表"_s},
                                         {u"no such column: "_s, u"字段"_s},
                                         {u"no such function: "_s, u"函数"_s}};
    for (const auto& [prefix, what] : kNoSuch) {
        if (text.startsWith(prefix))
            return namedText(what, text.mid(prefix.size()).trimmed());
    }
    // (A table SELECT ... INTO would make under the engine's own name is refused before.)
    if (const QString reserved = u"object name reserved for internal use: "_s;
        text.startsWith(reserved))
        return ReservedTableRefusal(text.mid(reserved.size()).trimmed());
    if (text.startsWith(u"more than "_s) && text.endsWith(u" aggregate terms"_s))
        return EngineTextInChinese(text);
    if (text.endsWith(u"syntax error"_s) || text == u"incomplete input"_s ||
        text.startsWith(u"unrecognized token"_s))
        return syntaxErrorText();
    // The program's own functions say it in the server's words or, as some did, in Chinese.
    if (text == u"division by zero"_s || text == divisionByZeroText())
        return divisionByZeroText();
    if (text == u"integer overflow"_s || text.endsWith(u"out of range"_s) ||
        text == u"数值超出整数范围。"_s)
        return outOfRangeText();
    return {};
}

} // namespace

QString ReservedTableRefusal(const QString& table)
{
    const bool reserved = table.startsWith(u"sqlite_"_s, Qt::CaseInsensitive) ||
                          table.startsWith(u"pg_"_s, Qt::CaseInsensitive);
    return reserved ? u"表名“"_s + table + u"”是数据库保留给自己的名字，不能用来建表。"_s
                    : QString();
}

QString StatementFailureText(const QString& engineText, const QByteArray& sqlState)
{
    return sqlState.isEmpty() ? localFailureText(engineText)
                              : serverFailureText(engineText, sqlState);
}

QString ReaderLetGoText(qint64 milliseconds)
{
    return u"查询已超过 "_s + limitSpan(milliseconds) +
           u"，其余的记录不再读取。表格中是已经读到的记录。"_s;
}

QString ReaderColumnsRefusal(int columns)
{
    const QString limit = u"查询结果最多 %1 列"_s.arg(kReaderColumns);
    return columns < 0 ? limit + u'。' : limit + u"，这条语句有 %1 列。"_s.arg(columns);
}

QString ReaderShapeRefusal(const QStringList& headings)
{
    if (headings.size() > kReaderColumns)
        return ReaderColumnsRefusal(int(headings.size()));
    for (const QString& heading : headings) {
        if (heading.size() > kReaderHeadingChars)
            return u"查询结果的列标题最多 %1 个字符：“%2…”太长。"_s.arg(kReaderHeadingChars)
                .arg(heading.left(kReaderHeadingChars / 2));
    }
    return QString();
}

QString ReaderResultTooLargeText(qint64 bytes)
{
    const QString size = bytes % (1024 * 1024) == 0 ? u"%1 MB"_s.arg(bytes / (1024 * 1024))
                                                    : u"%1 字节"_s.arg(bytes);
    return u"查询结果太大：读出的数据超过了 "_s + size +
           u"，其余的行不再读取。请缩小查询的范围。"_s;
}

} // namespace db

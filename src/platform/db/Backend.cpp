#include "Backend.h"

using namespace Qt::StringLiterals;

namespace db {

namespace {

QString savepointName(int level)
{
    return u"mv_%1"_s.arg(level);
}

} // namespace

QString Backend::quoteIdentifier(const QString& name) const
{
    QString out = name;
    out.replace(u'"', u"\"\""_s);
    return u'"' + out + u'"';
}

QString Backend::limitClause(int rows) const
{
    return u"LIMIT %1"_s.arg(rows);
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

QString ReaderFunctionRefusal(const QString& function)
{
    return u"只能查询数据，不能调用函数 "_s + function + u'。';
}

namespace {

// "5 分钟", "1.5 秒"
QString limitSpan(qint64 milliseconds)
{
    return milliseconds % 60000 == 0 ? u"%1 分钟"_s.arg(milliseconds / 60000)
                                     : u"%1 秒"_s.arg(double(milliseconds) / 1000);
}

} // namespace

QString ReaderTimeoutText(qint64 milliseconds)
{
    return u"查询超时：语句执行超过了 "_s + limitSpan(milliseconds) + u"，已被取消。"_s;
}

QString ReaderLetGoText(qint64 milliseconds)
{
    return u"查询已超过 "_s + limitSpan(milliseconds) +
           u"，其余的记录不再读取。表格中是已经读到的记录。"_s;
}

QString ReaderResultTooLargeText(qint64 bytes)
{
    const QString size = bytes % (1024 * 1024) == 0 ? u"%1 MB"_s.arg(bytes / (1024 * 1024))
                                                    : u"%1 字节"_s.arg(bytes);
    return u"查询结果太大：读出的数据超过了 "_s + size +
           u"，其余的行不再读取。请缩小查询的范围。"_s;
}

} // namespace db

#include "DbError.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>
#include <vector>

namespace db {

DbError::DbError(QString description, Cause cause)
    : m_description(std::move(description)), m_utf8(m_description.toUtf8()), m_cause(cause)
{
}

namespace {

// A text told the user quotes at most this many characters of what the engines said: their
// texts may quote a value a statement made, of megabytes.
constexpr qsizetype kToldChars = 300;

QString shortened(const QString& text)
{
    if (text.size() <= kToldChars)
        return text;
    qsizetype end = kToldChars;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QStringLiteral("…");
}

QString composed(const QString& lead, const QString& engineText, const QString& statement)
{
    QStringList lines;
    if (!lead.isEmpty())
        lines << shortened(lead);
    // (Not again below a lead that says it.)
    const QString told = EngineTextInChinese(engineText);
    if (!engineText.isEmpty() && told != lead)
        lines << QStringLiteral("数据库错误：") + shortened(told);
    if (!statement.isEmpty())
        lines << QStringLiteral("语句：") + statement;
    return lines.join(u'\n');
}

} // namespace

QString EngineTextInChinese(const QString& engineText)
{
    // The engines' texts a user can meet, each as the engine says it (a name or a type it names
    // kept), in his words.
    struct Told
    {
        const char16_t* pattern;
        const char16_t* chinese; // \1: what the pattern took
    };
    static const Told kTold[] = {
        {u"^statement too long$", u"语句太长。"},
        // (A hidden insertion key the translation asked for is no name of the user's.)
        {u"^no such column: (?!.*(?:\\b(?i:rowid)|_rowkey)$)(.+)$", u"字段“\\1”不存在。"},
        {u"^no such table: (.+)$", u"表“\\1”不存在。"},
        {u"^no such function: (.+)$", u"函数“\\1”不存在。"},
        {u"^more than (\\d+) aggregate terms$", u"查询太复杂：一条语句最多有 \\1 个合计函数。"},
        {u"^object name reserved for internal use: (.+)$", u"名字“\\1”是数据库保留给自己的。"},
        {u"^Expression tree is too large \\(maximum depth (\\d+)\\)$",
         u"表达式嵌套太深：最多 \\1 层。"},
        {u"^parser stack overflow$", u"语句嵌套太深，读不了。"},
        {u"^too many columns in result set$", u"查询结果的列太多。"},
        {u"^too many columns on (.+)$", u"“\\1”的列太多。"},
        {u"^canceling statement due to statement timeout$", u"语句执行超时，已被取消。"},
        {u"^canceling statement due to user request$", u"语句已被取消。"},
        {u"^interrupted$", u"语句已被取消。"},
        {u"^aggregate function calls cannot contain set-returning function calls",
         u"合计函数中不能用返回多行的函数。"},
        {u"^aggregate function calls cannot contain window function calls",
         u"合计函数中不能用窗口函数。"},
        {u"^(?:out of memory|Out of memory)", u"数据库的内存不够，语句不能执行。"},
        {u"^function (.+) does not exist$", u"函数 \\1 不存在。"},
        {u"^(?:date/time field value|timestamp|date) out of range", u"日期/时间超出范围。"},
        {u"^(?:.+ )?out of range$", u"数值超出范围。"},
        {u"^integer overflow$", u"数值超出范围。"},
        {u"^value out of range: (?:overflow|underflow)$", u"数值超出范围。"},
        {u"^division by zero$", u"除数为零。"},
        {u"^more than one row returned by a subquery", u"子查询最多只能返回一条记录。"},
        {u"^string or \\S+ too big$", u"值太长，超出了数据库的上限。"},
        {u"^temporary file size exceeds temp_file_limit \\((\\d+)kB\\)$",
         u"临时文件超过了上限（\\1 KB）。"},
    };
    static const std::vector<std::pair<QRegularExpression, QString>> told = [] {
        std::vector<std::pair<QRegularExpression, QString>> list;
        for (const Told& t : kTold)
            list.emplace_back(QRegularExpression(QString::fromUtf16(t.pattern)),
                              QString::fromUtf16(t.chinese));
        return list;
    }();
    for (const auto& [pattern, chinese] : told) {
        const QRegularExpressionMatch m = pattern.match(engineText);
        if (m.hasMatch())
            return QString(chinese).replace(QStringLiteral("\\1"), m.captured(1));
    }
    return engineText;
}

DbError::DbError(QString lead, QString engineText, QString statement)
    : DbError(composed(lead, engineText, statement))
{
    m_lead = std::move(lead);
    m_engineText = std::move(engineText);
    m_statement = std::move(statement);
}

DbError DbError::withStatement(const QString& statement) const
{
    if (m_statement.isEmpty())
        return *this;
    DbError told(m_lead, m_engineText, statement);
    told.m_cause = m_cause;
    return told;
}

QString LockWaitText()
{
    return QStringLiteral("其他工作站正在使用这些数据，请稍后再试。");
}

QString PasswordRefusedText()
{
    return QStringLiteral("数据库服务器拒绝了密码");
}

QString ConnectionLostText()
{
    return QStringLiteral("与服务器的连接已断开，正在重新连接……");
}

DbError ConnectionLostError(bool inTransaction)
{
    QString text = ConnectionLostText();
    if (inTransaction)
        text += QStringLiteral("\n这次操作没有完成，什么也没有保存，请重新操作。");
    return DbError(text, DbError::Cause::Connection);
}

DbError ConnectionLostAtCommitError()
{
    return DbError(
        ConnectionLostText() +
            QStringLiteral("\n连接在保存的最后一步断开：请重新查询，看这次保存是否已经完成。"),
        DbError::Cause::Connection);
}

DbError ServerUnreachableError(const QString& host)
{
    return DbError(QStringLiteral("无法连接数据库服务器 %1：服务器没有响应。\n"
                                  "请确认服务器已经开机、数据库服务已经启动、网络畅通，然后再试。")
                       .arg(host),
                   DbError::Cause::Connection);
}

DbError ServerStartingError(const QString& host)
{
    return DbError(
        QStringLiteral("数据库服务器 %1 正在启动或停止，暂时不能连接，请稍后再试。").arg(host),
        DbError::Cause::Connection);
}

QString ChangedMeanwhileText()
{
    return QStringLiteral("其他工作站同时修改了这些数据，这次操作没有完成，请重新操作。");
}

QString WriteOutsideSaveText()
{
    return QStringLiteral("写入不在保存的事务中。");
}

bool IsConnectionState(const QByteArray& sqlState)
{
    // 57P01 ended by the administrator (or a fast shutdown), 57P02 by a crash of another
    // session, 57P03 the server cannot take connections now, 57P04 the database was dropped,
    // 57P05 the session sat idle past the server's limit.
    return sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" ||
           sqlState == "57P03" || sqlState == "57P04" || sqlState == "57P05";
}

std::optional<DbError> ToldByState(const QByteArray& sqlState, bool inTransaction)
{
    // A lock held elsewhere past the wait limit.
    if (sqlState == "55P03")
        return DbError(LockWaitText(), DbError::Cause::OtherWorkstation);
    // A deadlock the server broke by failing us, or a change made meanwhile.
    if (sqlState == "40P01")
        return DbError(LockWaitText(), DbError::Cause::Conflict);
    if (sqlState == "40001")
        return DbError(ChangedMeanwhileText(), DbError::Cause::Conflict);
    if (IsConnectionState(sqlState))
        return ConnectionLostError(inTransaction);
    return std::nullopt;
}

} // namespace db

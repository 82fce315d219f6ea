#include "DbError.h"

#include <QStringList>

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
    if (!engineText.isEmpty())
        lines << QStringLiteral("数据库错误：") + shortened(engineText);
    if (!statement.isEmpty())
        lines << QStringLiteral("语句：") + statement;
    return lines.join(u'\n');
}

} // namespace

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
    return DbError(m_lead, m_engineText, statement);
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

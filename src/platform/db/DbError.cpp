#include "DbError.h"

#include <QStringList>

namespace db {

DbError::DbError(QString description)
    : m_description(std::move(description)), m_utf8(m_description.toUtf8())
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

} // namespace db

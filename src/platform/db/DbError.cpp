#include "DbError.h"

#include <QStringList>

namespace db {

DbError::DbError(QString description)
    : m_description(std::move(description)), m_utf8(m_description.toUtf8())
{
}

namespace {

QString composed(const QString& lead, const QString& engineText, const QString& statement)
{
    QStringList lines;
    if (!lead.isEmpty())
        lines << lead;
    if (!engineText.isEmpty())
        lines << QStringLiteral("数据库错误：") + engineText;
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

} // namespace db

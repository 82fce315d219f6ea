#include "DbError.h"

namespace db {

DbError::DbError(QString description)
    : m_description(std::move(description)), m_utf8(m_description.toUtf8())
{
}

QString LockWaitText()
{
    return QStringLiteral("其他工作站正在使用这些数据，请稍后再试。");
}

} // namespace db

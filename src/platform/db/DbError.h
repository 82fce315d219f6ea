#pragma once

#include <QString>
#include <exception>

namespace db {

// Every failure of the data layer: opening, translating, reading, converting, writing.
// description() is what the user is shown.
class DbError : public std::exception
{
public:
    explicit DbError(QString description);
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

} // namespace db

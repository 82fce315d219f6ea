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

// How long a statement waits for a row or the file another workstation holds before it fails,
// on both engines: a save never waits forever, and the operator can try again.
constexpr int kLockWaitMilliseconds = 5000;

// The sentence a failure for want of a lock begins with.
QString LockWaitText();

} // namespace db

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
    // A statement's failure, told in one form: what the user is told first (may be empty), the
    // engine's own text on a line of its own ("数据库错误：…"), then the statement ("语句：…").
    DbError(QString lead, QString engineText, QString statement);
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    const QString& lead() const noexcept { return m_lead; }
    const QString& engineText() const noexcept { return m_engineText; }
    // The statement the failure names; empty when it names none.
    const QString& statement() const noexcept { return m_statement; }
    // The same failure told with statement in place of the one the engine was sent (the
    // statement as its writer wrote it, not as translated); a failure that names no statement
    // is told as it is.
    DbError withStatement(const QString& statement) const;

private:
    QString m_lead;
    QString m_engineText;
    QString m_statement;
    QString m_description;
    QByteArray m_utf8;
};

// How long a statement waits for a row or the file another workstation holds before it fails,
// on both engines: a save never waits forever, and the operator can try again.
constexpr int kLockWaitMilliseconds = 5000;

// The sentence a failure for want of a lock begins with.
QString LockWaitText();

// The words a connection's failure begins with when the server refused the password.
QString PasswordRefusedText();

} // namespace db

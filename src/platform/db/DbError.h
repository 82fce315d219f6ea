#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace db {

// Every failure of the data layer: opening, translating, reading, converting, writing.
// description() is what the user is shown.
class DbError : public std::exception
{
public:
    // What failed: the statement itself (told with the engine's words and the statement), or
    // something a clerk meets whatever he did, told in the program's words alone: the connection
    // to the server, or another workstation's work on the same rows: a lock it held past the
    // wait, or a conflict the server ended by failing this transaction (a deadlock's victim, or a
    // change made meanwhile), after which the transaction may be run again whole; or the rows
    // read reaching the reader's bound on bytes, where the rows before it stand.
    enum class Cause { Statement, Connection, OtherWorkstation, Conflict, ReadBound };

    explicit DbError(QString description, Cause cause = Cause::Statement);
    // A statement's failure, told in one form: what the user is told first (may be empty), the
    // engine's own text on a line of its own ("数据库错误：…"), then the statement ("语句：…").
    DbError(QString lead, QString engineText, QString statement);
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    Cause cause() const noexcept { return m_cause; }
    // The connection to the server is gone, or could not be made again: the next action
    // connects anew.
    bool connectionLost() const noexcept { return m_cause == Cause::Connection; }
    // The server failed the transaction for another one's work at the same moment: nothing of it
    // stays, and the same work run again whole (reading its rows again) may go through.
    bool conflict() const noexcept { return m_cause == Cause::Conflict; }
    // The rows read together passed the reader's bound: the rows before them were read whole.
    bool readBound() const noexcept { return m_cause == Cause::ReadBound; }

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
    Cause m_cause = Cause::Statement;
};

// How long a statement waits for a row or the file another workstation holds before it fails,
// on both engines: a save never waits forever, and the operator can try again.
constexpr int kLockWaitMilliseconds = 5000;

// The engine's own text of a failure as the user is told it (on the line "数据库错误："): the
// texts either engine says in English that a user can meet, in Chinese; any other as it is.
QString EngineTextInChinese(const QString& engineText);

// The sentence a failure for want of a lock begins with.
QString LockWaitText();

// The words a connection's failure begins with when the server refused the password.
QString PasswordRefusedText();

// What a clerk is told when the connection to the server broke during what he did; his next
// action connects again. inTransaction: a save was under way, and nothing of it was written.
QString ConnectionLostText();
DbError ConnectionLostError(bool inTransaction);
// The connection broke while a save was being committed: whether it was written cannot be told.
DbError ConnectionLostAtCommitError();
// The server cannot be reached (no answer at its address), or it is starting or stopping.
DbError ServerUnreachableError(const QString& host);
DbError ServerStartingError(const QString& host);
// Another workstation changed the rows a transaction read since it began (serialization).
QString ChangedMeanwhileText();
// A write outside the save runner's attempt, where a test requires every write inside one
// (Backend::requireRuns).
QString WriteOutsideSaveText();

// Whether the server's SQLSTATE means the session ended: the administrator or a shutdown ended
// it, the server could not take it, or the connection itself failed (class 08).
bool IsConnectionState(const QByteArray& sqlState);
// The failures a clerk meets whatever he did, told by the server's SQLSTATE in the program's
// words alone, never with the server's text or the statement: a lock another workstation held
// past the wait, a deadlock the server broke, a change made meanwhile, the session ended
// (inTransaction: a save was under way). nullopt for any other state.
std::optional<DbError> ToldByState(const QByteArray& sqlState, bool inTransaction);

} // namespace db

#pragma once

#include <QDate>
#include <QString>
#include <functional>

class CMervantaApp;

// Backup, restore and compaction of the run's database. The one place that decides by engine:
// the local database is an SQLite file in the data folder; the server database (network mode) is
// backed up into the same kind of file, restored from one (local backups too) and vacuumed.
//
// Each operation either completes or leaves the database as it was, and says why in *error.
class CDatabaseMaintenance
{
public:
    explicit CDatabaseMaintenance(CMervantaApp& app);

    // data folder + "ERP.db"
    QString DatabaseFile() const;
    // Where the compacted copy is written before it takes the database's place.
    QString CompactionFile() const;

    // Whether path is the local database file or one of the files SQLite keeps beside it
    // (-wal, -shm, -journal), under any name (a hard link, a bind mount): the connection's own,
    // never to be written, nor opened in this process outside the connection (closing it would
    // drop the connection's locks). Decided without opening path.
    bool IsDatabaseFile(const QString& path) const;

    // "ERP备份(2009年03月07日).db", "ERP备份(2009).db"
    static QString ProposedBackupName(const QDate& today);
    static QString ProposedRestoreName(int year);

    // A consistent copy of the database at target; an existing file there is replaced only when
    // the copy is complete.
    bool Backup(const QString& target, QString* error);

    // Puts the database at source in place of the current one. The file must be one of this
    // program's databases: a copy of it, brought to the current schema, must hold every table
    // the program needs, each defined as the program defines it (columns, types, constraints,
    // defaults), and nothing else; statistics in the file are not taken. The reason of a refusal
    // names the table and the column or constraint. The current database stays until the
    // restored one is in and opens, and the connection is reopened on it. On the server the
    // file's tables replace the server's in one transaction, on the same connection.
    bool Restore(const QString& source, QString* error);

    // Writes a compacted copy, on the disk before it is renamed over the database file (on the
    // server: vacuums the database's tables); a copy a killed compaction left is replaced. The
    // operator is marked offline ("离线") first and the connection is closed afterwards whatever
    // the outcome (the program ends next); on failure the database file is untouched and no
    // copy is left behind.
    bool Compact(QString* error);

    // How the process ends after a compaction: at once, without the orderly shutdown. Tests
    // install their own.
    static void SetProcessExit(std::function<void(int)> handler);
    static void ExitProcess(int code);

private:
    bool IsServerDatabase() const;
    void MarkOperatorLeaving();

    CMervantaApp& m_app;
};

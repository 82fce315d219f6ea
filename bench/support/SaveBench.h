#pragma once

// What the benchmarks of a save share: on the program's side the connection of one measured save
// and the context the saver takes, on the hand-written side the frame of its transaction.

#include "BenchSupport.h"
#include "platform/db/Connection.h"
#include "posting/PostingContext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace bench {

// The connection of one measured save on a shop made afresh before it. The one of the save
// before is closed (with its checkpoint) outside the timing, as the hand-written side closes its
// own.
class SaveConnection
{
public:
    // Closes the connection of the save before, then makes the shop of that name afresh (its file
    // replaced) and opens it.
    db::Connection& Reopen(QString (*makeShop)(const QString& name), const QString& name)
    {
        m_connection.reset();
        m_connection = db::Connection::openSqlite(makeShop(name));
        return *m_connection;
    }

private:
    std::unique_ptr<db::Connection> m_connection;
};

// The administrator 张三 saving at now in the first of the warehouses (codes and names), the
// shop's files in the run's folder.
inline CPostingContext savingContext(db::Connection& connection, const QDateTime& now,
                                     const QStringList& codes, const QStringList& names)
{
    using namespace Qt::StringLiterals;
    CPostingContext context;
    context.connection = &connection;
    context.operatorName = u"张三"_s;
    context.now = now;
    context.warehouseCode = codes.front();
    context.warehouseName = names.front();
    context.warehouseCodes = codes;
    context.warehouseNames = names;
    context.dataFolder = runFolder().path() + u'/';
    context.appFolder = context.dataFolder;
    return context;
}

// One measured hand-written save, made while the timing is paused: the database opened and the
// header row inserted untimed; the timing resumes with the transaction. Commit ends it and
// closes the database outside the timing.
class RawSave
{
public:
    RawSave(benchmark::State& state, const QString& database, const char* headerInsert)
        : m_state(state)
    {
        check(sqlite3_open(database.toUtf8().constData(), &m_db), m_db);
        exec(m_db, headerInsert);
        m_key = sqlite3_last_insert_rowid(m_db);
        m_state.ResumeTiming();
        exec(m_db, "BEGIN IMMEDIATE");
    }
    RawSave(const RawSave&) = delete;
    RawSave& operator=(const RawSave&) = delete;
    ~RawSave()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }

    sqlite3* Db() const { return m_db; }
    // The header row's key.
    sqlite3_int64 Key() const { return m_key; }

    // Prepares the header row's update (one ? for its key) and runs it.
    void UpdateHeader(const char* sql)
    {
        sqlite3_stmt* header = nullptr;
        check(sqlite3_prepare_v2(m_db, sql, -1, &header, nullptr), m_db);
        sqlite3_bind_int64(header, 1, m_key);
        check(sqlite3_step(header), m_db);
        sqlite3_finalize(header);
    }

    // The document-number file the saver writes before its transaction (the number as typed,
    // here none): written to a new file, synced to disk and put in place by a rename, as the
    // program's file writes are. The file is named apart from the program's own.
    void WriteNumberFile(const char* kind, const char* number = "")
    {
        const std::string path = runFolder().path().toStdString() + "/raw" + kind + "单据编号.txt";
        const std::string temporary = path + ".new";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const size_t size = std::char_traits<char>::length(number);
        if (fd < 0 || ::write(fd, number, size) != ssize_t(size) || ::fdatasync(fd) != 0 ||
            ::close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "number file: %s\n", path.c_str());
            std::abort();
        }
    }

    void Commit()
    {
        exec(m_db, "COMMIT");
        m_state.PauseTiming();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_state.ResumeTiming();
    }

private:
    benchmark::State& m_state;
    sqlite3* m_db = nullptr;
    sqlite3_int64 m_key = 0;
};

} // namespace bench

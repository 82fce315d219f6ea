#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace db {

// What an operator's statements on the local file may hold besides the file itself, bounded as
// the server bounds its reader role (temp_file_limit, work_mem): the bytes of the temporary files
// the engine writes while a statement runs (sorts, groups, subqueries kept) and the memory the
// engine takes for it. One per reader connection, which opens its files through vfsName() and
// steps its statements inside a Scope. A statement past either bound fails as the engine fails
// for a full disk or for want of memory; the store tells which bound it was.
class SqliteReaderStore
{
public:
    SqliteReaderStore(qint64 temporaryBytes, qint64 memoryBytes);
    ~SqliteReaderStore();
    SqliteReaderStore(const SqliteReaderStore&) = delete;
    SqliteReaderStore& operator=(const SqliteReaderStore&) = delete;

    // The name of the file system the connection opens its files with.
    const char* vfsName() const;

    // Asked now and then while a statement is prepared (the engine looks at neither its progress
    // handler nor an interrupt there): nonzero stops the preparation, which fails as for want of
    // memory, and stopped() tells so.
    struct StopCheck
    {
        int (*call)(void*);
        void* arg;
    };

    // While it lives, the engine's allocations on this thread count against the memory bound;
    // fresh: a statement's first step (or its preparation), whose count starts anew.
    class Scope
    {
    public:
        Scope(SqliteReaderStore* store, bool fresh, StopCheck check = {nullptr, nullptr});
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        void* m_before;
        void* m_budget = nullptr;
        StopCheck m_outerCheck{nullptr, nullptr};
    };

    // Which bound stopped the last statement (each is cleared as it is read).
    bool takeTemporaryFull();
    bool takeMemoryFull();
    bool takeStopped();
    // The bytes of temporary files open now.
    qint64 temporaryBytes() const;
    // Whether the engine's memory is counted at all (its allocator is set before its first use).
    static bool countsMemory();

    qint64 temporaryLimit() const;
    qint64 memoryLimit() const;

    // What the store's file system and allocator share (the store's own).
    struct Shared;

private:
    std::unique_ptr<Shared> m_shared;
};

// The bounds every reader connection opened from now on takes, in bytes: temporary files 1 GB
// (the server reader role's temp_file_limit), the engine's memory 256 MB (far above what a sort
// or a group of the shop's tables takes). The tests lower them.
qint64 ReaderTemporaryLimit();
void SetReaderTemporaryLimit(qint64 bytes);
qint64 ReaderMemoryLimit();
void SetReaderMemoryLimit(qint64 bytes);
// What an operator is told of a statement stopped at either.
QString ReaderTemporaryFullText(qint64 bytes);
QString ReaderMemoryFullText(qint64 bytes);

} // namespace db

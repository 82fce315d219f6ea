/*
 * Bounds the memory and temporary-file bytes of a reader's statements by standing between SQLite
 * and both its allocator and its file system. The counting allocator is installed for the whole
 * process at load, but charges a thread only while a Scope has pointed t_budget at a store. Each
 * store registers its own VFS, which wraps temporary files to count their growth and hands other
 * files to the default VFS. A refusal looks to the engine like a full disk or want of memory;
 * flags in the store record the real cause until they are taken or a fresh Scope clears them.
 */
#include "SqliteReaderStore.h"

#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace db {

namespace {

qint64 g_temporaryLimit = qint64(1024) * 1024 * 1024;
qint64 g_memoryLimit = qint64(256) * 1024 * 1024;

// --- the engine's memory, counted per thread while a reader's statement steps on it

struct Budget
{
    // Net bytes since the count began. It can fall below zero when a statement frees memory that
    // was allocated before.
    qint64 used = 0;
    qint64 limit = 0;
    bool full = false;
    SqliteReaderStore::StopCheck check{nullptr, nullptr};
    unsigned calls = 0;
    bool stopped = false;
};

// Whether the allocation is refused: past the bound, or the check asked (every 64th time) says
// stop; once stopped, every further one is.
bool refused(Budget& b, qint64 growth)
{
    // The stop is remembered, so the engine cannot carry on by trying another allocation, and the
    // check is not asked again.
    if (b.check.call && (b.stopped || (++b.calls % 64 == 0 && b.check.call(b.check.arg) != 0))) {
        b.stopped = true;
        return true;
    }
    // Reaching the limit exactly is allowed: with a limit of 1000 and 900 used, 100 more passes
    // and 101 is refused.
    if (b.used + growth > b.limit) {
        b.full = true;
        return true;
    }
    return false;
}

// Null outside a Scope, where the hooks forward without counting. Being per thread, it leaves
// allocations on other threads out of this reader's count.
thread_local Budget* t_budget = nullptr;
sqlite3_mem_methods g_engine;

void* countedMalloc(int n)
{
    Budget* b = t_budget;
    if (!b)
        return g_engine.xMalloc(n);
    if (refused(*b, n))
        return nullptr;
    void* p = g_engine.xMalloc(n);
    // The charge is the block's real size, which may be more than n after rounding. countedFree
    // subtracts the same measure, so charge and refund agree.
    if (p)
        b->used += g_engine.xSize(p);
    return p;
}

void countedFree(void* p)
{
    if (Budget* b = t_budget; b && p)
        b->used -= g_engine.xSize(p);
    g_engine.xFree(p);
}

void* countedRealloc(void* p, int n)
{
    Budget* b = t_budget;
    if (!b)
        return g_engine.xRealloc(p, n);
    const qint64 before = p ? g_engine.xSize(p) : 0;
    // Only the difference is tested: growing a block from 1000 to 1500 bytes asks for 500. On
    // refusal the old block stays valid and counted.
    if (refused(*b, n - before))
        return nullptr;
    void* q = g_engine.xRealloc(p, n);
    if (q)
        b->used += g_engine.xSize(q) - before;
    return q;
}

int countedSize(void* p)
{
    return g_engine.xSize(p);
}

int countedRoundup(int n)
{
    return g_engine.xRoundup(n);
}

int countedInit(void* data)
{
    return g_engine.xInit(data);
}

void countedShutdown(void* data)
{
    g_engine.xShutdown(data);
}

// The engine's allocator can only be set before its first use: at load.
bool countMemory()
{
    static sqlite3_mem_methods counted = {countedMalloc,  countedFree, countedRealloc,  countedSize,
                                          countedRoundup, countedInit, countedShutdown, nullptr};
    // Must come before the swap: it fills g_engine with the allocator the hooks forward to.
    // Fetched afterwards, it would hold the hooks themselves, and they would call each other
    // without end.
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_engine) != SQLITE_OK)
        return false;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) == SQLITE_OK;
}

// False means that memory is not bounded in this process; the bound on temporary files works all
// the same.
const bool g_countsMemory = countMemory();

// Takes the largest unit that divides evenly, so nothing is rounded: 268435456 gives 256 MB, while
// 1500 stays in bytes.
QString sizeText(qint64 bytes)
{
    constexpr qint64 kMb = 1024 * 1024;
    if (bytes % (1024 * kMb) == 0)
        return u"%1 GB"_s.arg(bytes / (1024 * kMb));
    if (bytes % kMb == 0)
        return u"%1 MB"_s.arg(bytes / kMb);
    return u"%1 字节"_s.arg(bytes);
}

} // namespace

struct SqliteReaderStore::Shared
{
    sqlite3_vfs vfs{};
    sqlite3_vfs* engine = nullptr;
    QByteArray name;
    std::atomic<qint64> temporary{0};
    qint64 temporaryLimit = 0;
    std::atomic<bool> temporaryFull{false};
    Budget memory;
};

namespace {

// --- temporary files, counted per connection as they grow

// A temporary file: what it holds is counted against its connection's bound as it grows; the
// engine's own file follows it in the same memory.
struct CountedFile
{
    // Must stay the first member: SQLite holds only a sqlite3_file pointer, which counted() casts
    // back to this type.
    sqlite3_file base;
    SqliteReaderStore::Shared* store;
    sqlite3_int64 size;
};

// SQLite allocates szOsFile bytes per open file, which the constructor sets to this struct plus
// the engine's own. With 8-byte pointers the engine's part begins 24 bytes in.
sqlite3_file* engineFile(sqlite3_file* f)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(CountedFile));
}

CountedFile* counted(sqlite3_file* f)
{
    return reinterpret_cast<CountedFile*>(f);
}

int fileClose(sqlite3_file* f)
{
    CountedFile* c = counted(f);
    c->store->temporary -= c->size;
    c->size = 0;
    sqlite3_file* e = engineFile(f);
    return e->pMethods ? e->pMethods->xClose(e) : SQLITE_OK;
}

int fileRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xRead(e, data, amount, offset);
}

int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    CountedFile* c = counted(f);
    // Only growth past the charged end counts. With size 4096, writing 4096 bytes at offset 2048
    // ends at 6144 and adds 2048; rewriting old pages adds nothing.
    const sqlite3_int64 end = offset + amount;
    if (end > c->size) {
        const sqlite3_int64 grown = end - c->size;
        if (c->store->temporary + grown > c->store->temporaryLimit) {
            // Refused before the engine writes, so file and count stay as they were. The flag
            // tells this bound from a disk that is really full.
            c->store->temporaryFull = true;
            return SQLITE_FULL;
        }
        c->store->temporary += grown;
        c->size = end;
    }
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xWrite(e, data, amount, offset);
}

int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    CountedFile* c = counted(f);
    if (size < c->size) {
        c->store->temporary -= c->size - size;
        c->size = size;
    }
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xTruncate(e, size);
}

int fileSync(sqlite3_file* f, int flags)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xSync(e, flags);
}

int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xFileSize(e, size);
}

int fileLock(sqlite3_file* f, int level)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xLock(e, level);
}

int fileUnlock(sqlite3_file* f, int level)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xUnlock(e, level);
}

int fileCheckReserved(sqlite3_file* f, int* out)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xCheckReservedLock(e, out);
}

int fileControl(sqlite3_file* f, int op, void* arg)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xFileControl(e, op, arg);
}

int fileSectorSize(sqlite3_file* f)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xSectorSize(e);
}

int fileCharacteristics(sqlite3_file* f)
{
    sqlite3_file* e = engineFile(f);
    return e->pMethods->xDeviceCharacteristics(e);
}

// Version 1: a temporary file is never mapped into memory nor shared.
const sqlite3_io_methods kCountedMethods = {1,
                                            fileClose,
                                            fileRead,
                                            fileWrite,
                                            fileTruncate,
                                            fileSync,
                                            fileSize,
                                            fileLock,
                                            fileUnlock,
                                            fileCheckReserved,
                                            fileControl,
                                            fileSectorSize,
                                            fileCharacteristics,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr};

SqliteReaderStore::Shared* shared(sqlite3_vfs* vfs)
{
    return static_cast<SqliteReaderStore::Shared*>(vfs->pAppData);
}

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    SqliteReaderStore::Shared* s = shared(vfs);
    constexpr int kTemporary = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL |
                               SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;
    // The main database, its journal and its WAL are opened by the engine directly in the file's
    // memory, so they are neither wrapped nor counted.
    if ((flags & kTemporary) == 0)
        return s->engine->xOpen(s->engine, name, file, flags, outFlags);
    CountedFile* c = counted(file);
    std::memset(c, 0, sizeof(CountedFile));
    c->store = s;
    sqlite3_file* e = engineFile(file);
    // Cleared first, so that a non-null value after xOpen shows that the engine set it.
    e->pMethods = nullptr;
    const int rc = s->engine->xOpen(s->engine, name, e, flags, outFlags);
    // A file the engine's open left with methods is closed through them, failed or not.
    c->base.pMethods = e->pMethods ? &kCountedMethods : nullptr;
    return rc;
}

// This and the wrappers below pass the engine's VFS in place of the store's, because the engine's
// functions expect their own object.
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return shared(vfs)->engine->xDelete(shared(vfs)->engine, name, syncDir);
}

int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return shared(vfs)->engine->xAccess(shared(vfs)->engine, name, flags, out);
}

int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return shared(vfs)->engine->xFullPathname(shared(vfs)->engine, name, size, out);
}

int vfsRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return shared(vfs)->engine->xRandomness(shared(vfs)->engine, size, out);
}

int vfsSleep(sqlite3_vfs* vfs, int microseconds)
{
    return shared(vfs)->engine->xSleep(shared(vfs)->engine, microseconds);
}

int vfsCurrentTime(sqlite3_vfs* vfs, double* out)
{
    return shared(vfs)->engine->xCurrentTime(shared(vfs)->engine, out);
}

int vfsLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return shared(vfs)->engine->xGetLastError(shared(vfs)->engine, size, out);
}

int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    return shared(vfs)->engine->xCurrentTimeInt64(shared(vfs)->engine, out);
}

// Numbers the VFS names. SQLite finds a VFS by name, so two stores sharing one could count into
// each other.
std::atomic<int> g_stores{0};

} // namespace

SqliteReaderStore::SqliteReaderStore(qint64 temporaryBytes, qint64 memoryBytes)
    : m_shared(std::make_unique<Shared>())
{
    Shared& s = *m_shared;
    s.engine = sqlite3_vfs_find(nullptr);
    s.temporaryLimit = temporaryBytes;
    s.memory.limit = memoryBytes;
    s.name = "mervanta-reader-" + QByteArray::number(++g_stores);
    // Version 2 adds xCurrentTimeInt64. SQLite does not look for the system-call methods of
    // version 3, which stay null.
    s.vfs.iVersion = 2;
    s.vfs.szOsFile = int(sizeof(CountedFile)) + s.engine->szOsFile;
    s.vfs.mxPathname = s.engine->mxPathname;
    s.vfs.zName = s.name.constData();
    s.vfs.pAppData = &s;
    s.vfs.xOpen = vfsOpen;
    s.vfs.xDelete = vfsDelete;
    s.vfs.xAccess = vfsAccess;
    s.vfs.xFullPathname = vfsFullPathname;
    s.vfs.xRandomness = vfsRandomness;
    s.vfs.xSleep = vfsSleep;
    s.vfs.xCurrentTime = vfsCurrentTime;
    s.vfs.xGetLastError = vfsLastError;
    s.vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // Comes last, when every field is filled, since connections can find the VFS from here on. The
    // 0 keeps it from becoming the default.
    sqlite3_vfs_register(&s.vfs, 0);
}

SqliteReaderStore::~SqliteReaderStore()
{
    // Connections opened through vfsName() must be closed by now: their VFS and temporary files
    // point into Shared, which is freed next.
    sqlite3_vfs_unregister(&m_shared->vfs);
}

const char* SqliteReaderStore::vfsName() const
{
    return m_shared->name.constData();
}

// Remembers the thread's previous budget, so Scopes can nest and must end in reverse order on the
// same thread. With a null store an enclosing Scope's budget stays in force.
SqliteReaderStore::Scope::Scope(SqliteReaderStore* store, bool fresh, StopCheck check)
    : m_before(t_budget)
{
    if (!store)
        return;
    Budget& b = store->m_shared->memory;
    // Later steps of a statement pass false and go on from the old count; otherwise each row would
    // get a new allowance. The temporary byte count is not reset, since files may still be open.
    if (fresh) {
        // What an earlier statement met (an allocation the engine did without) is not this one's.
        b.used = 0;
        b.full = false;
        b.stopped = false;
        store->m_shared->temporaryFull = false;
    }
    // The check lasts only as long as this Scope; the outer one is put back by the destructor.
    m_outerCheck = std::exchange(b.check, check);
    b.calls = 0;
    m_budget = &b;
    t_budget = &b;
}

SqliteReaderStore::Scope::~Scope()
{
    if (m_budget)
        static_cast<Budget*>(m_budget)->check = m_outerCheck;
    t_budget = static_cast<Budget*>(m_before);
}

bool SqliteReaderStore::takeTemporaryFull()
{
    return m_shared->temporaryFull.exchange(false);
}

// The flag alone does not prove a failure, since the engine can do without some allocations; it
// explains one that has happened.
bool SqliteReaderStore::takeMemoryFull()
{
    return std::exchange(m_shared->memory.full, false);
}

// A stop also reaches the engine as a failed allocation, so only this flag tells it from a full
// memory bound.
bool SqliteReaderStore::takeStopped()
{
    return std::exchange(m_shared->memory.stopped, false);
}

qint64 SqliteReaderStore::temporaryBytes() const
{
    return m_shared->temporary;
}

bool SqliteReaderStore::countsMemory()
{
    return g_countsMemory;
}

qint64 SqliteReaderStore::temporaryLimit() const
{
    return m_shared->temporaryLimit;
}

qint64 SqliteReaderStore::memoryLimit() const
{
    return m_shared->memory.limit;
}

qint64 ReaderTemporaryLimit()
{
    return g_temporaryLimit;
}

void SetReaderTemporaryLimit(qint64 bytes)
{
    g_temporaryLimit = bytes;
}

qint64 ReaderMemoryLimit()
{
    return g_memoryLimit;
}

void SetReaderMemoryLimit(qint64 bytes)
{
    g_memoryLimit = bytes;
}

QString ReaderTemporaryFullText(qint64 bytes)
{
    // The sentence names the bound that was passed, so bytes should be the limit and not the
    // amount in use.
    return u"查询的临时数据超过了 "_s + sizeText(bytes) + u"，已停止。请缩小查询的范围。"_s;
}

QString ReaderMemoryFullText(qint64 bytes)
{
    return u"查询占用的内存超过了 "_s + sizeText(bytes) + u"，已停止。请缩小查询的范围。"_s;
}

} // namespace db

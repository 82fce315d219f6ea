#include "SqliteBackend.h"

#include "DbError.h"
#include "Literals.h"
#include "QueryRows.h"
#include "Value.h"
#include "platform/db/jet/SqliteFunctions.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSet>
#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace db {

namespace {

constexpr int kCacheLimit = 200;
// How many of the engine's steps a reader's statement makes between two looks at the clock:
// some hundred microseconds of work, so that the look costs nothing measurable and a statement
// ends within a moment of its limit.
constexpr int kProgressSteps = 10000;
const QString kPasswordTable = u"用户密码"_s;

// Table names as the engine compares them: without regard to letter case.
QString foldedName(const QString& name)
{
    return name.toLower();
}

// Another connection held the file longer than the busy timeout.
bool isLockFailure(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// The failure of sql told from the engine's code and text.
DbError statementFailure(int rc, const QString& message, const QString& sql)
{
    // Another connection's hold on the file is told in the program's words alone.
    if (isLockFailure(rc))
        return DbError(LockWaitText(), DbError::Cause::OtherWorkstation);
    // An interrupt comes only from Backend::interrupt() here (a reader's limit is told before).
    const QString lead =
        (rc & 0xff) == SQLITE_INTERRUPT ? InterruptedText() : StatementFailureText(message);
    return DbError(lead, message, sql);
}

QString fromUtf8(const unsigned char* text)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

} // namespace

void SqliteBackend::StmtDeleter::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

SqliteBackend::Lease::~Lease()
{
    // The bindings stay: the next use binds every value again (or clears them, see execute).
    sqlite3_reset(m_stmt);
}

SqliteBackend::SqliteBackend(const QString& path, bool create) : m_path(path)
{
    QFileInfo info(path);
    if (create && info.exists())
        throw DbError(u"数据库文件已经存在，不能新建："_s + path);
    if (!create && !info.exists())
        throw DbError(u"找不到数据库文件："_s + path);
    if (!create && !info.isFile())
        throw DbError(u"不是数据库文件："_s + path);
    open(SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
}

SqliteBackend::SqliteBackend(const QString& path, const ReaderSession& session)
    : m_path(path), m_reader(true), m_statementLimit(ReaderStatementLimit()),
      m_resultLimit(ReaderResultLimit()),
      m_store(std::make_unique<SqliteReaderStore>(ReaderTemporaryLimit(), ReaderMemoryLimit()))
{
    for (const QString& table : session.readableTables) {
        if (table.compare(kPasswordTable, Qt::CaseInsensitive) != 0)
            m_readable.insert(foldedName(table));
    }
    open(SQLITE_OPEN_READONLY);
}

int SqliteBackend::secure(sqlite3* db)
{
    const struct
    {
        int option;
        int on;
    } options[] = {
        {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_DQS_DML, 0},
        {SQLITE_DBCONFIG_DQS_DDL, 0},
    };
    for (const auto& o : options) {
        int now = -1;
        const int rc = sqlite3_db_config(db, o.option, o.on, &now);
        if (rc != SQLITE_OK)
            return rc;
        if (now != o.on)
            return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

void SqliteBackend::open(int flags)
{
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &m_db, flags,
                             m_store ? m_store->vfsName() : nullptr);
    if (rc == SQLITE_OK)
        rc = secure(m_db);
    if (rc != SQLITE_OK) {
        QString message =
            m_db ? fromUtf8(reinterpret_cast<const unsigned char*>(sqlite3_errmsg(m_db)))
                 : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(u"无法打开数据库文件 "_s + m_path + u"："_s + message);
    }
    try {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_handler(m_db, &SqliteBackend::onBusy, this);
        if (m_reader) {
            sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
            sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kReaderValueBytes);
            sqlite3_limit(m_db, SQLITE_LIMIT_SQL_LENGTH, kReaderSqlBytes);
            sqlite3_limit(m_db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kReaderPatternBytes);
            sqlite3_progress_handler(m_db, kProgressSteps, &SqliteBackend::onProgress, this);
            sqlite3_set_authorizer(m_db, &SqliteBackend::authorize, this);
        } else {
            // Reading the journal mode also proves the file is a database.
            run("PRAGMA journal_mode=WAL");
            run("PRAGMA foreign_keys=OFF");
        }
        // A reader's functions look at its statement's clock as they go, as its progress
        // handler does between the engine's steps.
        const StatementClock clock =
            m_reader ? StatementClock{&SqliteBackend::onProgress, this} : StatementClock{};
        registerJetFunctions(m_db, clock);
        if (m_reader)
            registerReaderFunctions(m_db, clock);
        else
            orderCaselessIndexes();
    } catch (const DbError& e) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(u"无法打开数据库文件 "_s + m_path + u"："_s + e.description());
    }
}

std::unique_ptr<Backend> SqliteBackend::openReader(const QStringList& readableTables)
{
    requireOpen();
    return std::unique_ptr<Backend>(new SqliteBackend(m_path, ReaderSession{readableTables}));
}

std::unique_ptr<Backend> SqliteBackend::openSession()
{
    requireOpen();
    if (m_reader)
        return nullptr;
    // A user's statements run there: their rows together end at the reader's bound.
    auto session = std::make_unique<SqliteBackend>(m_path, false);
    session->m_resultLimit = ReaderResultLimit();
    return session;
}

void SqliteBackend::interrupt()
{
    // The engine's one call that another thread may make on a connection in use; a wait for
    // another connection's lock sees the flag.
    m_cancelAsked = true;
    if (m_db)
        sqlite3_interrupt(m_db);
}

void SqliteBackend::forgetCancel()
{
    m_cancelAsked = false;
    m_busyCancelled = false;
}

int SqliteBackend::onBusy(void* backend, int count)
{
    auto* self = static_cast<SqliteBackend*>(backend);
    const Clock::time_point now = Clock::now();
    if (count == 0)
        self->m_busySince = now;
    if (self->m_cancelAsked.exchange(false)) {
        self->m_busyCancelled = true;
        return 0; // the statement fails as busy, told as cancelled
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - self->m_busySince).count();
    if (waited >= kLockWaitMilliseconds)
        return 0;
    // Short steps: 取消 ends the wait within a moment, and the lock is taken soon after it is let
    // go.
    const int step =
        int(std::min<qint64>(count < 10 ? count + 1 : 10, kLockWaitMilliseconds - waited));
    sqlite3_sleep(std::max(1, step));
    return 1;
}

// Makes deadline the one the progress handler checks while it lives, and on a reader counts the
// engine's memory against its bound (fresh: from a statement's first step).
class SqliteBackend::Deadline
{
public:
    Deadline(SqliteBackend& backend, Clock::time_point deadline, bool fresh = true,
             SqliteReaderStore::StopCheck check = {nullptr, nullptr})
        : m_backend(backend), m_before(std::exchange(backend.m_deadline, deadline)),
          m_memory(backend.m_store.get(), fresh, check)
    {
        m_backend.m_timedOut = false;
    }
    ~Deadline() { m_backend.m_deadline = m_before; }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    SqliteBackend& m_backend;
    Clock::time_point m_before;
    SqliteReaderStore::Scope m_memory;
};

SqliteBackend::Clock::time_point SqliteBackend::statementDeadline() const
{
    if (!m_reader || m_statementLimit <= 0)
        return {};
    return Clock::now() +
           std::chrono::milliseconds(m_statementLimit - ReaderTimeSpentBeforeStart());
}

bool SqliteBackend::pastDeadline()
{
    // A row handed over makes few of the engine's steps: a statement whose rows came after its
    // limit (a sort that ran past it) ends at the next row.
    if (m_deadline == Clock::time_point() || Clock::now() < m_deadline)
        return false;
    m_timedOut = true;
    return true;
}

int SqliteBackend::onProgress(void* backend)
{
    auto* self = static_cast<SqliteBackend*>(backend);
    if (self->m_deadline == Clock::time_point() || Clock::now() < self->m_deadline)
        return 0;
    self->m_timedOut = true;
    return 1; // the statement fails with SQLITE_INTERRUPT; the connection goes on
}

int SqliteBackend::onPreparing(void* backend)
{
    auto* self = static_cast<SqliteBackend*>(backend);
    return self->m_cancelAsked ? 1 : onProgress(backend);
}

void SqliteBackend::readViews()
{
    const QScopedValueRollback trusted(m_trusted, true);
    static const QString sql = u"SELECT name FROM sqlite_schema WHERE type='view'"_s;
    sqlite3_stmt* stmt = cached(sql).stmt.get();
    Lease lease(stmt);
    m_views.clear();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        m_views.insert(foldedName(fromUtf8(sqlite3_column_text(stmt, 0))));
    if (rc != SQLITE_DONE)
        fail(QString(), sql);
}

namespace {

// What a reader's statement may call: the engine's functions that compute from their arguments
// (text, numbers, dates, aggregates, windows) and the program's own. Nothing that reaches
// memory by size, files, extensions, the engine's internals or the connection's state. What
// they make stays under the reader's value bound and costs its length (group_concat). Not among
// them: printf, whose widths make a value of any length from nothing (nor the engine's format,
// printf by another name, where the program's Format does not answer), and GLOB, whose time
// grows with its pattern times its text (the old dialect has neither); LIKE, Replace and Trim
// are the reader's own (registerReaderFunctions).
bool isReaderFunction(const char* name)
{
    static const QSet<QByteArray> engine = {
        // scalar
        "abs", "char", "coalesce", "concat", "concat_ws", "format", "hex", "ifnull", "iif", "instr",
        "length", "like", "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif",
        "octet_length", "quote", "random", "replace", "round", "rtrim", "sign", "soundex", "substr",
        "substring", "trim", "typeof", "unhex", "unicode", "unlikely", "upper",
        // aggregate and window
        "avg", "count", "group_concat", "string_agg", "sum", "total", "row_number", "rank",
        "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value",
        "last_value", "nth_value",
        // date and time
        "date", "time", "datetime", "julianday", "unixepoch", "strftime", "timediff",
        "current_date", "current_time", "current_timestamp",
        // mathematics
        "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos",
        "cosh", "degrees", "exp", "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow",
        "power", "radians", "sin", "sinh", "sqrt", "tan", "tanh", "trunc"};
    if (!name)
        return false;
    const QByteArray lower = QByteArray(name).toLower();
    return engine.contains(lower) || isJetFunction(lower.constData());
}

} // namespace

int SqliteBackend::authorize(void* backend, int action, const char* a, const char* b,
                             const char* database, const char* view)
{
    auto* self = static_cast<SqliteBackend*>(backend);
    if (self->m_trusted)
        return SQLITE_OK;
    QString refused;
    switch (action) {
    case SQLITE_RECURSIVE:
        // The old dialect had no recursive query: refused as the server refuses its plan.
        refused = ReaderWithRefusal(true);
        break;
    case SQLITE_SELECT:
        // A view's select shows its name here even where no column of it is read.
        if (!view || !self->m_views.contains(foldedName(QString::fromUtf8(view))))
            return SQLITE_OK;
        refused = self->readRefusal(QString::fromUtf8(view), database, nullptr);
        break;
    case SQLITE_READ:
        refused = self->readRefusal(QString::fromUtf8(a), database, view);
        if (refused.isEmpty())
            return SQLITE_OK;
        break;
    case SQLITE_FUNCTION:
        if (isReaderFunction(b))
            return SQLITE_OK;
        refused = ReaderFunctionRefusal(QString::fromUtf8(b));
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        refused = u"只能查询数据，不能修改表 "_s + QString::fromUtf8(a) + u'。';
        break;
    case SQLITE_PRAGMA:
        refused = u"只能查询数据，不能执行 PRAGMA "_s + QString::fromUtf8(a) + u'。';
        break;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        refused = u"只能查询数据，不能开始或结束事务。"_s;
        break;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        refused = u"只能查询数据，不能附加数据库。"_s;
        break;
    default:
        refused = u"只能查询数据，不能修改表结构。"_s;
        break;
    }
    const bool catalogue =
        (action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE ||
         action == SQLITE_DELETE) &&
        (qstrcmp(a, "sqlite_master") == 0 || qstrcmp(a, "sqlite_temp_master") == 0);
    if (catalogue) {
        // The engine declares one of its own virtual tables (dbstat, pragma_…) through its
        // catalogue as the table is first named: let on (nothing is read or written), so that
        // the statement is refused for naming that table. A statement that got no further is
        // refused all the same once prepared.
        if (self->m_refused.isEmpty())
            self->m_refused = refused;
        return SQLITE_IGNORE;
    }
    // The first refusal that stops the statement is the one it fails with.
    if (!std::exchange(self->m_refusalStops, true))
        self->m_refused = refused;
    return SQLITE_DENY;
}

QString SqliteBackend::readRefusal(const QString& table, const char* database,
                                   const char* context) const
{
    // As the server's reader role: the program's own tables but the passwords, no view (a view
    // reads with its owner's rights there), no table the administrator made, nothing of the
    // engine's own (its catalogue, statistics, pages, statements, pragmas).
    if (table.compare(kPasswordTable, Qt::CaseInsensitive) == 0)
        return ReaderPasswordRefusal();
    // A table read from inside a view names the view as its context (a common table
    // expression's reads name the expression, which is no view).
    if (context && m_views.contains(foldedName(QString::fromUtf8(context))))
        return u"只能查询程序的数据表，不能读取视图 "_s + QString::fromUtf8(context) + u'。';
    const QString folded = foldedName(table);
    if (m_views.contains(folded))
        return u"只能查询程序的数据表，不能读取视图 "_s + table + u'。';
    if ((!database || qstrcmp(database, "main") == 0) && m_readable.contains(folded))
        return QString();
    return u"只能查询程序的数据表，不能读取 "_s + table + u'。';
}

SqliteBackend::~SqliteBackend()
{
    close();
}

void SqliteBackend::close()
{
    m_cache.clear();
    m_columns.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    transactionsEnded();
}

void SqliteBackend::requireOpen() const
{
    if (!m_db)
        throw DbError(u"数据库连接已经关闭。"_s);
}

void SqliteBackend::fail(const QString& what, const QString& sql) const
{
    // A reader's statement the progress handler stopped at its limit, told as the server's is.
    if (m_db && std::exchange(m_timedOut, false))
        throw DbError(ReaderTimeoutText(m_statementLimit),
                      QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), sql);
    // A reader's statement stopped at the bound of its temporary files or of its memory: told
    // in one line, as a result past its bound is. The engine's words for it ("database or disk
    // is full", "out of memory") would say the machine is short of what the reader was only
    // refused, and the statement it was sent is the translation, not what its writer wrote.
    if (m_db && m_store) {
        const bool temporary = m_store->takeTemporaryFull();
        const bool memory = m_store->takeMemoryFull();
        if (temporary)
            throw DbError(ReaderTemporaryFullText(m_store->temporaryLimit()));
        if (memory)
            throw DbError(ReaderMemoryFullText(m_store->memoryLimit()));
        const QString engineText = QString::fromUtf8(sqlite3_errmsg(m_db));
        // A statement longer than a reader prepares, a result wider than the engine makes.
        if (engineText == u"statement too long"_s)
            throw DbError(u"语句太长：最多 %1 个字节。"_s.arg(kReaderSqlBytes), engineText, sql);
        if (engineText.startsWith(u"too many columns in result set"_s))
            throw DbError(ReaderColumnsRefusal(-1), engineText, sql);
    }
    // A reader's statement the authorizer refused (a function refused fails as an error of its
    // own, not as SQLITE_AUTH).
    if (m_db && !m_refused.isEmpty()) {
        const QString refused = std::exchange(m_refused, QString());
        m_refusalStops = false;
        if (refused == ReaderPasswordRefusal())
            throw DbError(refused);
        throw DbError(refused, QString(), sql);
    }
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : what;
    const int rc = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_ERROR;
    // A wait for another connection's lock that 取消 ended.
    if (isLockFailure(rc) && std::exchange(m_busyCancelled, false))
        throw DbError(InterruptedText(), QString(), sql);
    throw statementFailure(rc, message, sql);
}

// The file's mark that its indexes on text are ordered by the program's NOCASE.
constexpr int kCaselessIndexesVersion = 1;

int SqliteBackend::userVersion()
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &raw, nullptr) != SQLITE_OK)
        throw DbError(fromUtf8(reinterpret_cast<const unsigned char*>(sqlite3_errmsg(m_db))));
    const int version = sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : 0;
    sqlite3_finalize(raw);
    return version;
}

// Text columns compare by the program's NOCASE, which folds every letter where the engine's own
// folded A-Z alone: a file whose indexes the engine's ordered (a file of an earlier version of
// the program, or one another tool wrote to) is ordered again, once, before anything reads it.
void SqliteBackend::orderCaselessIndexes()
{
    if (userVersion() >= kCaselessIndexesVersion)
        return;
    run("BEGIN IMMEDIATE");
    try {
        if (userVersion() < kCaselessIndexesVersion) {
            run("REINDEX NOCASE");
            run(QByteArray("PRAGMA user_version = " + QByteArray::number(kCaselessIndexesVersion))
                    .constData());
        }
        run("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteBackend::run(const char* sql)
{
    requireOpen();
    const QScopedValueRollback trusted(m_trusted, true);
    char* error = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        if (isLockFailure(rc) && std::exchange(m_busyCancelled, false))
            throw DbError(InterruptedText(), QString(), QString());
        // The program's own command (a transaction's, a setting) is no statement the user wrote:
        // the failure is told without it.
        throw statementFailure(rc, message, QString());
    }
}

SqliteBackend::Prepared& SqliteBackend::cached(const QString& sql)
{
    return cached(sql, Clock::time_point());
}

SqliteBackend::Prepared& SqliteBackend::cached(const QString& sql, Clock::time_point deadline)
{
    requireOpen();
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        return it->second;
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (m_reader && !m_trusted)
        readViews(); // the administrator may have made one since the last statement
    m_refused.clear();
    m_refusalStops = false;
    int rc = SQLITE_OK;
    if (m_reader && !m_trusted) {
        const Deadline preparing(*this,
                                 deadline == Clock::time_point() ? statementDeadline() : deadline,
                                 true, {&SqliteBackend::onPreparing, this});
        rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, &tail);
    } else {
        rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, &tail);
    }
    if (rc != SQLITE_OK && m_store && m_store->takeStopped() && !m_timedOut) {
        // 取消 stopped the preparation (the limit's is told by fail()).
        sqlite3_finalize(stmt);
        m_store->takeMemoryFull();
        throw DbError(InterruptedText(), QString(), sql);
    }
    if (rc == SQLITE_OK && !m_refused.isEmpty())
        rc = SQLITE_AUTH; // refused where the engine was let go on
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(QString(), sql);
    }
    if (!stmt)
        throw DbError(u"空的语句。"_s);
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t' && *p != ';') {
            sqlite3_finalize(stmt);
            throw DbError(u"一次只能执行一条语句。"_s, QString(), sql);
        }
    }
    if (m_reader && !m_trusted) {
        if (const QString refusal = shapeRefusal(stmt, sql); !refusal.isEmpty()) {
            sqlite3_finalize(stmt);
            throw DbError(refusal, QString(), sql);
        }
    }
    Prepared& prepared = m_cache[sql];
    prepared.stmt.reset(stmt);
    return prepared;
}

QString SqliteBackend::shapeRefusal(sqlite3_stmt* stmt, const QString& sql) const
{
    // Counted as the operator sees them: without the insertion key an updatable result leads
    // with. The engine heads an expression without a name of its own with its text: only the
    // names the statement gives are headings of the old engine's.
    const int columns = sqlite3_column_count(stmt);
    QStringList headings;
    for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        if (c == 0 && name && qstricmp(name, "rowid") == 0)
            continue;
        const QString heading = QString::fromUtf8(name);
        const bool given = heading.size() <= kReaderHeadingChars ||
                           sql.contains(u"AS "_s + quoteIdentifier(heading)) ||
                           sql.contains(u"AS "_s + heading);
        headings << (given ? heading : QString());
    }
    return ReaderShapeRefusal(headings);
}

void SqliteBackend::bind(Prepared& prepared, const QVariantList& params, const QString& sql)
{
    sqlite3_stmt* stmt = prepared.stmt.get();
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        throw DbError(u"语句的参数个数不符。"_s, QString(), sql);
    // The texts are kept with the statement and bound where they are; those of the binding
    // before are let go once every value is bound anew.
    std::vector<QByteArray> texts;
    texts.reserve(size_t(params.size()));
    auto bindText = [&texts, stmt](int at, QByteArray text) {
        texts.push_back(std::move(text));
        return sqlite3_bind_text(stmt, at, texts.back().constData(), int(texts.back().size()),
                                 SQLITE_STATIC);
    };
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, at, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt, at, bytes.constData(), quint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime:
                rc = bindText(at, canonicalDateTime(v.toDateTime()).toLatin1());
                break;
            case QMetaType::QDate:
                rc = bindText(at, canonicalDateTime(QDateTime(v.toDate(), QTime(0, 0))).toLatin1());
                break;
            default:
                // The file holds UTF-8: bound as UTF-8, the engine converts nothing.
                rc = bindText(at, v.toString().toUtf8());
                break;
            }
        }
        if (rc != SQLITE_OK) {
            // Values of both bindings stay bound: their texts stay with the statement.
            for (QByteArray& text : texts)
                prepared.texts.push_back(std::move(text));
            fail(QString(), sql);
        }
    }
    prepared.texts.swap(texts);
}

// The engine reads either kind of mark itself: "?" numbered in order, "?NNN" by its number (a
// mark written twice binds one value; the statement's count of values is its largest number).
int SqliteBackend::execute(const QString& sql, const QVariantList& params, Marks)
{
    requireOpen();
    checkWriteInRun();
    if (sqlite3_get_autocommit(m_db))
        forgetCancel();
    // One statement: a text that holds a second one is refused before anything runs.
    const Clock::time_point deadline = statementDeadline();
    Prepared& prepared = cached(sql, deadline);
    sqlite3_stmt* stmt = prepared.stmt.get();
    Lease lease(stmt);
    if (!params.isEmpty())
        bind(prepared, params, sql);
    else
        sqlite3_clear_bindings(stmt);
    ++m_statements;
    const Deadline running(*this, deadline);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(QString(), sql);
    return sqlite3_changes(m_db);
}

namespace {

// Column names and declared types are final after the first step (a statement re-prepared after a
// schema change may have more columns). They are read once per preparation of the statement.
int putColumns(sqlite3_stmt* stmt, QStringList& names, QStringList& types, int& prepared,
               ResultSink& sink)
{
    const int columns = sqlite3_column_count(stmt);
    const int now = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (prepared != now || names.size() != columns) {
        names.clear();
        types.clear();
        names.reserve(columns);
        types.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            names << QString::fromUtf8(sqlite3_column_name(stmt, c));
            const char* decl = sqlite3_column_decltype(stmt, c);
            types << (decl ? QString::fromUtf8(decl) : QString());
        }
        prepared = now;
    }
    sink.setColumns(names, types);
    return columns;
}

void putRow(sqlite3_stmt* stmt, int columns, ResultSink& sink)
{
    sink.beginRow();
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
            sink.putNull();
            break;
        case SQLITE_INTEGER:
            sink.putInteger(sqlite3_column_int64(stmt, c));
            break;
        case SQLITE_FLOAT:
            sink.putDouble(sqlite3_column_double(stmt, c));
            break;
        case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_column_text(stmt, c);
            sink.putText(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, c));
            break;
        }
        default:
            if (sink.keepsBytesOf(c))
                sink.putBlob(sqlite3_column_blob(stmt, c), sqlite3_column_bytes(stmt, c));
            else
                sink.putBlobLength(sqlite3_column_bytes(stmt, c));
            break;
        }
    }
}

} // namespace

void SqliteBackend::prepare(const QString& sql, int, Marks)
{
    cached(sql);
}

void SqliteBackend::query(const QString& sql, const QVariantList& params, ResultSink& sink, Marks)
{
    requireOpen();
    if (sqlite3_get_autocommit(m_db))
        forgetCancel();
    const Clock::time_point deadline = statementDeadline();
    Prepared& prepared = cached(sql, deadline);
    sqlite3_stmt* stmt = prepared.stmt.get();
    Lease lease(stmt);
    bind(prepared, params, sql);
    ++m_statements;
    const Deadline running(*this, deadline);
    int rc = sqlite3_step(stmt);
    const int columns = putColumns(stmt, prepared.names, prepared.types, prepared.prepared, sink);
    qint64 bytes = 0;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        if (pastDeadline()) {
            rc = SQLITE_INTERRUPT;
            break;
        }
        countRow(stmt, columns, sink, bytes);
        putRow(stmt, columns, sink);
    }
    if (rc != SQLITE_DONE)
        fail(QString(), sql);
}

// A statement of its own, stepped as far as each portion needs. On a reader its limit counts
// from its opening: the portions together end there, however long the walk waits between them.
class SqliteBackend::Cursor final : public RowCursor
{
public:
    Cursor(SqliteBackend& backend, const QString& sql, const QVariantList& params, ResultSink& sink)
        : m_backend(backend), m_sql(sql), m_sink(sink), m_deadline(backend.statementDeadline())
    {
        m_backend.cached(sql, m_deadline);
        auto it = m_backend.m_cache.find(sql);
        m_prepared = std::move(it->second);
        m_backend.m_cache.erase(it);
        m_backend.bind(m_prepared, params, sql);
        ++m_backend.m_statements;
        const Deadline running(m_backend, m_deadline);
        m_rc = sqlite3_step(m_prepared.stmt.get());
        m_columns = putColumns(m_prepared.stmt.get(), m_prepared.names, m_prepared.types,
                               m_prepared.prepared, sink);
        check();
    }
    bool fetch(int rows) override
    {
        const Deadline running(m_backend, m_deadline, false);
        if (m_rc == SQLITE_ROW && m_deadline != Clock::time_point() && Clock::now() >= m_deadline) {
            m_backend.m_timedOut = true;
            m_rc = SQLITE_INTERRUPT;
        }
        for (int n = 0; n < rows && m_rc == SQLITE_ROW; ++n) {
            if (m_backend.pastDeadline()) {
                m_rc = SQLITE_INTERRUPT;
                break;
            }
            m_backend.countRow(m_prepared.stmt.get(), m_columns, m_sink, m_bytes);
            putRow(m_prepared.stmt.get(), m_columns, m_sink);
            m_rc = sqlite3_step(m_prepared.stmt.get());
        }
        check();
        return m_rc == SQLITE_ROW;
    }

private:
    void check() const
    {
        if (m_rc != SQLITE_ROW && m_rc != SQLITE_DONE)
            m_backend.fail(QString(), m_sql);
    }
    SqliteBackend& m_backend;
    QString m_sql;
    ResultSink& m_sink;
    const Clock::time_point m_deadline;
    Prepared m_prepared;
    int m_columns = 0;
    int m_rc = SQLITE_DONE;
    qint64 m_bytes = 0; // of the rows handed over so far
};

void SqliteBackend::countRow(sqlite3_stmt* stmt, int columns, const ResultSink& sink,
                             qint64& bytes) const
{
    if (m_resultLimit <= 0)
        return;
    // A cell's own size besides its bytes, as the rows are kept.
    constexpr qint64 kCell = 16;
    for (int c = 0; c < columns; ++c) {
        // Asked of a number, the engine would turn it into a text first.
        const int type = sqlite3_column_type(stmt, c);
        const qint64 held = type == SQLITE_TEXT                           ? kReaderHeldTextFactor
                            : type == SQLITE_BLOB && sink.keepsBytesOf(c) ? 1
                                                                          : 0;
        bytes += kCell + held * sqlite3_column_bytes(stmt, c);
    }
    if (bytes > m_resultLimit)
        throw DbError(ReaderResultTooLargeText(m_resultLimit), DbError::Cause::ReadBound);
}

std::unique_ptr<RowCursor> SqliteBackend::openCursor(const QString& sql, const QVariantList& params,
                                                     ResultSink& sink, Marks)
{
    requireOpen();
    if (sqlite3_get_autocommit(m_db))
        forgetCancel();
    return std::make_unique<Cursor>(*this, sql, params, sink);
}

qint64 SqliteBackend::lastInsertId(const QString&)
{
    requireOpen();
    return sqlite3_last_insert_rowid(m_db);
}

QStringList SqliteBackend::tableNames()
{
    requireOpen();
    const QScopedValueRollback trusted(m_trusted, true);
    static const QString sql =
        u"SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite!_%' "
        "ESCAPE '!' ORDER BY rowid"_s;
    sqlite3_stmt* stmt = cached(sql).stmt.get();
    Lease lease(stmt);
    QStringList names;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        names << fromUtf8(sqlite3_column_text(stmt, 0));
    if (rc != SQLITE_DONE)
        fail(QString(), sql);
    return names;
}

QVector<ColumnMeta> SqliteBackend::tableColumns(const QString& table)
{
    requireOpen();
    auto it = m_columns.constFind(table);
    if (it != m_columns.constEnd())
        return it.value();
    const QString sql = u"PRAGMA table_info("_s + quoteIdentifier(table) + u')';
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const QScopedValueRollback trusted(m_trusted, true);
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        fail(QString(), sql);
    }
    StmtPtr stmt(raw);
    QVector<ColumnMeta> columns;
    int keyColumns = 0;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        ColumnMeta meta;
        meta.name = fromUtf8(sqlite3_column_text(raw, 1));
        meta.declaredType = fromUtf8(sqlite3_column_text(raw, 2));
        if (sqlite3_column_type(raw, 4) != SQLITE_NULL)
            meta.defaultValue = fromUtf8(sqlite3_column_text(raw, 4));
        // An INTEGER PRIMARY KEY is the rowid itself: assigned by the database.
        meta.autoIncrement = sqlite3_column_int(raw, 5) > 0 &&
                             meta.declaredType.compare(u"INTEGER", Qt::CaseInsensitive) == 0;
        keyColumns += sqlite3_column_int(raw, 5) > 0 ? 1 : 0;
        columns << meta;
    }
    if (rc != SQLITE_DONE)
        fail(QString(), sql);
    if (keyColumns > 1) {
        for (ColumnMeta& meta : columns)
            meta.autoIncrement = false;
    }
    if (columns.isEmpty())
        throw DbError(u"数据库中没有表“"_s + table + u"”。"_s);
    m_columns.insert(table, columns);
    return columns;
}

void SqliteBackend::forgetSchema()
{
    m_columns.clear();
    m_cache.clear();
}

void SqliteBackend::beginTransaction()
{
    forgetCancel();
    // A reader never writes: its transaction only holds one view of the file.
    run(m_reader ? "BEGIN" : "BEGIN IMMEDIATE");
}

void SqliteBackend::commitTransaction()
{
    run("COMMIT");
}

void SqliteBackend::rollbackTransaction()
{
    // SQLite may already have rolled back by itself (for example after a full disk).
    if (m_db && !sqlite3_get_autocommit(m_db))
        run("ROLLBACK");
}

void SqliteBackend::runControl(const QString& sql)
{
    run(sql.toUtf8().constData());
}

QString SqliteBackend::columnTypeSql(FieldType type, int size, bool autoKey) const
{
    // Text compares without regard to ASCII case, as the old engine's did.
    switch (type) {
    case FieldType::SmallInt:
        return u"SMALLINT"_s;
    case FieldType::Integer:
        return autoKey ? u"INTEGER PRIMARY KEY AUTOINCREMENT"_s : u"INTEGER"_s;
    case FieldType::Single:
        return u"REAL"_s;
    case FieldType::Double:
        return u"DOUBLE"_s;
    case FieldType::Date:
        return u"DATETIME"_s;
    case FieldType::Boolean:
        return u"BOOLEAN"_s;
    case FieldType::FixedText:
        return size > 0 ? u"CHAR(%1) COLLATE NOCASE"_s.arg(size) : u"TEXT COLLATE NOCASE"_s;
    case FieldType::Text:
        return size > 0 ? u"VARCHAR(%1) COLLATE NOCASE"_s.arg(size) : u"TEXT COLLATE NOCASE"_s;
    case FieldType::Binary:
        return u"BLOB"_s;
    }
    return u"TEXT"_s;
}

QString SqliteBackend::insertionKey(const QString&) const
{
    return u"rowid"_s;
}

} // namespace db

namespace db {

int SqliteBackend::insert(const QString&, const QString& sql, const QVariantList& params, Marks)
{
    return execute(sql, params); // the rowid of the new row is the key
}

namespace {

// The parts of a stored CREATE TABLE text: what precedes the column list, the items of the list
// (column definitions and table constraints, as written) and what follows it.
struct CreateText
{
    QString head;
    QStringList items;
    QString tail;
};

// Skips a quoted run ('…', "…", `…`, […]) starting at i; returns the index after it.
qsizetype skipQuoted(const QString& sql, qsizetype i)
{
    const QChar open = sql.at(i);
    const QChar close = open == u'[' ? u']' : open;
    for (++i; i < sql.size(); ++i) {
        if (sql.at(i) != close)
            continue;
        if (close != u']' && i + 1 < sql.size() && sql.at(i + 1) == close) {
            ++i; // a doubled quote
            continue;
        }
        return i + 1;
    }
    return i;
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"' || c == u'`' || c == u'[';
}

CreateText splitCreateText(const QString& sql)
{
    CreateText text;
    int depth = 0;
    qsizetype itemStart = -1;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (isQuote(c)) {
            i = skipQuoted(sql, i);
            continue;
        }
        if (c == u'(') {
            if (depth++ == 0) {
                text.head = sql.left(i + 1);
                itemStart = i + 1;
            }
        } else if (c == u')') {
            if (--depth == 0) {
                text.items << sql.mid(itemStart, i - itemStart).trimmed();
                text.tail = sql.mid(i);
                return text;
            }
        } else if (c == u',' && depth == 1) {
            text.items << sql.mid(itemStart, i - itemStart).trimmed();
            itemStart = i + 1;
        }
        ++i;
    }
    throw DbError(u"无法读取表的定义：\n"_s + sql);
}

// The column name an item of a column list starts with (unquoted), empty for a constraint.
QString itemColumn(const QString& item)
{
    if (item.isEmpty())
        return QString();
    if (isQuote(item.at(0))) {
        const qsizetype end = skipQuoted(item, 0);
        QString name = item.mid(1, end - 2);
        if (item.at(0) != u'[')
            name.replace(QString(2, item.at(0)), QString(item.at(0)));
        return name;
    }
    qsizetype end = 0;
    while (end < item.size() && !item.at(end).isSpace())
        ++end;
    const QString word = item.left(end);
    for (const char16_t* k : {u"constraint", u"primary", u"unique", u"check", u"foreign"}) {
        if (word.compare(QStringView(k), Qt::CaseInsensitive) == 0)
            return QString();
    }
    return word;
}

// A column definition without its DEFAULT clause (the clause's value: a signed literal, a
// quoted text, a parenthesised expression or a word).
QString withoutDefault(const QString& item)
{
    for (qsizetype i = 0; i < item.size();) {
        if (isQuote(item.at(i))) {
            i = skipQuoted(item, i);
            continue;
        }
        const bool wordStart =
            i == 0 || !(item.at(i - 1).isLetterOrNumber() || item.at(i - 1) == u'_');
        if (!wordStart || item.mid(i, 7).compare(u"default"_s, Qt::CaseInsensitive) != 0 ||
            (i + 7 < item.size() &&
             (item.at(i + 7).isLetterOrNumber() || item.at(i + 7) == u'_'))) {
            ++i;
            continue;
        }
        qsizetype j = i + 7;
        while (j < item.size() && item.at(j).isSpace())
            ++j;
        if (j < item.size() && (item.at(j) == u'+' || item.at(j) == u'-'))
            ++j;
        if (j < item.size() && isQuote(item.at(j))) {
            j = skipQuoted(item, j);
        } else if (j < item.size() && item.at(j) == u'(') {
            for (int depth = 0; j < item.size(); ++j) {
                if (item.at(j) == u'(')
                    ++depth;
                else if (item.at(j) == u')' && --depth == 0) {
                    ++j;
                    break;
                }
            }
        } else {
            while (j < item.size() && !item.at(j).isSpace() && item.at(j) != u',')
                ++j;
        }
        return (item.left(i).trimmed() + u' ' + item.mid(j).trimmed()).trimmed();
    }
    return item;
}

// The text with each run of blanks outside quotes made one space.
QString foldBlanks(const QString& text)
{
    QString folded;
    for (qsizetype i = 0; i < text.size();) {
        if (isQuote(text.at(i))) {
            const qsizetype end = skipQuoted(text, i);
            folded += text.mid(i, end - i);
            i = end;
        } else if (text.at(i).isSpace()) {
            while (i < text.size() && text.at(i).isSpace())
                ++i;
            folded += u' ';
        } else {
            folded += text.at(i++);
        }
    }
    return folded.trimmed();
}

} // namespace

SqliteTableDefinition sqliteTableDefinition(const QString& createSql)
{
    const CreateText parts = splitCreateText(createSql);
    SqliteTableDefinition definition;
    definition.tail = foldBlanks(parts.tail);
    for (const QString& item : parts.items) {
        SqliteTableItem entry;
        entry.column = itemColumn(item);
        if (entry.column.isEmpty()) {
            entry.text = foldBlanks(item);
        } else {
            // The name as the column is called, however it was quoted.
            const qsizetype end = isQuote(item.at(0)) ? skipQuoted(item, 0) : entry.column.size();
            entry.text = foldBlanks(entry.column + u' ' + item.mid(end));
        }
        definition.items << entry;
    }
    return definition;
}

void SqliteBackend::setColumnDefault(const QString& table, const QString& column,
                                     const QString& defaultSql)
{
    requireOpen();
    // The documented way to change a column's definition: a new table with the changed
    // definition, every row copied with its rowid (the insertion order and the keys stay), the
    // old table dropped, the new one renamed, its indexes and triggers made again and its
    // automatic keys continued where they were.
    const QString createSql = u"SELECT sql FROM sqlite_schema WHERE type='table' AND name=?"_s;
    QString create;
    {
        Prepared& prepared = cached(createSql);
        sqlite3_stmt* stmt = prepared.stmt.get();
        Lease lease(stmt);
        bind(prepared, {table}, createSql);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            create = fromUtf8(sqlite3_column_text(stmt, 0));
    }
    if (create.isEmpty())
        throw DbError(u"数据库中没有表“"_s + table + u"”。"_s);
    CreateText parts = splitCreateText(create);
    bool found = false;
    QStringList columns;
    for (QString& item : parts.items) {
        const QString name = itemColumn(item);
        if (name.isEmpty())
            continue;
        columns << quoteIdentifier(name);
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            item = withoutDefault(item) + u" DEFAULT "_s + defaultSql;
            found = true;
        }
    }
    if (!found)
        throw DbError(u"表“"_s + table + u"”中没有字段“"_s + column + u"”。"_s);

    QStringList dependents;
    {
        const QString sql = u"SELECT sql FROM sqlite_schema WHERE tbl_name=? AND type IN "
                            "('index','trigger') AND sql IS NOT NULL ORDER BY rowid"_s;
        Prepared& prepared = cached(sql);
        sqlite3_stmt* stmt = prepared.stmt.get();
        Lease lease(stmt);
        bind(prepared, {table}, sql);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            dependents << fromUtf8(sqlite3_column_text(stmt, 0));
    }
    std::optional<qint64> used; // the highest automatic key ever handed out
    if (create.contains(u"AUTOINCREMENT"_s, Qt::CaseInsensitive)) {
        const QString sql = u"SELECT seq FROM sqlite_sequence WHERE name=?"_s;
        Prepared& prepared = cached(sql);
        sqlite3_stmt* stmt = prepared.stmt.get();
        Lease lease(stmt);
        bind(prepared, {table}, sql);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            used = sqlite3_column_int64(stmt, 0);
    }

    // Cached statements on the old table would keep it from being dropped.
    m_cache.clear();
    const QString temp = table + u"__mervanta_new"_s;
    const QString list = columns.join(u", "_s);
    execute(u"CREATE TABLE "_s + quoteIdentifier(temp) + u" ("_s + parts.items.join(u", "_s) +
            parts.tail);
    execute(u"INSERT INTO "_s + quoteIdentifier(temp) + u" (rowid, "_s + list +
            u") SELECT rowid, "_s + list + u" FROM "_s + quoteIdentifier(table) +
            u" ORDER BY rowid"_s);
    execute(u"DROP TABLE "_s + quoteIdentifier(table));
    execute(u"ALTER TABLE "_s + quoteIdentifier(temp) + u" RENAME TO "_s + quoteIdentifier(table));
    for (const QString& sql : dependents)
        execute(sql);
    if (used)
        continueAutoKeys(table, QString(), *used + 1);
    schemaChanged();
}

qint64 SqliteBackend::nextAutoKey(const QString& table, const QString& column)
{
    const qint64 highest = QueryWholeNumber(*this, u"SELECT MAX("_s + quoteIdentifier(column) +
                                                       u") FROM "_s + quoteIdentifier(table));
    qint64 used = 0;
    try {
        used =
            QueryWholeNumber(*this, u"SELECT seq FROM sqlite_sequence WHERE name = ?"_s, {table});
    } catch (const DbError&) {
        // No sequence table yet: no automatic key was ever handed out.
    }
    return std::max(highest, used) + 1;
}

void SqliteBackend::continueAutoKeys(const QString& table, const QString&, qint64 next)
{
    if (next <= 1)
        return;
    execute(u"DELETE FROM sqlite_sequence WHERE name = ?"_s, {table});
    execute(u"INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"_s, {table, next - 1});
}

} // namespace db

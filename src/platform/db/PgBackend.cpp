#include "PgBackend.h"

#include "DbError.h"
#include "Literals.h"
#include "PgQueryTree.h"
#include "PgReaderCalls.h"
#include "Value.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetWork.h"
#include "platform/db/jet/PgJetFunctions.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVarLengthArray>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <exception>
#include <libpq-fe.h>
#include <poll.h>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// The program's default database password (a shop sets its own, see the constructor).
const char* const kPassword = "758204913";
const QString kRowKey = u"_rowkey"_s;
const QString kSupportSchema = u"mervanta"_s;
// Statements with values prepared per connection, at most (then prepared anew).
constexpr int kPreparedLimit = 200;
// Advisory lock classes: installing the support objects, and the schema upgrade.
constexpr int kSupportLock = 0x4D565350;
constexpr int kUpgradeLock = 0x4D565550;
// Giving the reader role its rights.
constexpr int kReaderLock = 0x4D565252;
// The table the reader role may never read: the operators' passwords.
const QString kPasswordTable = u"用户密码"_s;
// Query canceled: by the statement timeout or by the program, in a reader session; and a
// reader's transaction left idle past the limit, ended by the server with its session.
const char* const kCanceledState = "57014";
const char* const kIdleEndedState = "25P03";
// How often the server looks whether the workstation of a reader's running statement is still
// there (milliseconds).
constexpr int kConnectionCheck = 1000;
// How long a cancelled statement's answer is waited for before its server process is ended,
// and how long that process's end is waited for (milliseconds).
constexpr int kCancelGrace = 1000;
constexpr int kEndWait = 5000;
// How long a process ended that is still there after kEndWait is waited for before the statement
// is told ended all the same (milliseconds).
constexpr int kGoneWait = 30000;
// How often a reader's statement that the server is working on looks whether 取消 was pressed.
constexpr int kInterruptLook = 100;
// A connection attempt that took this long found nobody at the address (the server's refusals
// come at once).
constexpr qint64 kUnansweredMilliseconds = 4000;

// Type OIDs of the built-in types the results carry.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kDateOid = 1082;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr Oid kNumericOid = 1700;

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

// The text the server reads of a statement with values: the "?" marks of one the program wrote in
// the engine's dialect (outside quoted texts and names) numbered $1, $2, ... in their order, each
// written once; a translation's marks are numbered already and it is taken as it is.
QString numberedMarks(const QString& sql, Backend::Marks marks)
{
    if (marks == Backend::Marks::Numbered)
        return sql;
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// The server's type names that read as one declared type whatever their modifiers.
struct DeclaredName
{
    const char16_t* typeName;
    const char16_t* declared;
};
constexpr DeclaredName kDeclaredNames[] = {
    {u"int4", u"INTEGER"},       {u"int8", u"INTEGER"},         {u"int2", u"SMALLINT"},
    {u"float4", u"REAL"},        {u"float8", u"DOUBLE"},        {u"numeric", u"NUMERIC"},
    {u"timestamp", u"DATETIME"}, {u"timestamptz", u"DATETIME"}, {u"date", u"DATE"},
    {u"bool", u"BOOLEAN"},       {u"bytea", u"BLOB"},           {u"text", u"TEXT"},
};

// A declared type in the words the value layer reads ("INTEGER", "CHAR(10)", "DATETIME").
QString declaredType(const QString& typeName, const QString& formatted, const QString& comment)
{
    if (typeName == u"citext")
        return comment.startsWith(u"CHAR"_s) || comment.startsWith(u"VARCHAR"_s) ? comment
                                                                                 : u"TEXT"_s;
    for (const DeclaredName& d : kDeclaredNames) {
        if (typeName == QStringView(d.typeName))
            return QString::fromUtf16(d.declared);
    }
    if (typeName == u"varchar")
        return formatted.toUpper().replace(u"CHARACTER VARYING"_s, u"VARCHAR"_s);
    if (typeName == u"bpchar")
        return formatted.toUpper().replace(u"CHARACTER"_s, u"CHAR"_s);
    return formatted.toUpper();
}

// Parameters as libpq wants them: text, except bytes (binary).
struct Params
{
    explicit Params(const QVariantList& params)
    {
        const int n = int(params.size());
        data.resize(n);
        values.resize(n);
        lengths.resize(n);
        formats.resize(n);
        for (int i = 0; i < n; ++i) {
            const QVariant& v = params[i];
            formats[i] = 0;
            if (!v.isValid() || v.isNull()) {
                values[i] = nullptr;
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
                data[i] = v.toBool() ? "1" : "0";
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
                data[i] = QByteArray::number(v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                data[i] = formatNumber(v.toDouble()).toLatin1();
                break;
            case QMetaType::QByteArray:
                data[i] = v.toByteArray();
                formats[i] = 1;
                break;
            case QMetaType::QDateTime:
                data[i] = canonicalDateTime(v.toDateTime()).toLatin1();
                break;
            case QMetaType::QDate:
                data[i] = canonicalDateTime(QDateTime(v.toDate(), QTime(0, 0))).toLatin1();
                break;
            default:
                data[i] = v.toString().toUtf8();
                break;
            }
            values[i] = data[i].constData();
            lengths[i] = int(data[i].size());
        }
    }
    // A statement's few values take no memory of their own (most statements bind one or two).
    QVarLengthArray<QByteArray, 8> data;
    QVarLengthArray<const char*, 8> values;
    QVarLengthArray<int, 8> lengths;
    QVarLengthArray<int, 8> formats;
};

// The values of a result whose texts a sink may hold where they lie (about 4 MB of libpq's own
// besides the texts).
constexpr qint64 kHeldValues = qint64(1) << 18;

// Canonical 'YYYY-MM-DD HH:MM:SS' from the server's ISO output of a date or timestamp (held: the
// text lies in a result given to the sink to hold).
void putDate(ResultSink& sink, const char* text, int length, bool held)
{
    if (length == 10) {
        char buf[19];
        memcpy(buf, text, 10);
        memcpy(buf + 10, " 00:00:00", 9);
        sink.putText(buf, 19);
        return;
    }
    // fractions of a second or a zone offset cut
    const int n = length > 19 && text[10] == ' ' && text[4] == '-' ? 19 : length;
    if (held)
        sink.putHeldText(text, n);
    else
        sink.putText(text, n);
}

} // namespace

void PgBackend::ResultDeleter::operator()(pg_result* result) const
{
    PQclear(result);
}

// The life of one operator's statement on a reader session: from its first command to its last
// rows (a cursor's portions together) every command runs under the time left.
class PgBackend::StatementClock
{
public:
    explicit StatementClock(PgBackend& backend)
        : m_backend(backend),
          m_own(backend.m_role == Role::Reader && backend.m_deadline.isForever())
    {
        if (m_own)
            m_backend.m_deadline = QDeadlineTimer(
                qMax<qint64>(0, m_backend.m_statementTimeout - ReaderTimeSpentBeforeStart()));
    }
    ~StatementClock()
    {
        if (m_own)
            m_backend.m_deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    }
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;

private:
    PgBackend& m_backend;
    bool m_own;
};

namespace {

// The role the program logs in as: PGUSER, else "erp".
QString ownerRoleName()
{
    const QString user = qEnvironmentVariable("PGUSER");
    return user.isEmpty() ? u"erp"_s : user;
}

// Whether libpq will find a password file to read (PGPASSFILE, else ~/.pgpass).
bool hasPasswordFile()
{
    QString path = qEnvironmentVariable("PGPASSFILE");
    if (path.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return false;
        path = home + u"/.pgpass"_s;
    }
    return QFileInfo(path).isFile();
}

// A list of texts as one array value of the server's ("{"a","b"}").
QString textArray(const QStringList& texts)
{
    QStringList quoted;
    for (QString t : texts)
        quoted << u'"' + t.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s) + u'"';
    return u'{' + quoted.join(u',') + u'}';
}

} // namespace

QString PgBackend::readerRoleName()
{
    return ownerRoleName() + u"_reader"_s;
}

PgBackend::PgBackend(const QString& host, const QString& schema, const QString& password, Role role)
    : m_host(host), m_schema(schema.isEmpty() ? u"public"_s : schema), m_password(password),
      m_role(role)
{
    connect();
}

void PgBackend::connect()
{
    const QString& host = m_host;
    const QString user = m_role == Role::Reader ? readerRoleName() : ownerRoleName();
    // The shop's own password wins over the program's default: PGPASSWORD, then the password of
    // the network settings, then a password file; libpq reads the environment and the file itself.
    const bool fromEnvironment = qEnvironmentVariableIsSet("PGPASSWORD");
    const bool fromFile = !fromEnvironment && m_password.isEmpty() && hasPasswordFile();
    QByteArray given;
    if (!fromEnvironment && !fromFile)
        given = m_password.isEmpty() ? QByteArray(kPassword) : m_password.toUtf8();
    QElapsedTimer attempt;
    attempt.start();
    m_conn = connectAs(user, given);
    if (fromFile && PQstatus(m_conn) != CONNECTION_OK && PQconnectionNeedsPassword(m_conn)) {
        // The file holds no line for this server and role.
        PQfinish(m_conn);
        m_conn = connectAs(user, QByteArray(kPassword));
    }
    if (!m_conn)
        throw DbError(u"无法连接数据库服务器 "_s + host + u"：内存不足。"_s);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        QString message = fromUtf8(PQerrorMessage(m_conn)).trimmed();
        const QString hint =
            u"角色 "_s + user +
            u" 的密码不对时，请在程序文件夹的 服务器IP.txt 中另起一行写上“密码=…”，"
            u"或设置环境变量 PGPASSWORD 或密码文件 PGPASSFILE。"_s;
        // A password sent and a failure that names it (the server's words, in English or
        // Chinese): the password was refused, not the database or the address.
        const bool usedPassword = PQconnectionUsedPassword(m_conn);
        const bool refused =
            PQconnectionNeedsPassword(m_conn) ||
            (usedPassword && (message.contains(u"password"_s, Qt::CaseInsensitive) ||
                              message.contains(u"口令"_s) || message.contains(u"密码"_s)));
        PQfinish(m_conn);
        m_conn = nullptr;
        if (refused)
            throw DbError(PasswordRefusedText() + u"（服务器 "_s + host + u"，角色 "_s + user +
                          u"）。"_s + hint + u"\n"_s + message);
        // No answer at the address, or a server starting or stopping (a restart): what the
        // workstation's user can do about it, in the program's words. Any other refusal (the
        // address, the role or the database not let in) is the administrator's to mend and
        // keeps the server's words, which name it.
        if (attempt.elapsed() >= kUnansweredMilliseconds)
            throw ServerUnreachableError(host);
        switch (ping(user)) {
        case PQPING_NO_RESPONSE:
            throw ServerUnreachableError(host);
        case PQPING_REJECT:
            throw ServerStartingError(host);
        default:
            break;
        }
        if (usedPassword)
            message += u"\n"_s + hint;
        throw DbError(u"无法连接数据库服务器 "_s + host + u"："_s + message);
    }
    // Notices are not shown; a session's last words (the server ending it while it was idle)
    // mark it lost.
    PQsetNoticeReceiver(
        m_conn,
        [](void* backend, const PGresult* notice) {
            const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
            if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
                static_cast<PgBackend*>(backend)->m_lost = true;
        },
        this);
    {
        const std::lock_guard lock(m_cancelLock);
        m_cancel = PQgetCancel(m_conn);
    }
    try {
        prepareSession();
    } catch (const DbError& e) {
        dropSession();
        throw DbError(u"无法打开服务器上的数据库 "_s + host + u"："_s + e.description(), e.cause());
    }
}

void PgBackend::dropSession()
{
    m_parser.reset();
    m_prepared.clear();
    m_guardsPrepared = false;
    {
        const std::lock_guard lock(m_cancelLock);
        if (m_cancel)
            PQfreeCancel(std::exchange(m_cancel, nullptr));
    }
    if (m_conn)
        PQfinish(std::exchange(m_conn, nullptr));
}

bool PgBackend::mayReconnect() const
{
    // Inside a transaction, a cursor's rows, a copy's snapshot or the upgrade's lock the session
    // that ended took its part with it: what runs there fails, and the action ends.
    return transactionDepth() == 0 && m_cursors == 0 && !m_snapshot && !m_upgradeLocked;
}

bool PgBackend::noticedLoss()
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        return true;
    if (PQisBusy(m_conn) || PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
        return false;
    // What the server sent while the session was idle (the words of a server that stopped, or
    // of an administrator who ended the session) and the end of the connection after them.
    for (int reads = 0; reads < 4; ++reads) {
        pollfd ready{PQsocket(m_conn), POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || PQconsumeInput(m_conn) == 0)
            break;
        PQisBusy(m_conn); // hands it over: a message goes to the notice receiver
    }
    return m_lost || PQstatus(m_conn) != CONNECTION_OK;
}

void PgBackend::reconnect()
{
    m_reconnecting = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_reconnecting};
    dropSession();
    m_lost = true;
    // A failure leaves the session lost: the action after this one tries again.
    connect();
    m_lost = false;
    reconnected();
}

int PgBackend::ping(const QString& user) const
{
    ConnectParameters parameters = connectParameters(user, QByteArray());
    return PQpingParams(parameters.keys.data(), parameters.values.data(), 0);
}

PgBackend::ConnectParameters PgBackend::connectParameters(const QString& user,
                                                          const QByteArray& password) const
{
    ConnectParameters p;
    auto add = [&](const char* key, const QByteArray& value, const char* env) {
        if (env && qEnvironmentVariableIsSet(env))
            return; // libpq takes it from the environment
        p.texts.emplace_back(key);
        p.texts.push_back(value);
    };
    add("host", m_host.toUtf8(), nullptr);
    add("dbname", "erp", "PGDATABASE");
    add("user", user.toUtf8(), nullptr);
    if (!password.isNull())
        add("password", password, nullptr);
    add("connect_timeout", "5", "PGCONNECT_TIMEOUT");
    add("client_encoding", "UTF8", nullptr);
    add("application_name", "mervanta", "PGAPPNAME");
    for (size_t i = 0; i < p.texts.size(); i += 2) {
        p.keys.push_back(p.texts[i].constData());
        p.values.push_back(p.texts[i + 1].constData());
    }
    p.keys.push_back(nullptr);
    p.values.push_back(nullptr);
    return p;
}

pg_conn* PgBackend::connectAs(const QString& user, const QByteArray& password) const
{
    const ConnectParameters parameters = connectParameters(user, password);
    return PQconnectdbParams(parameters.keys.data(), parameters.values.data(), 0);
}

PgBackend::~PgBackend()
{
    close();
}

void PgBackend::close()
{
    dropSession();
    m_lost = false;
    m_columns.clear();
    m_declared.clear();
    m_keys.clear();
    transactionsEnded();
    m_upgradeLocked = false;
    m_snapshot = false;
}

QString PgBackend::escaped(const QString& text, Escape kind) const
{
    const QByteArray utf8 = text.toUtf8();
    char* escaped = (kind == Escape::Literal ? PQescapeLiteral : PQescapeIdentifier)(
        m_conn, utf8.constData(), size_t(utf8.size()));
    if (!escaped)
        throw DbError(fromUtf8(PQerrorMessage(m_conn)).trimmed());
    const QString result = fromUtf8(escaped);
    PQfreemem(escaped);
    return result;
}

// The session's settings are made with SET alone, never with set_config(): a shop may take
// that function away from every role but the program's own.
void PgBackend::prepareSession()
{
    run(u"SET DateStyle TO ISO, YMD; SET extra_float_digits TO 1; "
        "SET standard_conforming_strings TO on; SET client_min_messages TO warning; "
        "SET lock_timeout TO %1"_s.arg(kLockWaitMilliseconds));
    // No statement is compiled: none of the program's needs it, and the server compiles a large
    // one for minutes, in gigabytes, without looking at a cancel or at the statement's limit.
    try {
        run(u"SET jit TO off"_s);
    } catch (const DbError& e) {
        throw DbError(u"服务器不接受会话设置 jit TO off（不编译语句）："_s + e.description());
    }
    if (m_role == Role::Reader) {
        // An operator's statement is cancelled after a while, sooner where the role says so;
        // what it may call is judged against the program's own functions too, and a name the
        // server has no function of is left for the server to report.
        ResultPtr r = runQuery(
            u"SELECT (SELECT setting::bigint FROM pg_settings WHERE name = 'statement_timeout'), "
            "(SELECT coalesce(json_agg(DISTINCT p.proname), '[]') FROM pg_proc p JOIN "
            "pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = $1), "
            "(SELECT coalesce(json_agg(DISTINCT lower(proname)), '[]') FROM pg_proc), "
            "(SELECT setting::bigint FROM pg_settings WHERE name = 'work_mem')"_s,
            {kSupportSchema});
        const qint64 role = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
        m_workMemKb = QByteArray(PQgetvalue(r.get(), 0, 3)).toLongLong();
        const qint64 limit = ReaderStatementLimit();
        m_statementTimeout = role > 0 && role < limit ? role : limit;
        auto names = [&r](int column) {
            QSet<QString> set;
            for (const QJsonValue& name :
                 QJsonDocument::fromJson(QByteArray(PQgetvalue(r.get(), 0, column))).array())
                set.insert(name.toString().toLower());
            return set;
        };
        m_calls = std::make_unique<PgReaderCalls>(names(1), names(2), m_schema);
        // And by the server's own numbers of each function, operator and type.
        ResultPtr identities = runQuery(PgIdentities::query());
        m_calls->setIdentities(
            PgIdentities::fromJson(QByteArray(PQgetvalue(identities.get(), 0, 0))));
        // Where the server can tell (version 14 on), a statement whose workstation has gone
        // stops within a second instead of at the limit.
        QString settings = u"SET default_transaction_read_only TO on"_s;
        if (PQserverVersion(m_conn) >= 140000)
            settings += u"; SET client_connection_check_interval TO %1"_s.arg(kConnectionCheck);
        // Plans whose every node keeps to work_mem or spills to temporary files.
        run(settings + u"; "_s + PgReaderCalls::plannerSettings());
    }
    // now() and Date() give the workstation's local time, as the file database did.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty()) {
        // An unknown zone name leaves the server's.
        ResultPtr r(
            PQexec(m_conn, (u"SET TimeZone TO "_s + escaped(zone, Escape::Literal)).toUtf8()));
    }
    installSupport();
    // The operator's limit holds his statements, and a transaction left idle with rows still to
    // read; not the session's own setting up, however short the limit.
    if (m_role == Role::Reader)
        run(u"SET statement_timeout TO %1; SET idle_in_transaction_session_timeout TO %1"_s.arg(
            m_statementTimeout));
}

void PgBackend::installSupport()
{
    auto support = [this] {
        ResultPtr r =
            runQuery(u"SELECT (SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = "
                     "e.extnamespace WHERE e.extname = 'citext'), "
                     "to_regprocedure('mervanta.support_digest()') "
                     "IS NOT NULL"_s);
        return std::make_pair(fromUtf8(PQgetvalue(r.get(), 0, 0)),
                              QByteArray(PQgetvalue(r.get(), 0, 1)) == "t");
    };
    // The digest of the functions the server holds: made from the definitions, so that any
    // change of one reaches every server at its next connection.
    const QString digest = pgJetFunctionsDigest();
    auto installed = [this] {
        ResultPtr r = runQuery(u"SELECT mervanta.support_digest()"_s);
        return fromUtf8(PQgetvalue(r.get(), 0, 0));
    };
    auto [citextSchema, hasDigest] = support();
    if (citextSchema.isEmpty() || !hasDigest || installed() != digest) {
        // Two workstations that connect for the first time at once must not both create them.
        run(u"SELECT pg_advisory_lock(%1, 0)"_s.arg(kSupportLock));
        try {
            // Another workstation may have made them while this one waited: making them again
            // would drop some and make them anew, under other numbers than those the other
            // sessions judge their statements by.
            const auto [schemaNow, hasDigestNow] = support();
            if (schemaNow.isEmpty() || !hasDigestNow || installed() != digest) {
                run(u"BEGIN"_s);
                run(u"CREATE SCHEMA IF NOT EXISTS mervanta; CREATE EXTENSION IF NOT EXISTS "
                    "citext SCHEMA mervanta"_s);
                // The definitions name the type citext wherever a shop had installed it.
                run(u"SET LOCAL search_path TO "_s + escaped(support().first, Escape::Identifier));
                for (const QString& sql : pgJetFunctionDefinitions())
                    run(sql);
                // The schemas whose reader was given the program's tables alone (see
                // grantReader).
                run(u"CREATE TABLE IF NOT EXISTS mervanta.reader_grants (schema_name text, "
                    "reader text, PRIMARY KEY (schema_name, reader))"_s);
                run(u"DROP FUNCTION IF EXISTS mervanta.support_version()"_s);
                run(u"CREATE OR REPLACE FUNCTION mervanta.support_digest() RETURNS text "
                    "LANGUAGE sql IMMUTABLE AS $$SELECT '%1'::text$$"_s.arg(digest));
                run(u"COMMIT"_s);
            }
        } catch (...) {
            PQclear(PQexec(m_conn, "ROLLBACK"));
            PQclear(PQexec(m_conn, "SELECT pg_advisory_unlock_all()"));
            throw;
        }
        run(u"SELECT pg_advisory_unlock(%1, 0)"_s.arg(kSupportLock));
        citextSchema = support().first;
    }
    m_searchPath = escaped(m_schema, Escape::Identifier);
    if (citextSchema != m_schema)
        m_searchPath += u", "_s + escaped(citextSchema, Escape::Identifier);
    const QString sql = u"SET search_path TO "_s + m_searchPath + u"; SELECT current_schema()"_s;
    ResultPtr r(PQexec(m_conn, sql.toUtf8().constData()));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        fail(r.get(), sql);
    if (fromUtf8(PQgetvalue(r.get(), 0, 0)) != m_schema)
        throw DbError(u"数据库中没有模式“"_s + m_schema + u"”。"_s);
}

void PgBackend::grantReader(const QStringList& tables)
{
    const QString reader = readerRoleName();
    ResultPtr role = runQuery(u"SELECT 1 FROM pg_roles WHERE rolname = $1"_s, {reader});
    if (PQntuples(role.get()) == 0)
        throw DbError(u"服务器上没有只读角色 "_s + reader +
                      u"，非管理员的查询不能执行。请数据库管理员建立它："
                      u"CREATE ROLE "_s +
                      quoteIdentifier(reader) + u" LOGIN PASSWORD '…'"_s);
    QStringList readable = tables;
    readable.removeAll(kPasswordTable);
    const QString readableArray = textArray(readable);
    const QString support = kSupportSchema;
    const QString missing =
        u"SELECT NOT has_schema_privilege($1, $2, 'USAGE') "
        "OR NOT has_schema_privilege($1, $3, 'USAGE') "
        "OR EXISTS (SELECT 1 FROM pg_tables t WHERE t.schemaname = $2 AND t.tableowner = "
        "current_user AND t.tablename = ANY ($4::text[]) AND NOT has_table_privilege($1, "
        "format('%I.%I', t.schemaname, t.tablename), 'SELECT')) "
        "OR coalesce(has_table_privilege($1, p.oid, 'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, "
        "REFERENCES, TRIGGER') OR has_any_column_privilege($1, p.oid, 'SELECT, INSERT, UPDATE, "
        "REFERENCES'), false) "
        "OR NOT g.done, p.oid IS NOT NULL, g.done "
        "FROM (SELECT to_regclass(format('%I.%I', $2::text, $5::text))::oid AS oid) p, "
        "(SELECT EXISTS (SELECT 1 FROM mervanta.reader_grants WHERE schema_name = $2::text AND "
        "reader = $1::text) AS done) g"_s;
    ResultPtr check = runQuery(missing, {reader, m_schema, support, readableArray, kPasswordTable});
    if (QByteArray(PQgetvalue(check.get(), 0, 0)) != "t")
        return;
    const bool passwords = QByteArray(PQgetvalue(check.get(), 0, 1)) == "t";
    const bool tightened = QByteArray(PQgetvalue(check.get(), 0, 2)) == "t";
    const QString r = quoteIdentifier(reader);
    const QString schema = quoteIdentifier(m_schema);
    const bool own = transactionDepth() == 0;
    if (own)
        run(u"BEGIN"_s);
    try {
        run(u"SELECT pg_advisory_xact_lock(%1, 0)"_s.arg(kReaderLock));
        QString grants = u"GRANT USAGE ON SCHEMA "_s + schema + u", "_s + quoteIdentifier(support) +
                         u" TO "_s + r;
        // The program's own tables alone: not a view, not a table the administrator made (he
        // grants one on purpose himself), not a table made later.
        ResultPtr present = runQuery(
            u"SELECT format('%I.%I', schemaname, tablename) FROM pg_tables WHERE schemaname = $1 "
            "AND tableowner = current_user AND tablename = ANY ($2::text[]) ORDER BY 1"_s,
            {m_schema, readableArray});
        QStringList names;
        for (int i = 0; i < PQntuples(present.get()); ++i)
            names << fromUtf8(PQgetvalue(present.get(), i, 0));
        if (!names.isEmpty())
            grants += u"; GRANT SELECT ON "_s + names.join(u", "_s) + u" TO "_s + r;
        if (passwords)
            grants += u"; REVOKE ALL ON "_s + schema + u'.' + quoteIdentifier(kPasswordTable) +
                      u" FROM "_s + r;
        if (!tightened) {
            // Earlier versions gave the reader every table of the schema, views included, again
            // whenever a table was added: taken back once, so that what the database
            // administrator grants afterwards stays.
            ResultPtr broad = runQuery(
                u"SELECT format('REVOKE ALL ON %I.%I FROM %I', n.nspname, c.relname, $1::text) "
                "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE n.nspname = $2 AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S') "
                "AND pg_get_userbyid(c.relowner) = current_user "
                "AND NOT c.relname = ANY ($3::text[]) AND EXISTS (SELECT 1 FROM "
                "aclexplode(c.relacl) a JOIN pg_roles o ON o.oid = a.grantee WHERE o.rolname = "
                "$1) ORDER BY 1"_s,
                {reader, m_schema, readableArray});
            for (int i = 0; i < PQntuples(broad.get()); ++i)
                grants += u"; "_s + fromUtf8(PQgetvalue(broad.get(), i, 0));
            grants += u"; ALTER DEFAULT PRIVILEGES IN SCHEMA "_s + schema +
                      u" REVOKE ALL ON TABLES FROM "_s + r +
                      u"; ALTER DEFAULT PRIVILEGES IN SCHEMA "_s + schema +
                      u" REVOKE ALL ON SEQUENCES FROM "_s + r;
        }
        run(grants);
        if (!tightened)
            runQuery(u"INSERT INTO mervanta.reader_grants (schema_name, reader) VALUES ($1, $2) "
                     "ON CONFLICT DO NOTHING"_s,
                     {m_schema, reader});
        if (own)
            run(u"COMMIT"_s);
    } catch (...) {
        if (own)
            PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
}

std::unique_ptr<Backend> PgBackend::openReader(const QStringList& readableTables)
{
    requireOpen();
    grantReader(readableTables);
    return std::make_unique<PgBackend>(m_host, m_schema, m_password, Role::Reader);
}

std::unique_ptr<Backend> PgBackend::openSession()
{
    requireOpen();
    auto session = std::make_unique<PgBackend>(m_host, m_schema, m_password, m_role);
    session->m_userSession = true;
    return session;
}

void PgBackend::interrupt()
{
    const std::lock_guard lock(m_cancelLock);
    if (m_cancel) {
        char error[256];
        PQcancel(m_cancel, error, int(sizeof error));
        m_interruptAsked = true;
    }
}

bool PgBackend::interruptedByRequest() const
{
    // A cancel being sent is waited for: the failure it caused may come back before it returns.
    const std::lock_guard lock(m_cancelLock);
    return m_interruptAsked.exchange(false);
}

void PgBackend::requireOpen()
{
    if (!m_conn && !m_lost)
        throw DbError(u"数据库连接已经关闭。"_s);
    // Every command begins here: a cancel asked for an earlier one, which ended first, is not
    // this one's.
    m_interruptAsked = false;
    if (m_reconnecting)
        return;
    // The connection is made again before an action that finds it gone (the server restarted
    // meanwhile, say), never in the middle of one: nothing sent is ever sent again.
    if (!mayReconnect()) {
        if (!m_conn)
            throw ConnectionLostError(transactionDepth() > 0);
        return;
    }
    if (m_lost || noticedLoss())
        reconnect();
}

void PgBackend::fail(pg_result* result, const QString& sql) const
{
    QString message =
        result ? fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (message.isEmpty())
        message = fromUtf8(m_conn ? PQerrorMessage(m_conn) : "").trimmed();
    const QByteArray state =
        result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    // The session has ended: the next action connects again.
    const bool lost = !m_conn || PQstatus(m_conn) != CONNECTION_OK || IsConnectionState(state);
    if (lost)
        m_lost = true;
    const bool inTransaction = transactionDepth() > 0;
    QString lead;
    if (state == kCanceledState && interruptedByRequest())
        lead = InterruptedText();
    else if ((state == kCanceledState || state == kIdleEndedState) && m_role == Role::Reader &&
             m_statementTimeout > 0)
        lead = ReaderTimeoutText(m_statementTimeout);
    else if (lost)
        throw ConnectionLostError(inTransaction);
    else if (std::optional<DbError> told = ToldByState(state, inTransaction))
        throw *told;
    else if (!state.isEmpty())
        lead = StatementFailureText(message, state);
    throw DbError(lead, message, sql);
}

// An operator's statement whose limit passed before the server answered or was asked.
void PgBackend::timedOut(const QString& sql) const
{
    throw DbError(ReaderTimeoutText(m_statementTimeout), ReaderTimeoutEngineText(), sql);
}

void PgBackend::run(const QString& sql)
{
    requireOpen();
    ResultPtr r(PQexec(m_conn, sql.toUtf8().constData()));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    // The program's own commands are no statement the user wrote: told without them.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r.get(), QString());
}

PgBackend::ResultPtr PgBackend::runQuery(const QString& sql, const QVariantList& params)
{
    requireOpen();
    ResultPtr r = send(sql, params);
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r.get(), sql);
    return r;
}

PgBackend::ResultPtr PgBackend::send(const QString& sql, const QVariantList& params)
{
    const QByteArray utf8 = sql.toUtf8();
    Params p(params);
    return ResultPtr(PQexecParams(m_conn, utf8.constData(), int(params.size()), nullptr,
                                  p.values.data(), p.lengths.data(), p.formats.data(), 0));
}

PgBackend::ResultPtr PgBackend::statement(const QString& sql, const QVariantList& params,
                                          Marks marks)
{
    requireOpen();
    ++m_statements;
    ResultPtr r = pipelined(sql, params, marks);
    if (!r) {
        // A statement prepared before another workstation changed the structure no longer fits
        // its result: what this connection knew of the tables goes, and the statement is
        // prepared anew, once.
        m_prepared.clear();
        m_guardsPrepared = false;
        run(u"DEALLOCATE ALL"_s);
        schemaChanged();
        r = pipelined(sql, params, marks);
    }
    return r;
}
// The end of a pipeline of sql's commands: the sync reached (an operator's statement awaited
// within its limit), the connection out of pipeline mode.
void PgBackend::endPipeline(const QString& sql, bool limited)
{
    if (limited)
        awaitResult(sql);
    while (PGresult* r = PQgetResult(m_conn)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    PQexitPipelineMode(m_conn);
}

// Sends the statement with what surrounds it in one round trip: inside a transaction under a
// savepoint of its own (the server abandons a transaction at its first failed statement; the
// savepoint keeps the rest of it usable, as the local database does), a statement with values
// prepared once per connection. Returns null when a prepared statement no longer fits.
PgBackend::ResultPtr PgBackend::pipelined(const QString& sql, const QVariantList& params,
                                          Marks marks)
{
    const bool guarded = transactionDepth() > 0;
    // An operator's statement past its limit sends nothing more.
    const bool limited = m_role == Role::Reader && !m_deadline.isForever();
    const qint64 left = limited ? m_deadline.remainingTime() : -1;
    if (limited && left <= 0)
        timedOut(sql);
    QByteArray name;
    bool prepare = false;
    QByteArray text;
    if (!params.isEmpty()) {
        auto it = m_prepared.find(sql);
        if (it != m_prepared.end()) {
            name = it.value();
        } else {
            name = nextPreparedName();
            prepare = true;
            text = numberedMarks(sql, marks).toUtf8();
        }
    } else {
        text = sql.toUtf8();
    }
    if (!guarded && name.isEmpty()) {
        // One statement alone: nothing to send along. Never through the simple protocol, which
        // would run every statement of a text that holds several.
        ResultPtr r(
            PQexecParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(r.get(), sql);
        return r;
    }
    const Params p(params);
    const int n = int(params.size());
    if (!guarded && !prepare) {
        // A statement prepared before, alone: nothing to send along either.
        ResultPtr r(PQexecPrepared(m_conn, name.constData(), n, p.values.data(), p.lengths.data(),
                                   p.formats.data(), 0));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return r;
        const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
        // "cached plan must not change result type"
        if (state && qstrcmp(state, "0A000") == 0)
            return nullptr;
        fail(r.get(), sql);
    }

    if (PQenterPipelineMode(m_conn) != 1)
        fail(nullptr, sql);
    int sent = 0;
    auto check = [&](int ok) {
        if (ok != 1) {
            PQexitPipelineMode(m_conn);
            fail(nullptr, sql);
        }
        ++sent;
    };
    if (limited && guarded) {
        // The time left bounds the command on the server as well, and the transaction left
        // idle after it: a workstation that has gone keeps neither past the limit.
        const QByteArray time = QByteArray::number(left);
        for (const QByteArray& setting :
             {"SET LOCAL statement_timeout TO " + time,
              "SET LOCAL idle_in_transaction_session_timeout TO " + time})
            check(PQsendQueryParams(m_conn, setting.constData(), 0, nullptr, nullptr, nullptr,
                                    nullptr, 0));
    }
    // The savepoint commands too are parsed once per connection.
    const bool prepareGuards = guarded && !m_guardsPrepared;
    const int guardsAt = prepareGuards ? sent : -1;
    if (prepareGuards) {
        check(PQsendPrepare(m_conn, "mv_savepoint", "SAVEPOINT mv_statement", 0, nullptr));
        check(PQsendPrepare(m_conn, "mv_release", "RELEASE SAVEPOINT mv_statement", 0, nullptr));
    }
    if (guarded)
        check(PQsendQueryPrepared(m_conn, "mv_savepoint", 0, nullptr, nullptr, nullptr, 0));
    const int prepareAt = prepare ? sent : -1;
    if (prepare)
        check(PQsendPrepare(m_conn, name.constData(), text.constData(), n, nullptr));
    const int mainAt = sent;
    if (name.isEmpty())
        check(
            PQsendQueryParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    else
        check(PQsendQueryPrepared(m_conn, name.constData(), n, p.values.data(), p.lengths.data(),
                                  p.formats.data(), 0));
    if (guarded)
        check(PQsendQueryPrepared(m_conn, "mv_release", 0, nullptr, nullptr, nullptr, 0));
    if (PQpipelineSync(m_conn) != 1) {
        PQexitPipelineMode(m_conn);
        fail(nullptr, sql);
    }

    ResultPtr main;
    ResultPtr error;
    bool prepared = false;
    for (int i = 0; i < sent; ++i) {
        if (limited)
            awaitResult(sql);
        ResultPtr r(PQgetResult(m_conn));
        while (PGresult* more = PQgetResult(m_conn))
            PQclear(more);
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && !error && status != PGRES_PIPELINE_ABORTED)
            error = std::move(r);
        else if (i == prepareAt)
            prepared = ok;
        else if (guardsAt >= 0 && i == guardsAt + 1 && ok)
            m_guardsPrepared = true;
        else if (i == mainAt)
            main = std::move(r);
    }
    // The end of the pipeline.
    endPipeline(sql, limited);
    if (prepared)
        m_prepared.insert(sql, name);

    if (error) {
        if (guarded && PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn,
                           "ROLLBACK TO SAVEPOINT mv_statement; RELEASE SAVEPOINT mv_statement"));
        const char* state = PQresultErrorField(error.get(), PG_DIAG_SQLSTATE);
        // "cached plan must not change result type"
        if (!prepare && !name.isEmpty() && state && qstrcmp(state, "0A000") == 0)
            return nullptr;
        fail(error.get(), sql);
    }
    if (!main)
        fail(nullptr, sql);
    return main;
}

QByteArray PgBackend::nextPreparedName()
{
    if (m_prepared.size() >= kPreparedLimit) {
        m_prepared.clear();
        m_guardsPrepared = false;
        run(u"DEALLOCATE ALL"_s);
    }
    return "mv_" + QByteArray::number(++m_preparedCount);
}

void PgBackend::prepare(const QString& sql, int values, Marks marks)
{
    requireOpen();
    // A failure inside a transaction would abandon it: there the first run prepares.
    if (values == 0 || transactionDepth() > 0 || m_prepared.contains(sql))
        return;
    const QByteArray name = nextPreparedName();
    ResultPtr r(PQprepare(m_conn, name.constData(), numberedMarks(sql, marks).toUtf8().constData(),
                          values, nullptr));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        fail(r.get(), sql);
    m_prepared.insert(sql, name);
}

int PgBackend::execute(const QString& sql, const QVariantList& params, Marks marks)
{
    checkWriteInRun();
    const StatementClock clock(*this);
    screen(sql, params, marks);
    ResultPtr r = statement(sql, params, marks);
    return QByteArray(PQcmdTuples(r.get())).toInt();
}

int PgBackend::insert(const QString& table, const QString& sql, const QVariantList& params,
                      Marks marks)
{
    checkWriteInRun();
    ResultPtr r = statement(sql + u" RETURNING "_s + insertionKey(table), params, marks);
    const int rows = PQntuples(r.get());
    if (rows > 0)
        m_lastInsertId = QByteArray(PQgetvalue(r.get(), rows - 1, 0)).toLongLong();
    return QByteArray(PQcmdTuples(r.get())).toInt();
}

namespace {

// The declared kind and size of a text column, which citext does not keep: the column's comment.
QString textKind(const ColumnDefinition& c)
{
    if (c.type == FieldType::FixedText)
        return c.size > 0 ? u"CHAR(%1)"_s.arg(c.size) : u"CHAR"_s;
    if (c.type == FieldType::Text && c.size > 0)
        return u"VARCHAR(%1)"_s.arg(c.size);
    return QString();
}

} // namespace

QStringList PgBackend::hiddenColumns() const
{
    // Every table gets the hidden insertion key as its first column.
    return {kRowKey + u" bigint GENERATED ALWAYS AS IDENTITY"_s};
}

void PgBackend::columnsMade(const QString& table, const QVector<ColumnDefinition>& columns)
{
    for (const ColumnDefinition& c : columns) {
        const QString kind = textKind(c);
        if (!kind.isEmpty())
            run(u"COMMENT ON COLUMN "_s + quoteIdentifier(table) + u'.' + quoteIdentifier(c.name) +
                u" IS '"_s + kind + u'\'');
    }
}

void PgBackend::setColumnDefault(const QString& table, const QString& column,
                                 const QString& defaultSql)
{
    statement(u"ALTER TABLE "_s + quoteIdentifier(table) + u" ALTER COLUMN "_s +
                  quoteIdentifier(column) + u" SET DEFAULT "_s + defaultSql,
              {});
    schemaChanged();
}

qint64 PgBackend::nextAutoKey(const QString& table, const QString& column)
{
    const QString qTable = quoteIdentifier(table);
    ResultPtr highest =
        runQuery(u"SELECT MAX("_s + quoteIdentifier(column) + u") FROM "_s + qTable);
    qint64 next = QByteArray(PQgetvalue(highest.get(), 0, 0)).toLongLong() + 1;
    try {
        ResultPtr used =
            statement(u"SELECT pg_sequence_last_value(pg_get_serial_sequence($1, $2)::regclass)"_s,
                      {qTable, column});
        if (!PQgetisnull(used.get(), 0, 0))
            next = std::max(next, QByteArray(PQgetvalue(used.get(), 0, 0)).toLongLong() + 1);
    } catch (const DbError&) {
        // No sequence record (a table without rows ever): the highest key decides.
    }
    return next;
}

void PgBackend::continueAutoKeys(const QString& table, const QString& column, qint64 next)
{
    runQuery(u"SELECT setval(pg_get_serial_sequence($1, $2), $3, false)"_s,
             {quoteIdentifier(table), column, next});
}

namespace {

// Forwards the rows of one FETCH and counts them.
struct Counting final : ResultSink
{
    ResultSink& target;
    bool passColumns;
    int rows = 0;
    Counting(ResultSink& t, bool columns) : target(t), passColumns(columns) {}
    bool wantsLeadingKey() const override { return target.wantsLeadingKey(); }
    void setColumns(const QStringList& n, const QStringList& t) override
    {
        if (passColumns)
            target.setColumns(n, t);
    }
    void beginRow() override
    {
        ++rows;
        target.beginRow();
    }
    void putNull() override { target.putNull(); }
    void putInteger(qint64 v) override { target.putInteger(v); }
    void putDouble(double v) override { target.putDouble(v); }
    void putText(const char* t, int n) override { target.putText(t, n); }
    void putNumberText(const char* t, int n) override { target.putNumberText(t, n); }
    void putBlob(const void* d, int n) override { target.putBlob(d, n); }
    bool keepsBytesOf(int column) const override { return target.keepsBytesOf(column); }
    void putBlobLength(qint64 n) override { target.putBlobLength(n); }
    void holdResult(std::shared_ptr<const void> owner) override
    {
        target.holdResult(std::move(owner));
    }
    void putHeldText(const char* t, int n) override { target.putHeldText(t, n); }
    void putHeldNumberText(const char* t, int n) override { target.putHeldNumberText(t, n); }
};

} // namespace

void PgBackend::queryInPortions(const QString& sql, ResultSink& sink)
{
    // A cursor keeps large tables out of memory: the server hands them over in portions.
    constexpr int kRowsPerFetch = 2000;
    const StatementClock clock(*this);
    screen(sql, {}, Marks::Numbered);
    statement(u"DECLARE mv_portions NO SCROLL CURSOR FOR "_s + sql, {});
    for (;;) {
        Counting counting(sink, true);
        readInto(u"FETCH FORWARD %1 FROM mv_portions"_s.arg(kRowsPerFetch), {}, counting);
        if (counting.rows < kRowsPerFetch)
            break;
    }
    statement(u"CLOSE mv_portions"_s, {});
}

// A server cursor: each portion is one FETCH.
class PgBackend::Cursor final : public RowCursor
{
public:
    Cursor(PgBackend& backend, const QString& sql, const QVariantList& params, ResultSink& sink,
           Marks marks)
        : m_backend(backend), m_clock(backend), m_sink(sink),
          m_name(u"mv_cursor_%1"_s.arg(++backend.m_cursors)),
          m_bound(backend.m_role == Role::Reader || backend.m_userSession ? ReaderResultLimit() : 0)
    {
        // Outside a transaction the program's own cursor is held: the server keeps the rows for
        // the later portions, and no transaction stays open while the reader walks. A user's
        // rows (a reader's, the administrator's on his own session) are never held (the server
        // would build the whole result before the first row, and what the statement made would
        // be committed): they come in a transaction of their own (read-only for a reader) that
        // ends with them, rolled back.
        const bool outside = backend.transactionDepth() == 0;
        const bool reader = backend.m_role == Role::Reader;
        // A reader's statement is judged before its own transaction opens: the server parses
        // it in a transaction of its own.
        if (outside && reader)
            m_backend.screen(sql, params, marks);
        if (outside && (reader || backend.m_userSession))
            m_ownLevel = backend.openTransaction();
        m_depth = backend.transactionDepth();
        const QString kind = outside && m_ownLevel == 0 ? u" NO SCROLL CURSOR WITH HOLD FOR "_s
                                                        : u" NO SCROLL CURSOR FOR "_s;
        try {
            if (!(outside && reader))
                m_backend.screen(sql, params, marks);
            m_backend.statement(u"DECLARE "_s + m_name + kind + sql, params, marks);
            // No rows yet, the columns at once; an operator's result of more columns or longer
            // headings than the old engine had is refused before a row is made.
            const QString columns = u"FETCH FORWARD 0 FROM "_s + m_name;
            ResultPtr shape = m_backend.statement(columns, {});
            if (reader) {
                const QString refusal = ReaderShapeRefusal(
                    m_backend.layoutOf(columns, shape.get(), sink.wantsLeadingKey()).names);
                if (!refusal.isEmpty())
                    throw DbError(refusal, QString(), sql);
            }
            m_backend.putResult(columns, std::move(shape), sink, true);
        } catch (...) {
            end();
            throw;
        }
    }
    ~Cursor() override
    {
        try {
            // A cursor of a transaction that has ended is gone with it.
            if (m_ownLevel == 0 && m_backend.isOpen() && m_backend.transactionDepth() >= m_depth)
                m_backend.statement(u"CLOSE "_s + m_name, {});
        } catch (...) {
            // Ends with its transaction anyway.
        }
        end();
    }
    bool fetch(int rows) override
    {
        Counting counting(m_sink, false);
        const QString fetch = u"FETCH FORWARD %1 FROM "_s.arg(rows) + m_name;
        try {
            if (m_ownLevel > 0 || m_backend.m_role == Role::Reader) {
                readRowByRow(fetch, counting);
            } else {
                m_backend.readInto(fetch, {}, counting);
                m_backend.m_mostRowsFetched = std::max(m_backend.m_mostRowsFetched, counting.rows);
            }
        } catch (...) {
            end();
            throw;
        }
        const bool more = counting.rows == rows;
        if (!more)
            end();
        return more;
    }

private:
    // The reader's own transaction ends: rolled back, its locks let go.
    void end()
    {
        if (m_ownLevel > 0)
            m_backend.closeTransaction(std::exchange(m_ownLevel, 0), false);
    }

    // A reader's portion, one row at a time: libpq holds no more than the row being handed
    // over, however large the portion's rows are (a whole portion of pictures or of made texts
    // would take gigabytes before its first row), and the rows together end at the reader's
    // bound as on the local file. The transaction is the cursor's own: a failure ends it, no
    // savepoint is needed. The portion runs under the time left, as every statement of a
    // reader's transaction does, set in the same round trip (the text is the program's own).
    void readRowByRow(const QString& sql, ResultSink& sink)
    {
        PgBackend& b = m_backend;
        b.requireOpen();
        ++b.m_statements;
        const bool limited = !b.m_deadline.isForever();
        const qint64 left = limited ? b.m_deadline.remainingTime() : -1;
        if (limited && left <= 0)
            b.timedOut(sql);
        QByteArray text;
        if (limited) {
            const QByteArray time = QByteArray::number(left);
            text = "SET LOCAL statement_timeout TO " + time +
                   "; SET LOCAL idle_in_transaction_session_timeout TO " + time + "; ";
        }
        text += sql.toUtf8();
        if (PQsendQuery(b.m_conn, text.constData()) != 1)
            b.fail(nullptr, sql);
        PQsetSingleRowMode(b.m_conn);
        std::exception_ptr failure;
        ResultPtr error;
        for (;;) {
            if (limited)
                b.awaitResult(sql);
            ResultPtr r(PQgetResult(b.m_conn));
            if (!r)
                break;
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_COMMAND_OK)
                continue;
            if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
                if (!error)
                    error = std::move(r);
                continue;
            }
            if (failure || error)
                continue;
            try {
                b.m_mostRowsFetched = std::max(b.m_mostRowsFetched, PQntuples(r.get()));
                count(sql, r.get(), sink);
                b.putResult(sql, std::move(r), sink, false);
            } catch (...) {
                failure = std::current_exception();
                // The rest of the portion is not wanted: the server stops sending it.
                if (PGcancel* cancel = PQgetCancel(b.m_conn)) {
                    char message[256];
                    PQcancel(cancel, message, int(sizeof message));
                    PQfreeCancel(cancel);
                }
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        if (error)
            b.fail(error.get(), sql);
    }

    // Adds the rows of result to the bytes read so far, as the sink keeps them; throws once
    // they pass the reader's bound.
    void count(const QString& sql, const pg_result* result, const ResultSink& sink)
    {
        if (m_bound <= 0)
            return;
        // A cell's own size besides its bytes, as the rows are kept.
        constexpr qint64 kCell = 16;
        const ResultLayout& layout = m_backend.layoutOf(sql, result, sink.wantsLeadingKey());
        for (int row = 0; row < PQntuples(result); ++row) {
            for (size_t i = 0; i < layout.shown.size(); ++i) {
                const qint64 length = PQgetlength(result, row, layout.shown[i]);
                m_bytes += kCell;
                switch (layout.types[i]) {
                case kBoolOid:
                case kInt2Oid:
                case kInt4Oid:
                case kInt8Oid:
                case kOidOid:
                case kFloat4Oid:
                    break;
                case kByteaOid:
                    // Written as hex, two digits a byte.
                    if (sink.keepsBytesOf(int(i)))
                        m_bytes += length / 2;
                    break;
                default:
                    m_bytes += kReaderHeldTextFactor * length;
                    break;
                }
            }
            if (m_bytes > m_bound)
                throw DbError(ReaderResultTooLargeText(m_bound), DbError::Cause::ReadBound);
        }
    }

    PgBackend& m_backend;
    // Every portion within the operator's limit, from the first command on.
    StatementClock m_clock;
    ResultSink& m_sink;
    QString m_name;
    int m_ownLevel = 0;
    int m_depth = 0;
    // A reader's rows together: their bound (none off a reader) and the bytes read so far.
    const qint64 m_bound;
    qint64 m_bytes = 0;
};

std::unique_ptr<RowCursor> PgBackend::openCursor(const QString& sql, const QVariantList& params,
                                                 ResultSink& sink, Marks marks)
{
    return std::make_unique<Cursor>(*this, sql, params, sink, marks);
}

void PgBackend::beginSnapshot()
{
    if (transactionDepth() == 0 && !m_snapshot) {
        run(u"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ"_s);
        m_snapshot = true;
    }
}

void PgBackend::endSnapshot()
{
    if (!m_snapshot || !m_conn)
        return;
    m_snapshot = false;
    // The session that ended took its setting with it.
    if (m_lost || PQstatus(m_conn) != CONNECTION_OK)
        return;
    run(u"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"_s);
}

namespace {

// What an operator is told of a statement whose plan would pass the bound the workstation reads.
QString planTooLargeText()
{
    return u"查询的执行计划超过了 %1 MB，不能执行。请缩短语句中很长的文字或数值列表。"_s.arg(
        PgReaderCalls::kPlanBytes / (1024 * 1024));
}

// The bytes values take in a plan, which shows each value the statement was planned with.
qint64 valueBytes(const QVariantList& values)
{
    qint64 bytes = 0;
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::QString)
            bytes += 3 * value.toString().size();
        else if (value.typeId() == QMetaType::QByteArray)
            bytes += 2 * value.toByteArray().size();
        else
            bytes += 32;
    }
    return bytes;
}

} // namespace

void PgBackend::screen(const QString& sql, const QVariantList& params, Marks marks)
{
    if (m_role != Role::Reader)
        return;
    // The last guard of the server: a reader's statement is never sent longer than the
    // translation of an operator's longest statement may be (it refuses one first), nor, the
    // program's own written once, longer than a text whose plan the check below would refuse
    // after the server made it.
    constexpr qsizetype kLongest =
        std::max(jet::JetOutputBound::boundOf(JetLimits::kStatementChars, true),
                 qsizetype(2) * PgReaderCalls::kPlanBytes);
    if (sql.size() > kLongest)
        throw DbError(QueryTooComplexText(), QString(), sql);
    // The program's own statements with values are planned with them, and their plan shows them:
    // values together past what a plan may hold are refused before the server plans them, so that
    // the plan read below stays bounded as well.
    if (valueBytes(params) > PgReaderCalls::kPlanBytes)
        throw DbError(planTooLargeText(), QString(), sql);
    if (!m_calls)
        return;
    auto refuse = [&sql](const QString& function) {
        throw DbError(ReaderFunctionRefusal(function), QString(), sql);
    };
    if (const QString named = m_calls->refusedInStatement(sql); !named.isEmpty())
        refuse(named);
    // What the statement uses, by what the server resolved each call to. The program's own
    // statements with values are the program's.
    ResultPtr syntaxError;
    const bool judged =
        !params.isEmpty() || !m_calls->hasIdentities() || judgeTree(sql, syntaxError);
    // The server plans the statement and hands the plan over only when it is of a size the
    // workstation reads: a plan shows the constants computed while planning, of any size. The
    // program's own statements with values are planned as they are.
    const QString explain = params.isEmpty()
                                ? u"SELECT mervanta.mv_plan($1, %1)"_s.arg(PgReaderCalls::kPlanBytes)
                                : u"EXPLAIN (VERBOSE, FORMAT JSON) "_s + sql;
    auto judgePlan = [&](PgReaderCalls::PlanShape& shape) {
        ResultPtr plan;
        try {
            plan = params.isEmpty() ? statement(explain, {sql})
                                    : statement(explain, params, marks);
        } catch (const DbError& e) {
            if (const QString relation = PgReaderCalls::catalogueNamedIn(sql); !relation.isEmpty())
                throw DbError(PgReaderCalls::relationRefusal(relation), QString(), sql);
            // Told as the statement's own failure (a table it may not read, a mistake in it).
            throw e.withStatement(sql);
        }
        // A statement the server parsed alone but not as a view is not run unjudged.
        if (!judged)
            fail(syntaxError.get(), sql);
        if (PQntuples(plan.get()) < 1)
            refuse(u"EXPLAIN"_s);
        const QString refusal =
            m_calls->refusalIn(QByteArray(PQgetvalue(plan.get(), 0, 0)), &shape);
        // Told with the statement as the operator wrote it (the caller's).
        if (!refusal.isEmpty())
            throw DbError(refusal, QString(), sql);
    };
    // Planned with the role's work_mem, whatever the last statement had.
    if (m_nodeMemoryKb > 0) {
        run(u"RESET work_mem"_s);
        m_nodeMemoryKb = 0;
    }
    PgReaderCalls::PlanShape shape;
    judgePlan(shape);
    // Each node of the plan holds its work_mem until the statement ends: where they are too many
    // for the reader's memory together, each is given less for this statement, and the plan
    // made with that (the planner chooses by work_mem) judged again.
    const qint64 kb = PgReaderCalls::nodeMemoryKb(shape.memoryNodes, m_workMemKb);
    if (kb > 0 && kb < m_workMemKb) {
        run(u"SET work_mem TO '%1kB'"_s.arg(kb));
        m_nodeMemoryKb = kb;
        judgePlan(shape);
        if (shape.memoryNodes * kb * 1024 > PgReaderCalls::kStatementMemoryBytes)
            throw DbError(PgReaderCalls::memoryNodeRefusal(PgReaderCalls::MemoryNode::TooMany),
                          QString(), sql);
    }
}

bool PgBackend::judgeTree(const QString& sql, ResultPtr& syntaxError)
{
    const std::optional<ParsedStatement> parsed = parsedTree(sql, syntaxError);
    if (!parsed)
        return false;
    if (parsed->tree.isEmpty())
        throw DbError(planTooLargeText(), QString(), sql);
    const std::optional<PgTreeValue> tree = PgTreeValue::parse(parsed->tree);
    if (!tree)
        throw DbError(ReaderFunctionRefusal(u"EXPLAIN"_s), QString(), sql);
    // The first relation it reads outside the program's tables, named as the statement names it.
    for (quint32 oid : PgReaderCalls::relationsInTree(*tree)) {
        if (const auto it = parsed->outside.constFind(oid); it != parsed->outside.cend())
            throw DbError(PgReaderCalls::relationRefusal(it.value()), QString(), sql);
    }
    const PgReaderCalls::TreeFinding found = m_calls->refusalInTree(*tree);
    if (found.kind != PgReaderCalls::TreeFinding::Kind::None)
        throw DbError(treeRefusal(found), QString(), sql);
    // The server holds whatever a row computes until the row is done: bounded before it runs.
    // A text column as long as the program declared it: "CHAR(10)" holds 10 characters of at
    // most four bytes; a memo as a whole value.
    const PgReaderCalls::ColumnBytes columnBytes = [this](quint32 table, int column) -> qint64 {
        static const QRegularExpression size(u"^[A-Z]+\\((\\d+)\\)$"_s);
        const QRegularExpressionMatch m = size.match(declaredTypesOf(table).value(column));
        return m.hasMatch() ? m.captured(1).toLongLong() * 4 : 0;
    };
    if (m_calls->rowBytesInTree(*tree, columnBytes) > PgReaderCalls::kRowBytes)
        throw DbError(PgReaderCalls::rowRefusal(), QString(), sql);
    return true;
}

std::optional<PgBackend::ParsedStatement> PgBackend::parsedTree(const QString& sql,
                                                                ResultPtr& syntaxError)
{
    if (transactionDepth() > 0) {
        if (!m_parser || !m_parser->isOpen())
            m_parser = std::make_unique<PgBackend>(m_host, m_schema, m_password, Role::Reader);
        m_parser->m_deadline = m_deadline;
        struct Release
        {
            PgBackend& parser;
            ~Release() { parser.m_deadline = QDeadlineTimer(QDeadlineTimer::Forever); }
        } release{*m_parser};
        return m_parser->parsedTree(sql, syntaxError);
    }
    requireOpen();
    const bool limited = !m_deadline.isForever();
    const qint64 left = limited ? m_deadline.remainingTime() : -1;
    if (limited && left <= 0)
        timedOut(sql);
    QByteArray body = sql.toUtf8();
    while (!body.isEmpty() && (body.endsWith(';') || body.endsWith(' ') || body.endsWith('\n') ||
                               body.endsWith('\r') || body.endsWith('\t')))
        body.chop(1);
    // Each command alone, in the protocol that takes one statement a command: what the
    // operator wrote is parsed as the query of a view and nothing else.
    std::vector<QByteArray> commands = {"BEGIN READ WRITE"};
    if (limited)
        commands.push_back("SET LOCAL statement_timeout TO " + QByteArray::number(left));
    commands.push_back("CREATE TEMP VIEW mv_parsed AS SELECT 1 AS mv_one FROM (\n" + body +
                       "\n) AS mv_parsed_rows");
    const size_t readAt = commands.size();
    // The tree, and the relations it reads outside the program's tables (named as the
    // statement names them), in the same round trip.
    commands.push_back(
        "SELECT CASE WHEN octet_length(s.t) <= " + QByteArray::number(PgReaderCalls::kPlanBytes) +
        " THEN s.t ELSE '' END, (SELECT json_object_agg(c.oid, c.relname) FROM "
        "pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
        "c.oid IN (SELECT m[1]::oid FROM regexp_matches(s.t, ':relid ([0-9]+)', 'g') AS m) AND "
        "c.oid <> 'pg_temp.mv_parsed'::pg_catalog.regclass AND n.nspname <> $1) FROM (SELECT "
        "r.ev_action::text AS t FROM pg_catalog.pg_rewrite r WHERE r.ev_class = "
        "'pg_temp.mv_parsed'::pg_catalog.regclass) s");
    commands.push_back("ROLLBACK");
    const QByteArray schema = m_schema.toUtf8();
    const char* schemaValue = schema.constData();
    if (PQenterPipelineMode(m_conn) != 1)
        fail(nullptr, sql);
    for (size_t i = 0; i < commands.size(); ++i) {
        const bool read = i == readAt;
        if (PQsendQueryParams(m_conn, commands[i].constData(), read ? 1 : 0, nullptr,
                              read ? &schemaValue : nullptr, nullptr, nullptr, 0) != 1) {
            PQexitPipelineMode(m_conn);
            fail(nullptr, sql);
        }
    }
    if (PQpipelineSync(m_conn) != 1) {
        PQexitPipelineMode(m_conn);
        fail(nullptr, sql);
    }
    ResultPtr error;
    ResultPtr tree;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (limited)
            awaitResult(sql);
        ResultPtr r(PQgetResult(m_conn));
        while (PGresult* more = PQgetResult(m_conn))
            PQclear(more);
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && !error && status != PGRES_PIPELINE_ABORTED)
            error = std::move(r);
        else if (ok && i == readAt)
            tree = std::move(r);
    }
    endPipeline(sql, limited);
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "ROLLBACK"));
    if (error) {
        const QByteArray state(PQresultErrorField(error.get(), PG_DIAG_SQLSTATE));
        // A mistake the server finds while it reads the statement (its syntax, a name, a type,
        // a literal) is found alike in its plan, which tells it as the statement's own.
        if ((state.startsWith("42") && state != "42501") || state.startsWith("22")) {
            syntaxError = std::move(error);
            return std::nullopt;
        }
        // More columns than the server takes in a result.
        if (state == "54011")
            throw DbError(ReaderColumnsRefusal(-1), QString(), sql);
        fail(error.get(), sql);
    }
    if (!tree || PQntuples(tree.get()) < 1)
        fail(nullptr, sql);
    ParsedStatement parsed;
    parsed.tree = QByteArray(PQgetvalue(tree.get(), 0, 0), PQgetlength(tree.get(), 0, 0));
    const QJsonObject outside =
        QJsonDocument::fromJson(QByteArray(PQgetvalue(tree.get(), 0, 1))).object();
    for (auto it = outside.begin(); it != outside.end(); ++it)
        parsed.outside.insert(it.key().toUInt(), it.value().toString());
    return parsed;
}

QString PgBackend::treeRefusal(const PgReaderCalls::TreeFinding& finding)
{
    using Kind = PgReaderCalls::TreeFinding::Kind;
    if (finding.kind == Kind::Said)
        return finding.said;
    const QString oid = QString::number(finding.oid);
    QString lookup;
    switch (finding.kind) {
    case Kind::Function:
        // A function that takes or gives the catalogue's names or numbers reads the catalogue.
        lookup = u"SELECT p.proname, (p.proargtypes::oid[] || p.prorettype) && ARRAY(SELECT t.oid "
                 "FROM pg_catalog.pg_type t WHERE t.typname ~ '^_?(reg[a-z]*|name|oid)$') FROM "
                 "pg_catalog.pg_proc p WHERE p.oid = $1::oid"_s;
        break;
    case Kind::Operator:
        lookup = u"SELECT o.oprname, false FROM pg_catalog.pg_operator o WHERE o.oid = $1::oid"_s;
        break;
    default:
        lookup = u"SELECT pg_catalog.format_type($1::oid, NULL), false"_s;
        break;
    }
    QString name = oid;
    bool catalogue = false;
    try {
        ResultPtr r = runQuery(lookup, {oid});
        if (PQntuples(r.get()) > 0) {
            name = fromUtf8(PQgetvalue(r.get(), 0, 0));
            catalogue = QByteArray(PQgetvalue(r.get(), 0, 1)) == "t";
        }
    } catch (const DbError&) {
        // Named by its number.
    }
    return catalogue ? PgReaderCalls::relationRefusal(name)
                     : PgReaderCalls::treeRefusal(finding, name);
}

void PgBackend::awaitResult(const QString& sql)
{
    bool cancelled = false;
    QDeadlineTimer grace;
    while (PQisBusy(m_conn)) {
        // 取消: interrupt() has asked the server to cancel.
        if (!cancelled && m_interruptAsked) {
            cancelled = true;
            grace = QDeadlineTimer(kCancelGrace);
        }
        const qint64 wait = (cancelled ? grace : m_deadline).remainingTime();
        if (wait == 0 && !cancelled) {
            // The limit: the server is asked to cancel, and answers with the statement's
            // failure.
            if (PGcancel* cancel = PQgetCancel(m_conn)) {
                char error[256];
                PQcancel(cancel, error, int(sizeof error));
                PQfreeCancel(cancel);
            }
            cancelled = true;
            grace = QDeadlineTimer(kCancelGrace);
            continue;
        }
        if (wait == 0) {
            // No answer from the server: its process is ended, and the session with it, before
            // the statement is told ended.
            const bool byRequest = m_interruptAsked;
            endServerProcess();
            if (byRequest)
                throw DbError(InterruptedText(), QString(), sql);
            timedOut(sql);
        }
        const qint64 look = cancelled ? wait : kInterruptLook;
        pollfd ready{PQsocket(m_conn), POLLIN, 0};
        const int n = ::poll(&ready, 1, int(wait < 0 ? look : qMin(wait, look)));
        if (n < 0 && errno != EINTR)
            return;
        // A connection that failed: the next result says so.
        if (n > 0 && PQconsumeInput(m_conn) == 0)
            return;
    }
}

int PgBackend::serverProcessId() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

void PgBackend::endServerProcess()
{
    // A role may end its own processes: the session's own login, on a connection of its own.
    const char* password = PQpass(m_conn);
    pg_conn* other = connectAs(fromUtf8(PQuser(m_conn)),
                               password && *password ? QByteArray(password) : QByteArray());
    if (other && PQstatus(other) == CONNECTION_OK) {
        const QByteArray pid = QByteArray::number(PQbackendPID(m_conn));
        const QByteArray wait = QByteArray::number(kEndWait);
        const char* values[] = {pid.constData(), wait.constData()};
        // From version 14 on the server waits for the process to be gone.
        const bool waits = PQserverVersion(other) >= 140000;
        PQclear(PQexecParams(other,
                             waits ? "SELECT pg_catalog.pg_terminate_backend($1::int, $2::bigint)"
                                   : "SELECT pg_catalog.pg_terminate_backend($1::int)",
                             waits ? 2 : 1, nullptr, values, nullptr, nullptr, 0));
        // The statement is told ended once its process is gone: one busy where it does not look
        // for its end yet (planning) is waited for a while longer.
        const QDeadlineTimer gone(kGoneWait);
        while (!gone.hasExpired()) {
            const ResultPtr alive(PQexecParams(
                other, "SELECT 1 FROM pg_catalog.pg_stat_activity WHERE pid = $1::int", 1, nullptr,
                values, nullptr, nullptr, 0));
            if (PQresultStatus(alive.get()) != PGRES_TUPLES_OK || PQntuples(alive.get()) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kInterruptLook));
        }
    }
    PQfinish(other);
    close();
}

qint64 PgBackend::readerStatementLimit() const
{
    return m_role == Role::Reader && m_statementTimeout > 0 ? m_statementTimeout
                                                            : ReaderStatementLimit();
}

void PgBackend::query(const QString& sql, const QVariantList& params, ResultSink& sink,
                      Marks marks)
{
    if (m_role == Role::Reader) {
        // Row by row within the reader's bound, as a cursor's portions are: a result read whole
        // would hold whatever the statement made before a row of it could be counted.
        constexpr int kRowsPerPortion = 1000;
        Cursor cursor(*this, sql, params, sink, marks);
        while (cursor.fetch(kRowsPerPortion)) {
        }
        return;
    }
    const StatementClock clock(*this);
    screen(sql, params, marks);
    readInto(sql, params, sink, marks);
}

void PgBackend::readInto(const QString& sql, const QVariantList& params, ResultSink& sink,
                         Marks marks)
{
    putResult(sql, statement(sql, params, marks), sink, true);
}

void PgBackend::putResult(const QString& sql, ResultPtr answer, ResultSink& sink, bool mayHold)
{
    const std::shared_ptr<const pg_result> kept(answer.release(), ResultDeleter());
    const PGresult* res = kept.get();
    const ResultLayout& layout = layoutOf(sql, res, sink.wantsLeadingKey());
    const std::vector<int>& shown = layout.shown;
    const std::vector<Oid>& types = layout.types;
    sink.setColumns(layout.names, layout.declared);
    const int rows = PQntuples(res);
    // The texts of a result of a list's size stay where libpq put them for as long as the sink
    // keeps the result; a bigger one's are copied (libpq keeps more than the texts for each
    // value, and a snapshot kept is kept compact).
    const bool hold = mayHold && qint64(rows) * qint64(shown.size()) <= kHeldValues;
    if (hold)
        sink.holdResult(kept);
    for (int row = 0; row < rows; ++row) {
        sink.beginRow();
        for (size_t i = 0; i < shown.size(); ++i) {
            const int c = shown[i];
            // Only an empty value may be NULL.
            const int length = PQgetlength(res, row, c);
            if (length == 0 && PQgetisnull(res, row, c)) {
                sink.putNull();
                continue;
            }
            const char* value = PQgetvalue(res, row, c);
            switch (types[i]) {
            case kBoolOid:
                sink.putInteger(value[0] == 't' ? 1 : 0);
                break;
            case kInt2Oid:
            case kInt4Oid:
            case kInt8Oid:
            case kOidOid: {
                qint64 n = 0;
                std::from_chars(value, value + length, n);
                sink.putInteger(n);
                break;
            }
            case kFloat4Oid: {
                // Widened from single precision, as the value was when it was stored.
                float f = 0;
                const auto result = std::from_chars(value, value + length, f);
                if (result.ec == std::errc())
                    sink.putDouble(double(f));
                else
                    sink.putText(value, length);
                break;
            }
            case kFloat8Oid:
            case kNumericOid:
                if (hold)
                    sink.putHeldNumberText(value, length);
                else
                    sink.putNumberText(value, length);
                break;
            case kDateOid:
            case kTimestampOid:
            case kTimestampTzOid:
                putDate(sink, value, length, hold);
                break;
            case kByteaOid: {
                if (!sink.keepsBytesOf(int(i)) && length >= 2 && value[0] == '\\' &&
                    value[1] == 'x') {
                    // Its length alone: hex, two digits a byte.
                    sink.putBlobLength((length - 2) / 2);
                    break;
                }
                size_t size = 0;
                unsigned char* bytes =
                    PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &size);
                if (!bytes)
                    throw DbError(u"无法读取二进制数据。"_s);
                if (sink.keepsBytesOf(int(i)))
                    sink.putBlob(bytes, int(size));
                else
                    sink.putBlobLength(qint64(size));
                PQfreemem(bytes);
                break;
            }
            default:
                if (hold)
                    sink.putHeldText(value, length);
                else
                    sink.putText(value, length);
                break;
            }
        }
    }
}

const PgBackend::ResultLayout& PgBackend::layoutOf(const QString& sql, const pg_result* result,
                                                   bool leadingKey)
{
    const int columns = PQnfields(result);
    auto same = [&](const ResultLayout& l) {
        if (l.leadingKey != leadingKey || int(l.resultNames.size()) != columns)
            return false;
        for (int c = 0; c < columns; ++c) {
            if (PQftype(result, c) != l.resultTypes[size_t(c)] ||
                PQftable(result, c) != l.resultTables[size_t(c)] ||
                PQftablecol(result, c) != l.resultTableColumns[size_t(c)] ||
                l.resultNames[size_t(c)] != PQfname(result, c))
                return false;
        }
        return true;
    };
    if (const auto it = m_layouts.constFind(sql); it != m_layouts.constEnd() && same(*it))
        return *it;
    ResultLayout layout;
    layout.leadingKey = leadingKey;
    for (int c = 0; c < columns; ++c) {
        const Oid table = PQftable(result, c);
        const int column = PQftablecol(result, c);
        layout.resultNames.emplace_back(PQfname(result, c));
        layout.resultTypes.push_back(PQftype(result, c));
        layout.resultTables.push_back(table);
        layout.resultTableColumns.push_back(column);
        // The insertion key is never a field, except as the leading key of an updatable
        // statement.
        const QString name = fromUtf8(PQfname(result, c));
        if (name == kRowKey && !(c == 0 && leadingKey))
            continue;
        layout.shown.push_back(c);
        layout.types.push_back(PQftype(result, c));
        layout.names << name;
        layout.declared << (table != InvalidOid && column > 0 ? declaredTypesOf(table).value(column)
                                                              : QString());
    }
    if (m_layouts.size() >= kPreparedLimit)
        m_layouts.clear();
    return *m_layouts.insert(sql, std::move(layout));
}

qint64 PgBackend::lastInsertId(const QString&)
{
    requireOpen();
    return m_lastInsertId;
}

QStringList PgBackend::tableNames()
{
    ResultPtr r = runQuery(
        u"SELECT c.relname FROM pg_class c WHERE c.relnamespace = (SELECT oid FROM pg_namespace "
        "WHERE nspname = current_schema()) AND c.relkind IN ('r', 'p') ORDER BY c.oid"_s);
    QStringList names;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        names << fromUtf8(PQgetvalue(r.get(), i, 0));
    return names;
}

QVector<ColumnMeta> PgBackend::tableColumns(const QString& table)
{
    requireOpen();
    auto it = m_columns.constFind(table);
    if (it != m_columns.constEnd())
        return it.value();
    ResultPtr r = runQuery(
        u"SELECT a.attname, t.typname, format_type(a.atttypid, a.atttypmod), "
        "coalesce(col_description(a.attrelid, a.attnum), ''), a.attidentity <> '', "
        "coalesce(pg_get_expr(d.adbin, d.adrelid), '') "
        "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
        "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE a.attrelid = (SELECT c.oid FROM pg_class c WHERE c.relname = $1 AND "
        "c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())) "
        "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"_s,
        {table});
    QVector<ColumnMeta> columns;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        ColumnMeta meta;
        meta.name = fromUtf8(PQgetvalue(r.get(), i, 0));
        if (meta.name == kRowKey)
            continue;
        meta.declaredType =
            declaredType(fromUtf8(PQgetvalue(r.get(), i, 1)), fromUtf8(PQgetvalue(r.get(), i, 2)),
                         fromUtf8(PQgetvalue(r.get(), i, 3)));
        meta.autoIncrement = QByteArray(PQgetvalue(r.get(), i, 4)) == "t";
        meta.defaultValue = fromUtf8(PQgetvalue(r.get(), i, 5));
        columns << meta;
    }
    if (PQntuples(r.get()) == 0)
        throw DbError(u"数据库中没有表“"_s + table + u"”。"_s);
    m_columns.insert(table, columns);
    return columns;
}

const QHash<int, QString>& PgBackend::declaredTypesOf(unsigned int tableOid)
{
    auto it = m_declared.constFind(tableOid);
    if (it != m_declared.constEnd())
        return it.value();
    ResultPtr r = runQuery(
        u"SELECT a.attnum, t.typname, format_type(a.atttypid, a.atttypmod), "
        "coalesce(col_description(a.attrelid, a.attnum), '') FROM pg_attribute a JOIN pg_type t "
        "ON t.oid = a.atttypid WHERE a.attrelid = $1 AND a.attnum > 0"_s,
        {QVariant(qint64(tableOid))});
    QHash<int, QString> types;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        types.insert(QByteArray(PQgetvalue(r.get(), i, 0)).toInt(),
                     declaredType(fromUtf8(PQgetvalue(r.get(), i, 1)),
                                  fromUtf8(PQgetvalue(r.get(), i, 2)),
                                  fromUtf8(PQgetvalue(r.get(), i, 3))));
    }
    return m_declared.insert(tableOid, types).value();
}

void PgBackend::forgetSchema()
{
    m_columns.clear();
    m_declared.clear();
    m_layouts.clear();
    m_keys.clear();
}

void PgBackend::beginTransaction()
{
    // An operator's statement in the reader's transaction, which is read-only, is parsed on a
    // session of its own (parsedTree): opened with the transaction, outside the statement's time.
    if (m_role == Role::Reader && m_deadline.isForever() && m_calls &&
        (!m_parser || !m_parser->isOpen()))
        m_parser = std::make_unique<PgBackend>(m_host, m_schema, m_password, Role::Reader);
    run(m_role == Role::Reader ? u"BEGIN READ ONLY"_s : u"BEGIN"_s);
}

void PgBackend::commitTransaction()
{
    // Nothing an operator's statement made outlives it (a large object, ...).
    if (m_role == Role::Reader) {
        endReaderTransaction();
        return;
    }
    // A session found gone before the commit was sent wrote nothing; one that breaks while the
    // commit is on its way may have written it all.
    const bool sent = !m_lost && !noticedLoss();
    try {
        run(u"COMMIT"_s);
    } catch (const DbError& e) {
        if (e.connectionLost() && sent)
            throw ConnectionLostAtCommitError();
        throw;
    }
}

void PgBackend::rollbackTransaction()
{
    if (m_role == Role::Reader)
        endReaderTransaction();
    else if (m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        run(u"ROLLBACK"_s);
}

void PgBackend::endReaderTransaction()
{
    if (!m_conn)
        return;
    // A session's advisory locks outlive a rollback; an operator's must not hold up another
    // workstation's upgrade or restore while the rows are shown.
    const bool open = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    try {
        run(open ? u"ROLLBACK; SELECT pg_advisory_unlock_all()"_s
                 : u"SELECT pg_advisory_unlock_all()"_s);
    } catch (...) {
        close(); // the session's end lets go of everything it held
        throw;
    }
}

void PgBackend::lockForUpgrade()
{
    if (m_upgradeLocked)
        return;
    // Per schema, so that the tests' schemas do not wait for each other.
    run(u"SELECT pg_advisory_lock(%1, hashtext(current_schema()))"_s.arg(kUpgradeLock));
    m_upgradeLocked = true;
}

void PgBackend::lockTableForWrites(const QString& table)
{
    execute(u"LOCK TABLE "_s + quoteIdentifier(table) + u" IN SHARE ROW EXCLUSIVE MODE"_s);
}

QString PgBackend::takeFreeRowsClause() const
{
    return u" FOR UPDATE SKIP LOCKED"_s;
}

void PgBackend::lockRowsForWrites(const QString& table, const QString& keyColumn,
                                  const QVariantList& keys)
{
    if (keys.isEmpty())
        return;
    // In the order of the keys, so that two workstations locking the same rows never wait for
    // each other crosswise. The list is padded to a multiple of 64 with the last key again, so
    // that one statement, prepared once, serves every document of up to 64 products.
    QVariantList padded = keys;
    constexpr int kPortion = 64;
    const int marksCount = int((keys.size() + kPortion - 1) / kPortion * kPortion);
    while (padded.size() < marksCount)
        padded << keys.last();
    QString marks = u"$1"_s;
    for (int i = 2; i <= marksCount; ++i)
        marks += u",$"_s + QString::number(i);
    const QString key = quoteIdentifier(keyColumn);
    statement(u"SELECT 1 FROM "_s + quoteIdentifier(table) + u" WHERE "_s + key + u" IN ("_s +
                  marks + u") ORDER BY "_s + key + u" FOR UPDATE"_s,
              padded);
}

void PgBackend::lockUntilTransactionEnds(int lock, bool alone)
{
    // Per schema, as the upgrade's lock.
    run(u"SELECT %1(%2, hashtext(current_schema()))"_s.arg(
        alone ? u"pg_advisory_xact_lock"_s : u"pg_advisory_xact_lock_shared"_s,
        QString::number(lock)));
}

void PgBackend::unlockForUpgrade()
{
    if (!m_upgradeLocked || !m_conn)
        return;
    m_upgradeLocked = false;
    // The session that ended let its lock go.
    if (m_lost || PQstatus(m_conn) != CONNECTION_OK)
        return;
    run(u"SELECT pg_advisory_unlock(%1, hashtext(current_schema()))"_s.arg(kUpgradeLock));
}

QString PgBackend::columnTypeSql(FieldType type, int, bool autoKey) const
{
    // Text compares without regard to ASCII case, as the old engine's did; the declared kind and
    // size are kept as the column's comment (see createTable()).
    switch (type) {
    case FieldType::SmallInt:
        return u"smallint"_s;
    case FieldType::Integer:
        return autoKey ? u"integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s : u"integer"_s;
    case FieldType::Single:
        return u"real"_s;
    case FieldType::Double:
        return u"double precision"_s;
    case FieldType::Date:
        return u"timestamp(0) without time zone"_s;
    case FieldType::Boolean:
        return u"boolean"_s;
    case FieldType::FixedText:
        return u"citext"_s;
    case FieldType::Text:
        return u"citext"_s;
    case FieldType::Binary:
        return u"bytea"_s;
    }
    return u"citext"_s;
}

QString PgBackend::insertionKey(const QString& table) const
{
    // A table with an automatic key is ordered and addressed by it (as SQLite's rowid is the
    // INTEGER PRIMARY KEY), so that the key a new row gets is the one the recordset shows.
    auto it = m_keys.constFind(table);
    if (it != m_keys.constEnd())
        return it.value();
    QString key = kRowKey;
    try {
        const QVector<ColumnMeta> columns = const_cast<PgBackend*>(this)->tableColumns(table);
        for (const ColumnMeta& c : columns) {
            if (c.autoIncrement) {
                key = quoteIdentifier(c.name);
                break;
            }
        }
        m_keys.insert(table, key);
    } catch (const DbError&) {
        // No such table: the statement itself reports it.
    }
    return key;
}

} // namespace db

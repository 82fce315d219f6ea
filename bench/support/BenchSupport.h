#pragma once

// What every benchmark of the program shares: the time per iteration kept for the ratios, and
// the checks of the hand-written SQLite side.

#include "core/ProgramFolder.h"
#include "platform/db/DisplayText.h"
#include "platform/db/FieldInfo.h"
#include "platform/db/Value.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Keeps the time per iteration of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // With --benchmark_repetitions the ratios take the median of the repetitions.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    times[name] = run.GetAdjustedRealTime();
                    medians.insert(name);
                    keepCounters(name, run);
                }
                continue;
            }
            if (!medians.count(name))
                times[name] = run.GetAdjustedRealTime();
            keepCounters(name, run);
        }
    }
    // The first iteration (the same in every run of a benchmark) and the highest peak memory.
    void keepCounters(const std::string& name, const Run& run)
    {
        if (const auto first = run.counters.find("first_ms"); first != run.counters.end())
            firsts[name] = first->second;
        if (const auto peak = run.counters.find("peak_MB"); peak != run.counters.end())
            peaks[name] = std::max(peaks[name], double(peak->second));
    }
    std::map<std::string, double> times;
    std::map<std::string, double> firsts; // the first iteration in the process, where kept
    std::map<std::string, double> peaks;  // counter peak_MB, the highest of the runs
    std::set<std::string> medians;

    // "<own> program … ms   raw … ms   ratio …" when both were measured.
    void PrintRatio(const char* own, const char* raw, int width = 26) const
    {
        PrintLabelledRatio(own, own, raw, width);
    }

    // The same line under a label of its own.
    void PrintLabelledRatio(const char* label, const char* own, const char* raw, int width) const
    {
        const auto o = times.find(own);
        const auto r = times.find(raw);
        if (o != times.end() && r != times.end()) {
            std::printf("%-*s program %9.1f ms   raw %9.1f ms   ratio %5.2f", width, label,
                        o->second, r->second, o->second / r->second);
            PrintFirst(own, raw);
            std::printf("\n");
        }
    }

    // "   first … ms / … ms (… of the median)" when the first iterations were kept.
    void PrintFirst(const std::string& own, const std::string& raw) const
    {
        const auto o = firsts.find(own);
        const auto r = firsts.find(raw);
        const auto t = times.find(own);
        if (o == firsts.end() || t == times.end())
            return;
        std::printf("   first %9.1f ms", o->second);
        if (r != firsts.end())
            std::printf(" raw %9.1f ms", r->second);
        std::printf(" (%.2fx its median)", o->second / t->second);
    }

    // "<label> dialog … ms   raw … ms   ratio …" when both were measured.
    void PrintDialogRatio(const char* label, const std::string& dialog,
                          const std::string& raw) const
    {
        const auto d = times.find(dialog);
        const auto r = times.find(raw);
        if (d != times.end() && r != times.end()) {
            std::printf("%-5s dialog %8.1f ms   raw %7.1f ms   ratio %5.2f", label, d->second,
                        r->second, d->second / r->second);
            PrintFirst(dialog, raw);
            std::printf("\n");
        }
    }
};

// As the program runs: the time zone read once, not at every date.
inline void readTimeZoneOnce()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

// The benchmarks named on the command line, run with the ratio reporter while an application of
// that kind stands.
template <class Application> class ApplicationBenchmarkRun
{
public:
    ApplicationBenchmarkRun(int& argc, char** argv) : m_app(argc, argv)
    {
        benchmark::Initialize(&argc, argv);
    }

    // Runs them; the ratios printed from the reporter follow a blank line.
    RatioReporter& Run()
    {
        benchmark::RunSpecifiedBenchmarks(&m_reporter);
        std::printf("\n");
        return m_reporter;
    }

private:
    Application m_app;
    RatioReporter m_reporter;
};

// Set before the application reads it (a base class made first).
struct TimeZoneReadOnce
{
    TimeZoneReadOnce() { readTimeZoneOnce(); }
};

// The same in an application without widgets, the time zone read once.
class BenchmarkRun : private TimeZoneReadOnce, public ApplicationBenchmarkRun<QCoreApplication>
{
public:
    using ApplicationBenchmarkRun::ApplicationBenchmarkRun;
};

// A list of a benchmark's texts as the program holds them.
template <std::size_t N> QStringList textList(const char* const (&texts)[N])
{
    QStringList all;
    for (const char* text : texts)
        all.append(QString::fromUtf8(text));
    return all;
}

// The code of line i of a document of `lines` lines: spread evenly over a catalogue of products
// numbered from 1.
inline int spreadCode(int i, int products, int lines)
{
    return 1 + i * (products / lines);
}

// The hand-written side stops at its first failure: a measurement of a failed statement says
// nothing.
inline void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

inline void exec(sqlite3* db, const char* sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

// A statement prepared by hand (the run stops when it cannot be).
inline sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
    return stmt;
}

// A statement's columns as the program shows them, decided once per statement from the declared
// types (a computed column takes the type of the first value read, as the program infers it):
// values read typed and turned into the program's own display texts (db::decimalText,
// db::dateText), never SQLite's text of a number.
class DisplayColumns
{
public:
    explicit DisplayColumns(sqlite3_stmt* stmt) : m_types(size_t(sqlite3_column_count(stmt)))
    {
        for (size_t c = 0; c < m_types.size(); ++c) {
            const char* declared = sqlite3_column_decltype(stmt, int(c));
            int size = 0;
            m_known.push_back(declared && db::fieldTypeFromDeclared(QString::fromUtf8(declared),
                                                                    m_types[c], size));
        }
    }
    int count() const { return int(m_types.size()); }

    QString text(sqlite3_stmt* stmt, int c)
    {
        const int stored = sqlite3_column_type(stmt, c);
        if (!m_known[size_t(c)] && stored != SQLITE_NULL) {
            m_types[size_t(c)] = stored == SQLITE_INTEGER ? db::FieldType::Integer
                                 : stored == SQLITE_FLOAT ? db::FieldType::Double
                                 : stored == SQLITE_BLOB  ? db::FieldType::Binary
                                                          : db::FieldType::Text;
            m_known[size_t(c)] = true;
        }
        const db::FieldType type = m_types[size_t(c)];
        if (type == db::FieldType::Boolean)
            return stored != SQLITE_NULL && sqlite3_column_int64(stmt, c) != 0
                       ? QStringLiteral("是")
                       : QStringLiteral("否");
        if (stored == SQLITE_NULL || type == db::FieldType::Binary)
            return QString();
        switch (type) {
        case db::FieldType::SmallInt:
        case db::FieldType::Integer:
            if (stored == SQLITE_INTEGER)
                return QString::number(sqlite3_column_int64(stmt, c));
            break;
        case db::FieldType::Single:
        case db::FieldType::Double:
            if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT)
                return db::decimalText(sqlite3_column_double(stmt, c));
            break;
        case db::FieldType::Date:
            if (stored == SQLITE_TEXT && sqlite3_column_bytes(stmt, c) == 19)
                return dateText(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
            break;
        default:
            break;
        }
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        int n = sqlite3_column_bytes(stmt, c);
        while (n > 0 && t[n - 1] == ' ')
            --n;
        return QString::fromUtf8(t, n);
    }

private:
    // 'YYYY-MM-DD HH:MM:SS' as the program shows it.
    static QString dateText(const char* t)
    {
        auto part = [t](int at, int length) {
            int v = 0;
            std::from_chars(t + at, t + at + length, v);
            return v;
        };
        return db::dateText(QDate(part(0, 4), part(5, 2), part(8, 2)),
                            part(11, 2) * 3600 + part(14, 2) * 60 + part(17, 2));
    }

    std::vector<db::FieldType> m_types;
    std::vector<char> m_known;
};

// The rows of a statement read by hand, every column's display text as a QString (see
// DisplayColumns); with a term, only the rows where some column contains it; at most limit rows
// kept (the statement stepped no further), when given.
inline std::vector<QStringList> rawRows(sqlite3* db, const char* sql, const QString& term = {},
                                        size_t limit = size_t(-1))
{
    sqlite3_stmt* stmt = prepare(db, sql);
    DisplayColumns columns(stmt);
    std::vector<QStringList> rows;
    while (rows.size() < limit && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        cells.reserve(columns.count());
        bool found = term.isEmpty();
        for (int c = 0; c < columns.count(); ++c) {
            cells.append(columns.text(stmt, c));
            found = found || cells.back().contains(term);
        }
        if (found)
            rows.push_back(std::move(cells));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The log row a dialog's set-up commits, written by hand: the oldest row older than a week is
// reused, else one is added (one commit). now: 'YYYY-MM-DD HH:MM:SS'; cutoff: a week before.
inline void rawOperationLog(sqlite3* db, const char* now, const char* cutoff, const char* module)
{
    sqlite3_stmt* old =
        prepare(db, "SELECT rowid FROM 操作记录 WHERE 日期<? ORDER BY 序号 LIMIT 1");
    sqlite3_bind_text(old, 1, cutoff, -1, SQLITE_STATIC);
    const bool reuse = sqlite3_step(old) == SQLITE_ROW;
    const sqlite3_int64 row = reuse ? sqlite3_column_int64(old, 0) : 0;
    sqlite3_finalize(old);
    sqlite3_stmt* write =
        prepare(db, reuse ? "UPDATE 操作记录 SET 日期=?, 操作员='张三', 操作模块=?, "
                            "操作内容='' WHERE rowid=?"
                          : "INSERT INTO 操作记录 (日期,操作员,操作模块,操作内容) VALUES "
                            "(?,'张三',?,'')");
    sqlite3_bind_text(write, 1, now, -1, SQLITE_STATIC);
    sqlite3_bind_text(write, 2, module, -1, SQLITE_STATIC);
    if (reuse)
        sqlite3_bind_int64(write, 3, row);
    check(sqlite3_step(write), db);
    sqlite3_finalize(write);
}

// The first iteration of a benchmark in this process, the one a user meets just after the
// program started: kept under key across google benchmark's runs and repetitions and reported as
// the counter first_ms. Run each benchmark in a fresh process (bench/fresh.sh) to see it as the
// user does.
class FirstIteration
{
public:
    FirstIteration(benchmark::State& state, std::string key) : m_state(state), m_key(std::move(key))
    {
    }
    ~FirstIteration()
    {
        if (const auto t = kept().find(m_key); t != kept().end())
            m_state.counters["first_ms"] = t->second;
    }

    // Runs work, timing it when it is the first of its benchmark in the process.
    template <class Work> void time(Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        kept().emplace(m_key, spent.count());
    }

private:
    static std::map<std::string, double>& kept()
    {
        static std::map<std::string, double> times;
        return times;
    }
    benchmark::State& m_state;
    std::string m_key;
};

// The process's peak resident memory in MB since the last resetPeakMemory() (or its start).
inline double peakMemoryMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The run's temporary folder, removed at exit.
inline QTemporaryDir& runFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// A new delivered database of that name in the run's folder (one left by an earlier
// measurement is replaced); its path.
inline QString createShopDatabase(const QString& name)
{
    const QString path = runFolder().path() + u'/' + name;
    QFile::remove(path);
    QString error;
    if (!CProgramFolder::CreateDatabase(path, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        std::abort();
    }
    return path;
}

// The same, opened by hand; *path gets its path.
inline sqlite3* newShopDatabase(const QString& name, QString* path)
{
    *path = createShopDatabase(name);
    sqlite3* db = nullptr;
    check(sqlite3_open(path->toUtf8().constData(), &db), db);
    return db;
}

} // namespace bench

#pragma once

// What every benchmark of the program shares: the time per iteration kept for the ratios, and
// the checks of the hand-written SQLite side.

#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps the time per iteration of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;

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
        if (o != times.end() && r != times.end())
            std::printf("%-*s program %9.1f ms   raw %9.1f ms   ratio %5.2f\n", width, label,
                        o->second, r->second, o->second / r->second);
    }

    // "<label> dialog … ms   raw … ms   ratio …" when both were measured.
    void PrintDialogRatio(const char* label, const std::string& dialog,
                          const std::string& raw) const
    {
        const auto d = times.find(dialog);
        const auto r = times.find(raw);
        if (d != times.end() && r != times.end())
            std::printf("%-5s dialog %8.1f ms   raw %7.1f ms   ratio %5.2f\n", label, d->second,
                        r->second, d->second / r->second);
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

// The rows of a statement read by hand, every column taken as a QString; with a term, only the
// rows where some column contains it.
inline std::vector<QStringList> rawRows(sqlite3* db, const char* sql, const QString& term = {})
{
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
    const int columns = sqlite3_column_count(stmt);
    std::vector<QStringList> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        cells.reserve(columns);
        bool found = term.isEmpty();
        for (int c = 0; c < columns; ++c) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            cells.append(QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)));
            found = found || cells.back().contains(term);
        }
        if (found)
            rows.push_back(std::move(cells));
    }
    sqlite3_finalize(stmt);
    return rows;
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

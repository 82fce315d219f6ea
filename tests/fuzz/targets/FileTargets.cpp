/*
 * Checks the program's file readers and its SQL layer against arbitrary bytes and ends the process
 * at the first broken rule. A target gets one input, either writes it to a scratch file and calls
 * the reader or passes it on as a statement, then tests what came back; a described refusal counts
 * as a good outcome. The targets share one lazily made state with the scratch folder, the
 * databases and the prepared function calls. InitTargets must fill that state before a target that
 * uses a database runs. The table at the end joins each target to its name, seeds and tokens, and
 * the seeds for SQL functions are built with the same byte code that bindArgument reads.
 */
#include "FileTargets.h"

#include "../../support/SqlCommentMarks.h"

#include "core/NavigationConfig.h"
#include "core/TreeFileNodes.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqliteBackend.h"
#include "platform/db/SqliteReaderStore.h"
#include "platform/db/jet/JetEngineSql.h"
#include "platform/db/jet/JetTranslator.h"
#include "platform/db/jet/JetWork.h"
#include "platform/db/jet/SqliteFunctions.h"
#include "platform/text/GbkText.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "production/bom/BomFiles.h"
#include "production/bom/CostCalculation.h"
#include "queries/rules/QueryTool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace fuzz {
namespace {

// State kept from input to input, so that databases are opened and statements prepared once.
// Members are destroyed in reverse order: the sessions and databases go before the scratch folder,
// and the context, which holds a plain pointer to the connection, goes before that connection.
struct CShared
{
    ~CShared()
    {
        // The destructor body runs before any member is destroyed, so the statements are finalized
        // while their in-memory database is still open, as SQLite requires.
        for (sqlite3_stmt* stmt : calls)
            sqlite3_finalize(stmt);
    }
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> connection;
    CPostingContext context;
    // The in-memory database the program's SQL functions are called on, and each function's
    // call statement by its place in the signatures.
    std::unique_ptr<db::SqliteBackend> memory;
    // A pair holds the function's name and its number of arguments.
    std::vector<std::pair<const char*, int>> signatures;
    std::vector<sqlite3_stmt*> calls;
    // An operator's session on the file, where the translations are prepared within his bounds.
    std::unique_ptr<db::Connection> reader;
};

// Built at the first call and destroyed at a normal exit. Its databases are still null until
// InitTargets has run, while the scratch folder exists from the start.
CShared& shared()
{
    static CShared s;
    return s;
}

// Aborts and does not throw, so the handlers in the targets cannot take a broken rule for a
// refusal. An abort runs no destructors, so the scratch folder with the last written file remains
// for a look.
[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "fuzz target: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// The detail is built by the caller even when the condition holds, so a costly text here slows
// down every input.
void check(bool condition, const char* what, const QString& detail = QString())
{
    if (!condition)
        fail(what, detail);
}

// The name may contain subfolders; only joining is done, and nothing is created.
QString scratch(const QString& name)
{
    return shared().dir.path() + u'/' + name;
}

// The file object closes at the end of the function, so the bytes are flushed before the caller
// lets a reader open the path. Targets reuse their paths, hence the truncation.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the scratch file", path);
    file.write(bytes);
}

// 产品类别.txt and its kind: the root first, every node after its parent.
void treeFile(const QByteArray& bytes)
{
    const QString path = scratch(u"产品类别.txt"_s);
    put(path, bytes);
    const QVector<CTreeFileNode> nodes = ReadTreeFileNodes(path);
    // Holds for an empty file too: the reader must supply a root with a text. The emptiness test
    // comes first because the others index the first node.
    check(!nodes.isEmpty() && nodes[0].parent == -1 && !nodes[0].text.isEmpty(), "tree root");
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        // A parent with a smaller index rules out cycles: following parents from any node reaches
        // node 0 in at most i steps.
        check(nodes[i].parent >= 0 && nodes[i].parent < i, "tree parent out of order");
        check(!nodes[i].text.isEmpty(), "empty tree node");
    }
}

// Config.txt: folders with names, items only inside folders.
void navigationConfig(const QByteArray& bytes)
{
    const QString path = scratch(u"Config.txt"_s);
    put(path, bytes);
    NavLayout layout;
    // The file was just written, so reading must succeed whatever it holds; broken content may
    // give fewer folders but not a failure.
    check(ReadNavigationConfig(path, &layout), "an existing Config.txt did not read");
    for (const NavFolder& folder : layout) {
        check(!folder.name.isEmpty(), "folder without a name");
        for (qsizetype i = 0; i < qsizetype(folder.items.size()); ++i) {
            check(!folder.items[size_t(i)].text.isEmpty(), "item without a text");
            // An item's image is its place within its own folder: the third item must have 2, and
            // the count starts again at 0 in the next folder.
            check(folder.items[size_t(i)].image == int(i), "item image");
        }
    }
}

// A bill of materials N[K].txt with its N[K].dat, read as every reader of bills reads it.
void billOfMaterials(const QByteArray& bytes)
{
    const QString dataFolder = scratch(u"data/"_s);
    const QString key = bom::KeyText(u"沙发"_s, u"12"_s);
    // Makes missing parents as well and succeeds when the folder is already there, so it can run
    // for each input.
    if (!QDir().mkpath(bom::Folder(dataFolder)))
        fail("cannot make the bill folder");
    put(bom::FilePath(dataFolder, key, u".txt"_s), bytes);
    // The figures file gets the first 40 bytes of the same input, a cut that may fall inside a
    // number or a character.
    put(bom::FilePath(dataFolder, key, u".dat"_s), bytes.left(40));

    QString text;
    check(bom::ReadBill(dataFolder, key, &text), "an existing bill did not read");
    // One text is built into a tree in two ways, and both results must keep the same rules.
    for (const bom::CBomTree& tree :
         {bom::CBomTree::FromFileText(text, u"全部"_s), bom::CBomTree::FromBoxText(text)}) {
        check(tree.Count() >= 1, "bill tree without its root");
        for (int i = 1; i < tree.Count(); ++i) {
            const bom::CBomNode& node = tree.Node(i);
            check(node.parent >= 0 && node.parent < i, "bill node parent out of order");
            // The links must agree in both directions: a node that names its parent has to be
            // listed among that parent's children.
            check(tree.Node(node.parent).children.contains(i), "bill node missing from parent");
            // Only a line accepted as a material is held to the rule. A line such as 海棉[8]:abc may
            // be refused, but one without a colon must not be accepted.
            const bom::CMaterial material = bom::ParseMaterial(node.text);
            if (material.valid)
                check(node.text.contains(u':'), "a material without its quantity");
        }
    }
    // Called for its behaviour on odd text alone; the result is not looked at.
    bom::CodesOfText(text);
    bom::CCostFigures figures;
    // Must report success for any first 40 bytes, even none, since the file exists.
    check(bom::ReadFigures(dataFolder, key, &figures), "existing figures did not read");
    // Inserting must keep the new line for any text, an empty one included. The name 木, the key 7
    // and the amount 2.5 have to come out as 木[7]:2.5.
    const QString withLine = bom::InsertLine(text, 3, bom::MaterialLine(u"木"_s, u"7"_s, 2.5));
    check(withLine.contains(u"木[7]:2.5"_s), "inserted material line lost");
}

// 我的查询.txt / a .Sql file: its first line run as the query tool runs it for an operator who
// is no administrator. It reads, or it is refused with a description; it never changes data.
void savedQuery(const QByteArray& bytes)
{
    const QString path = scratch(u"我的查询.txt"_s);
    put(path, bytes);
    const std::optional<QString> statement = QueryFileStatement(path);
    // An existing file must give a statement, if only an empty one; the value is used below
    // without a further test.
    check(statement.has_value(), "an existing query file did not read");
    CShared& s = shared();
    try {
        // Runs with the context set up in InitTargets, so the statement meets the rights of that
        // operator and the tables of the file database.
        CStatementRun run = RunUserStatement(s.context, *statement, 20);
        if (run.isQuery && run.rows) {
            int n = 0;
            // Reading every field as text makes the values pass through conversion. The loop stops
            // after 20 rows, so a query that joins a table with itself many times stays cheap to
            // read.
            for (; !run.rows->isEOF() && n < 20; run.rows->moveNext(), ++n)
                for (int f = 0; f < run.rows->fieldCount(); ++f)
                    run.rows->text(f);
        }
    } catch (const db::DbError& error) {
        // There are two ways to refuse, by the data layer and by the program itself, and each must
        // tell the operator something.
        check(!error.description().isEmpty(), "a refused statement without a description");
    } catch (const CRefusal& refusal) {
        check(!refusal.Report().IsEmpty(), "a refusal without a message");
    }
    // InitTargets put exactly one row in this table, so any other count means that a statement
    // added or removed rows. The question goes through the program's own connection and comes
    // after refused statements as well.
    db::Recordset rs(*s.connection, u"SELECT COUNT(*) FROM 产品"_s);
    check(rs.text(0) == u"1"_s, "the query tool changed data for an operator");
}

// Settings files read by lines, and the GBK measures every cut relies on.
void gbkLines(const QByteArray& bytes)
{
    const QString path = scratch(u"配置.txt"_s);
    put(path, bytes);
    bool ok = false;
    const QStringList lines = text::readLines(path, &ok);
    check(ok, "an existing settings file did not read");
    const QString first = text::readFirstLine(path);
    // The two readers must agree: a file without lines has an empty first line, otherwise both
    // give the same text.
    check(lines.isEmpty() ? first.isEmpty() : first == lines.first(), "first line differs");
    for (const QString& line : lines) {
        // Repeated carriage returns count too: in the seed line that ends \r\r\n, both must be
        // gone.
        check(!line.endsWith(u'\r') && !line.endsWith(u'\n'), "a line end kept");
        const QByteArray gbk = text::toGbk(line);
        // The length measured on the text has to match the converted bytes, for example 3 for one
        // Latin letter and one Chinese character.
        check(text::gbkLength(line) == gbk.size(), "GBK length", line);
        // Zero and odd widths are included because they fall inside two-byte characters. A cut may
        // then come out shorter than asked, but it must still be a beginning of the same bytes.
        for (int n : {0, 1, 2, 3, 7, 50}) {
            const QByteArray cut = text::cutGbk(gbk, n);
            check(cut.size() <= n && gbk.startsWith(cut), "cut longer than asked", line);
            check(text::gbkLength(text::leftBytes(line, n)) <= n, "left bytes too long", line);
            // The limit of 6 for n to n + 5 means that both ends are counted in: from 2 to 7 there
            // are positions 2, 3, 4, 5, 6 and 7.
            const QByteArray mid = text::midGbk(gbk, n, n + 5);
            check(mid.size() <= 6, "mid too long", line);
        }
    }
    // What the program writes of these lines reads back as written (as GBK holds them).
    QStringList held;
    // Characters that GBK lacks change when converted, so the expected lines go through the same
    // conversion first; comparing with the original lines would fail on them.
    for (const QString& line : lines)
        held.append(text::fromGbk(text::toGbk(line)));
    const QString copy = scratch(u"配置副本.txt"_s);
    check(text::writeLines(copy, lines), "the lines were not written");
    check(text::readLines(copy) == held, "written lines read back changed");
    // The same round trip without splitting into lines, so line ends and their order are compared
    // as well.
    const QString whole = text::fromFileBytes(bytes);
    check(text::fromFileBytes(text::toFileBytes(whole)) == text::fromGbk(text::toGbk(whole)),
          "written text reads back changed", whole);
}

// The longest value the in-memory database takes, and the steps a statement may take there: a
// statement's memory and time stay small whatever it asks for.
constexpr int kMemoryValueLimit = 1 << 20;
// Given to SQLite as the interval of the progress handler. That handler asks for an interruption
// at its first call, so a statement stops after roughly this many virtual machine instructions.
constexpr int kMemorySteps = 2000000;

// Values that sit at the edges of what the functions convert.
const QList<QByteArray>& notableTexts()
{
    // Seeds refer to these texts by position: the bytes 5 and 4 mean "yyyy", 5 and 2 mean
    // "2008-1-5". Inserting or reordering entries changes what those seeds test without any error.
    static const QList<QByteArray> texts = {"",         "abc",
                                            "2008-1-5", "2008-1-5 9:05:03",
                                            "yyyy",     "q",
                                            "m",        "y",
                                            "d",        "w",
                                            "ww",       "h",
                                            "n",        "s",
                                            "#,##0.00", "yyyy-mm-dd hh:nn:ss",
                                            "1e308",    "-9223372036854775808",
                                            "\xff\xfe", "沙发"};
    return texts;
}

// The large values surround the integer ranges: 9223372036854775808.0 is one past the largest
// 64-bit number and its negative is exactly the smallest, while 2147483648 and -2147483649 lie one
// outside the 32-bit range.
const double kNotableNumbers[] = {0.0,
                                  -1.0,
                                  1.0,
                                  0.5,
                                  -0.5,
                                  1e300,
                                  -1e300,
                                  9.3e18,
                                  -9.3e18,
                                  9223372036854775808.0,
                                  -9223372036854775808.0,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  2147483648.0,
                                  -2147483649.0,
                                  4e6};

// 4294967297 is 2^32 + 1, which would turn into 1 if a function cut it to 32 bits. One seed uses
// positions 7 and 0 directly, so new entries belong at the end.
const qint64 kNotableWholes[] = {std::numeric_limits<qint64>::min(),
                                 std::numeric_limits<qint64>::max(),
                                 -1,
                                 0,
                                 1,
                                 2,
                                 2147483647,
                                 -2147483648LL,
                                 4294967297LL,
                                 1000000000};

// Reads the fuzzer's bytes in order; past their end it gives zeros.
struct CByteReader
{
    // A reference and not a copy, so the array must outlive the reader.
    const QByteArray& bytes;
    qsizetype at = 0;
    bool atEnd() const { return at >= bytes.size(); }
    // The zero past the end has a use: a call whose bytes run out gets NULL for its remaining
    // arguments, because 0 selects that case in bindArgument.
    quint8 byte() { return at < bytes.size() ? quint8(bytes[at++]) : 0; }
    QByteArray take(qsizetype n)
    {
        // May return fewer bytes than asked for, and the position moves only by what was there, so
        // it does not pass the end.
        const QByteArray piece = bytes.mid(at, n);
        at += piece.size();
        return piece;
    }
    template <typename T> T value()
    {
        // Starts at zero, so when fewer bytes than the type needs are left, the rest of the value
        // stays zero. Copying avoids reading a number from an unaligned address.
        T v{};
        const QByteArray raw = take(sizeof(T));
        std::memcpy(&v, raw.constData(), size_t(raw.size()));
        return v;
    }
};

// Binds the next argument as the bytes choose: NULL, a whole number, a number with a fraction, a
// text (any bytes, valid UTF-8 or not), a blob, or a value from the edges.
void bindArgument(sqlite3_stmt* stmt, int at, CByteReader& in)
{
    // One byte picks the kind and the following ones the value. notableNumber and notableWhole
    // write the kinds 6 and 7, so renumbering the cases would change the meaning of the seeds.
    switch (in.byte() % 8) {
    case 0:
        sqlite3_bind_null(stmt, at);
        break;
    case 1:
        sqlite3_bind_int64(stmt, at, in.value<qint64>());
        break;
    case 2:
        sqlite3_bind_double(stmt, at, in.value<double>());
        break;
    case 3: {
        // The first byte read is the length, so a text has at most 255 bytes, and fewer when the
        // input ends earlier.
        const QByteArray text = in.take(in.byte());
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the local array
        // is gone before the statement is stepped.
        sqlite3_bind_text64(stmt, at, text.constData(), sqlite3_uint64(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case 4: {
        // At most 15 bytes long.
        const QByteArray blob = in.take(in.byte() % 16);
        sqlite3_bind_blob64(stmt, at, blob.constData(), sqlite3_uint64(blob.size()),
                            SQLITE_TRANSIENT);
        break;
    }
    case 5: {
        const QByteArray& text = notableTexts()[in.byte() % notableTexts().size()];
        sqlite3_bind_text64(stmt, at, text.constData(), sqlite3_uint64(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case 6:
        sqlite3_bind_double(stmt, at, kNotableNumbers[in.byte() % std::size(kNotableNumbers)]);
        break;
    default:
        sqlite3_bind_int64(stmt, at, kNotableWholes[in.byte() % std::size(kNotableWholes)]);
        break;
    }
}

// Steps a statement to its end or its error: an error always comes with a description.
void stepThrough(sqlite3* handle, sqlite3_stmt* stmt, const QByteArray& what)
{
    int rc;
    int rows = 0;
    // Fifty rows are read at most. When the cap ends the loop, the last result is still
    // SQLITE_ROW, which is why the test below accepts it along with SQLITE_DONE.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && rows++ < 50) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sqlite3_column_text(stmt, c);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The message describes the latest call on the handle, so it is read before the reset.
        const char* message = sqlite3_errmsg(handle);
        check(message && *message, "an error of a function without a description",
              QString::fromUtf8(what));
    }
    // The function calls are prepared once and used again. Binding to a statement that has not
    // been reset is an error, and old bindings would otherwise remain for the next call.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

// A statement of the old dialect translated and run on an in-memory database (the text before
// the first zero byte), then the program's SQL functions called with the values the bytes after
// it choose: each call gives its result or the statement's error with a description; nothing
// crashes, hangs or takes memory beyond the value limit.
void sqlFunctions(const QByteArray& bytes)
{
    CShared& s = shared();
    sqlite3* handle = s.memory->handle();
    // Without a zero byte the whole input is the statement and no function is called directly. An
    // input that starts with one has an empty statement and only calls.
    const qsizetype cut = bytes.indexOf('\0');
    const QString statement = QString::fromUtf8(bytes.left(cut < 0 ? bytes.size() : cut));
    try {
        const db::TranslatedStatement translated =
            db::JetTranslator(*s.memory).translate(statement);
        // Only queries are run, so the row of the in-memory table is still there for later inputs;
        // other statements end with their translation.
        if (translated.kind == db::TranslatedStatement::Kind::Select) {
            const QByteArray sql = translated.sql.toUtf8();
            sqlite3_stmt* stmt = nullptr;
            // A translation that the engine does not prepare is accepted here. The statement is
            // null then, and also for a text with nothing to run; finalizing null does nothing.
            if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) ==
                    SQLITE_OK &&
                stmt) {
                stepThrough(handle, stmt, sql);
            }
            sqlite3_finalize(stmt);
        }
    } catch (const db::DbError& error) {
        check(!error.description().isEmpty(), "a statement refused without a description");
    }
    if (cut < 0)
        return;
    // Reading starts behind the zero byte. Later zeros are ordinary data, so seeds may use them as
    // positions or as NULL.
    CByteReader in{bytes, cut + 1};
    // Each pass uses up at least the byte that picks the function, so the loop ends with the input
    // or after 16 calls.
    for (int calls = 0; calls < 16 && !in.atEnd(); ++calls) {
        const size_t f = in.byte() % s.signatures.size();
        sqlite3_stmt* stmt = s.calls[f];
        // SQLite counts parameters from 1. The argument count comes from the signature, so as many
        // values are bound as the statement has marks.
        for (int a = 1; a <= s.signatures[f].second; ++a)
            bindArgument(stmt, a, in);
        stepThrough(handle, stmt, QByteArray(s.signatures[f].first));
    }
    db::Recordset rs(*s.connection, u"SELECT COUNT(*) FROM 产品"_s);
    check(rs.text(0) == u"1"_s, "a function changed data");
}

// An operator's statement translated for the local file: translated within the bound on what a
// translation writes (a multiple of the statement's length), or refused with a description,
// never a crash, and with work in proportion to what it may write whatever its shape (a
// translation that wrote a part again for each level around it would count millions).
// The operator's statement limit and the engine's memory bound in the fuzzer's session.
constexpr int kReaderLimitMs = 2000;
constexpr qint64 kReaderMemory = qint64(64) * 1024 * 1024;

// The processor time this thread has spent (ms): what a busy machine does not add to.
qint64 threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Whole milliseconds, with the rest dropped: 1 s and 250999999 ns give 1250.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The engine's preparation of a translation in the operator's session: within his statement's
// limit (the engine merges queries while it prepares, which his bounds must hold too), answered
// or refused with a description.
void prepareAsReader(const QString& sql)
{
    db::Backend& reader = shared().reader->backend();
    const qint64 before = threadMilliseconds();
    try {
        // Only the preparation is under test: nothing is bound or run, and the result is dropped.
        reader.prepare(sql, 0, db::Backend::Marks::Numbered);
    } catch (const db::DbError& error) {
        check(!error.description().isEmpty(), "a preparation refused without a description");
    }
    const qint64 spent = threadMilliseconds() - before;
    // The extra second leaves room for work outside the engine's own limit, so the check fails
    // above 3000 ms of this thread's time.
    check(spent <= kReaderLimitMs + 1000, "a preparation past the operator's limit",
          QString::number(spent) + u" ms for "_s + sql.left(200));
}

// Translates the input as an operator's statement and compares the length, the work and the token
// count with what the statement's size allows. The last two checks stand outside the handler, so
// refused statements must meet them too.
void jetTranslation(const QByteArray& bytes)
{
    CShared& s = shared();
    const QString statement = QString::fromUtf8(bytes);
    // Noted beforehand because only the change matters: the count must be the same after this
    // statement, whatever earlier inputs brought it to.
    const qint64 tokenRanges = db::jet::JetWork::tokenRanges();
    // Taken from the length in characters of the decoded text, not from the input's bytes, so that
    // it can be compared with the size of the translated string.
    const qsizetype bound = db::jet::JetOutputBound::boundOf(statement.size(), true);
    try {
        const db::TranslatedStatement translated =
            db::JetTranslator(s.connection->backend())
                .translate(statement, false, db::JetTranslator::Author::Operator);
        check(!holdsCommentOrEscapeMark(translated.sql),
              "a translation the engine would read partly as a comment", translated.sql);
        check(translated.sql.size() <= bound, "a translation past the bound on its length",
              QString::number(translated.sql.size()) + u" characters for "_s +
                  QString::number(statement.size()));
        // A translation that carries a query for pivot values or a refusal is not prepared here;
        // the remaining queries go to the operator's session.
        if (translated.kind == db::TranslatedStatement::Kind::Select &&
            translated.pivotValuesSql.isEmpty() && translated.refusal.isEmpty())
            prepareAsReader(translated.sql);
    } catch (const db::DbError& error) {
        check(!error.description().isEmpty(), "a statement refused without a description");
    }
    check(db::jet::JetWork::tokenRanges() == tokenRanges,
          "a statement the grammar read whole written over its tokens", statement);
    // (A few units of work for each character the bound lets it write.)
    const qint64 work = db::JetTranslator::lastWork();
    // The allowance grows with the bound: if a statement may give 1000 characters, its translation
    // may take 100000 units of work.
    check(work <= 100 * qint64(bound),
          "a translation whose work is out of proportion to its statement",
          QString::number(work) + u" units for "_s + QString::number(statement.size()) +
              u" characters"_s);
}

// The bytes of calls to the named function with the arguments' bytes (see bindArgument).
QByteArray functionCall(const char* name, const QByteArray& arguments)
{
    // Gives the function's position as one byte, which sqlFunctions turns back into the function,
    // so the position has to be below 256. The list is asked for anew and not taken from the
    // shared state, so seeds can be built before InitTargets.
    const auto signatures = db::jetFunctionSignatures();
    for (size_t f = 0; f < signatures.size(); ++f) {
        if (qstrcmp(signatures[f].first, name) == 0)
            return QByteArray(1, char(f)) + arguments;
    }
    // A misspelt name ends the process while the seeds are built, rather than quietly testing
    // another function.
    fail("no such function", QString::fromLatin1(name));
}

// Gives the two bytes that bindArgument reads back as this value: -1.0 is the second entry and
// becomes 6, 1. The value must be written just as in the table, since it is compared exactly.
QByteArray notableNumber(double v)
{
    for (size_t i = 0; i < std::size(kNotableNumbers); ++i) {
        if (kNotableNumbers[i] == v)
            return QByteArray("\x06", 1) + char(i);
    }
    fail("not a notable number");
}

// The counterpart for whole numbers: -1 is the third entry and becomes 7, 2. The smallest 64-bit
// number becomes 7, 0, and that zero does no harm because the statement's end has already been
// found before the calls.
QByteArray notableWhole(qint64 v)
{
    for (size_t i = 0; i < std::size(kNotableWholes); ++i) {
        if (kNotableWholes[i] == v)
            return QByteArray("\x07", 1) + char(i);
    }
    fail("not a notable whole number");
}

} // namespace

// Prepares the databases, the operator's session and the function calls. Later calls return at
// once because the connection is already set, so each test may call it.
void InitTargets()
{
    CShared& s = shared();
    if (s.connection)
        return;
    if (!s.dir.isValid())
        fail("no scratch folder");
    s.connection = db::Connection::createSqlite(scratch(u"fuzz.db"_s));
    s.connection->execute(u"CREATE TABLE 产品 (产品编码 int, 产品名称 char(50), 单价 float, "
                          u"日期 datetime)"_s);
    // The row counts checked after queries and function calls rely on this single row.
    s.connection->execute(u"INSERT INTO 产品 VALUES (1, '沙发', 12.5, #2008-1-5#)"_s);
    s.connection->execute(u"CREATE TABLE 销货明细 (序号 int, 产品编码 int, 数量 float)"_s);
    s.connection->execute(u"INSERT INTO 销货明细 VALUES (1, 1, 3)"_s);
    {
        // These limits are settings of the process and not of one session, so the former values
        // are kept and put back once the session has been opened under the small ones.
        const int limit = db::ReaderStatementLimit();
        const qint64 memory = db::ReaderMemoryLimit();
        db::SetReaderStatementLimit(kReaderLimitMs);
        db::SetReaderMemoryLimit(kReaderMemory);
        s.reader = s.connection->openReader({u"产品"_s, u"销货明细"_s});
        db::SetReaderStatementLimit(limit);
        db::SetReaderMemoryLimit(memory);
    }
    // The context only borrows the connection, which the shared state owns.
    s.context.connection = s.connection.get();
    s.context.operatorName = u"张三"_s;
    s.context.rights = 1;
    s.context.dataFolder = scratch(u"data/"_s);
    s.context.appFolder = s.dir.path() + u'/';

    s.memory = std::make_unique<db::SqliteBackend>(u":memory:"_s, true);
    sqlite3* handle = s.memory->handle();
    // SQLite answers with an error when a string, blob or row would be longer, and stepThrough
    // accepts that error if it has a description.
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kMemoryValueLimit);
    // A statement that would run for long is interrupted: the fuzzer looks for crashes, not for
    // statements that take their time.
    sqlite3_progress_handler(
        handle, kMemorySteps, [](void*) { return 1; }, nullptr);
    // This goes straight to the backend, so the types and the date are spelt for SQLite and not
    // between # marks as above.
    s.memory->execute(u"CREATE TABLE 产品 (产品编码 INTEGER, 产品名称 TEXT, 单价 DOUBLE, "
                      u"日期 DATETIME, 图片 BLOB)"_s);
    s.memory->execute(u"INSERT INTO 产品 VALUES (1, '沙发', 12.5, '2008-01-05 00:00:00', "
                      u"x'00ff')"_s);
    s.signatures = db::jetFunctionSignatures();
    const db::jet::JetEngineSql& spellings = db::jet::engineSql(db::Engine::Sqlite);
    for (const auto& [name, args] : s.signatures) {
        // Spelt as statements call it (some names are words of the engine).
        QByteArray sql =
            "SELECT " + spellings.functionName(QString::fromLatin1(name)).toUtf8() + '(';
        // Writes one mark for each argument: three give (?, ?, ?), and none gives an empty pair of
        // brackets.
        for (int a = 0; a < args; ++a)
            sql += a ? ", ?" : "?";
        sql += ')';
        sqlite3_stmt* stmt = nullptr;
        // Every listed function must prepare with its stated number of arguments, so a signature
        // that does not match the engine ends the process here, before any input is tried.
        if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) !=
            SQLITE_OK)
            fail("a function's call did not prepare", QString::fromUtf8(sql));
        // Added in the order of the signatures, because sqlFunctions uses one index for both
        // lists.
        s.calls.push_back(stmt);
    }
}

// Built at the first call and kept until the process ends, so pointers to its entries stay valid.
const QVector<CFileTarget>& FileTargets()
{
    // Seeds run unchanged before any mutation, so each must pass its target's checks as it stands.
    // For SQL functions the bytes after the zero are calls: the dateadd seed holds the function's
    // position, then 5, 4 for "yyyy", 6, 5 for 1e300 and 5, 2 for "2008-1-5". Those parts give
    // explicit lengths because they may contain zeros.
    static const QVector<CFileTarget> targets = {
        {"tree_file",
         treeFile,
         {"全部\r\n 客厅\r\n  沙发\r\n  茶几\r\n 卧室\r\n\xa1\xa1\xb4\xb2\r\n",
          "\r\n 成品库\n   跳级\n 材料库\n"},
         {" ", "  ", "\xa1\xa1", "\xa1", "\r\n", "\n", "\r", "\xb4\xb2", "\xff", "\x81"}},
        {"navigation_config",
         navigationConfig,
         {"进货\r\n 进货\r\n 进货查询\r\n销售\r\n\xa1\xa1销售\r\n", " 孤立\r\n库存\r\n"},
         {" ", "\xa1\xa1", "\xa1", "\r\n", "\n", "\xc4\xda", "\xff"}},
        {"bill_of_materials",
         billOfMaterials,
         {"沙发[12]\r\n面料\r\n 布[3]:2.5\r\n  线[4]:0.25\r\n木架\r\n 木[7]:1\r\n",
          "沙发[12]\r\n 海棉[8]:abc\r\n\xa1\xa1扣[9]:1e300\r\n , 钉[10]:-1\r\n"},
         {" ", "\xa1\xa1", "[", "]", ":", ",", "\r\n", "\n", "1e308", "-", ".",
          "99999999999999999999", "\xff"}},
        {"saved_query",
         savedQuery,
         {"SELECT * FROM 产品 WHERE 日期>=#2008-1-1# AND 产品名称 LIKE '%沙%'\r\n",
          "SELECT 产品编码, Sum(数量) FROM 销货明细 GROUP BY 产品编码\r\nDELETE FROM 产品",
          "DELETE FROM 产品 WHERE 产品编码=1", "UPDATE 产品 SET 单价=0; DROP TABLE 产品"},
         {"SELECT ",
          " FROM ",
          " WHERE ",
          "'",
          "\"",
          "#",
          "(",
          ")",
          ";",
          "--",
          "/*",
          "*/",
          "[",
          "]",
          "DELETE ",
          "UPDATE ",
          "INSERT INTO ",
          "DROP TABLE ",
          " UNION ",
          "\r\n",
          "\xff",
          "Format(",
          "DateAdd('m',1,",
          "TOP 1 ",
          " LIKE '[!a-c]%'"}},
        {"sql_functions",
         sqlFunctions,
         {"SELECT 1e300 \\ -1 AS x FROM 产品", "SELECT (-9.3e18) \\ -1 AS x FROM 产品",
          "SELECT -9223372036854775808 Mod -1 AS x FROM 产品",
          "SELECT 7 \\ 2 AS a, -7 Mod 3 AS b, Int(-2.5) AS c, Fix(1e300) AS d, CInt(9.3e18) AS e, "
          "Space(2000000000) AS f, String(99999999999, 'x') AS g, Left(产品名称, 9999999999) AS h, "
          "Mid(产品名称, -9999999999, 1e20) AS i, Round(单价, 99999) AS j, Chr(-1) AS k, "
          "Format(1e300, '#,##0.00') AS l, DateAdd('yyyy', 1e300, 日期) AS m, "
          "DateSerial(2147483647, -2147483648, 1) AS n, 日期 + 1e300 AS o FROM 产品",
          QByteArray("SELECT Len(产品名称) FROM 产品") + '\0' +
              functionCall("mv_idiv", notableNumber(1e300) + notableNumber(-1.0)) +
              functionCall("mv_idiv", notableNumber(-9.3e18) + notableWhole(-1)) +
              functionCall("mv_mod",
                           notableWhole(std::numeric_limits<qint64>::min()) + notableWhole(-1)) +
              functionCall("mv_plus", notableWhole(std::numeric_limits<qint64>::max()) +
                                          notableWhole(1) + notableWhole(0)) +
              functionCall("dateadd", QByteArray("\x05\x04", 2) + notableNumber(1e300) +
                                          QByteArray("\x05\x02", 2)) +
              functionCall("space", notableWhole(std::numeric_limits<qint64>::max())) +
              functionCall("mv_store", QByteArray("\x05\x03\x07\x07\x07\x00\x00", 7))},
         {"\\",         " Mod ",       "Int(",
          "Fix(",       "CInt(",       "CLng(",
          "Space(",     "String(",     "Left(",
          "Mid(",       "Right(",      "Round(",
          "DateAdd('",  "DateSerial(", "Format(",
          "Chr(",       "InStr(",      "Val(",
          "Str(",       "1e300",       "-9223372036854775808",
          "9.3e18",     "-1",          "'yyyy'",
          "#2008-1-5#", " FROM 产品",  "日期",
          "单价",       "产品名称",    QByteArray(1, '\0'),
          "\x07",       "\x06",        "\x05",
          "\xff"}},
        {"jet_translation",
         jetTranslation,
         {"SELECT 产品名称, 单价 * 2 AS 金额 FROM 产品 WHERE 日期 >= #2008-1-1# ORDER BY 单价",
          "SELECT 1=1=1 AS x FROM 产品",
          "SELECT 单价 / 产品编码 / 产品编码 FROM 产品 WHERE 产品名称 Like 'a*' Like 'b'",
          "SELECT (SELECT Max(单价) FROM 销货明细 WHERE 数量 > ALL (SELECT 数量 FROM 销货明细)) "
          "FROM 产品 WHERE Exists (SELECT * FROM 销货明细 WHERE 产品编码 = 产品.产品编码)",
          "UPDATE 产品 SET 单价 = 单价 * 1.1 WHERE 产品编码 In (1, 2) Or 产品名称 Is Null",
          "SELECT 产品编码, Count(*) FROM 销货明细 GROUP BY 产品编码 HAVING Sum(数量) > 1",
          "TRANSFORM Sum(数量) AS 数 SELECT 产品编码 FROM 销货明细 WHERE 数量 > ? GROUP BY 产品编码 "
          "ORDER BY 产品编码 PIVOT 单价 IN (1, 2)",
          "DELETE DISTINCTROW 产品.* FROM 产品 LEFT JOIN 销货明细 ON 产品.产品编码 = 销货明细.产品编码 "
          "WHERE 销货明细.产品编码 Is Null",
          "UPDATE 产品 AS p INNER JOIN 销货明细 ON p.产品编码 = 销货明细.产品编码 AND 数量 > ? "
          "SET p.单价 = ?, p.产品名称 = 数量 > 1",
          "INSERT INTO 产品 (产品名称, 单价) SELECT DISTINCTROW 产品名称, 单价 > ? FROM 产品",
          "SELECT 1 AS a0, a0+a0 AS a1, Choose(1, a1, a1, a1) AS a2, LCase(a2) AS a3 FROM 产品",
          "SELECT x+x+x+x AS x FROM (SELECT x+x+x+x AS x FROM (SELECT x+x+x+x AS x FROM (SELECT "
          "x+x AS x FROM (SELECT 单价 AS x FROM 产品) AS t0) AS t1) AS t2) AS t3",
          "SELECT IIf(IIf(产品名称 Between #2020-01-01# And 'z', 'a', 'b') Between 'a' And "
          "#2030-1-1#, 1, 0) AS x FROM 产品"},
         {"=",       "<",        " Like ", " Is Null", " In (",      " Between ", " And ",
          " Or ",    " Xor ",    " Eqv ",  " Imp ",    "Not ",       "(",         ")",
          "-",       " / ",      " \\ ",   " Mod ",    "^",          " & ",       "IIf(",
          "Nz(",     "Len(",     ", ",     "(SELECT ", " FROM ",     " WHERE ",   "Exists ",
          " > ALL ", "产品编码", "单价",   "'a'",      "#2008-1-5#", "1",
          "?",       "TRANSFORM ", " PIVOT ", " IN (",  "DELETE ",    ".* ",       " INNER JOIN ",
          " ON ",    " SET ",    "INSERT INTO ", " VALUES (", "DISTINCTROW ", " UNION ",
          " AS a0",  " AS a1",   "a0+a0",  "Choose(1, ", "a1, a1"}},
        {"gbk_lines",
         gbkLines,
         {"第一行\r\n第二行\r\r\n\xa1\xa1全角\r\n", "a\xff\x81\x40\x81"},
         {"\r", "\n", "\r\n", "\x81", "\xfe", "\x80", "\xff", "\xa1\xa1", "\x81\x30\x81\x30",
          QByteArray(1, '\0')}},
    };
    return targets;
}

// Compares the characters and not the pointers, so any equal name finds the entry. An unknown name
// gives null, which the caller has to test before using the target.
const CFileTarget* FileTarget(const char* name)
{
    for (const CFileTarget& t : FileTargets())
        if (qstrcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

} // namespace fuzz

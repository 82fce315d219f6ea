#include "FileTargets.h"

#include "core/NavigationConfig.h"
#include "core/TreeFileNodes.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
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
#include <memory>

using namespace Qt::StringLiterals;

namespace fuzz {
namespace {

struct CShared
{
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> connection;
    CPostingContext context;
};

CShared& shared()
{
    static CShared s;
    return s;
}

[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "fuzz target: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

void check(bool condition, const char* what, const QString& detail = QString())
{
    if (!condition)
        fail(what, detail);
}

QString scratch(const QString& name)
{
    return shared().dir.path() + u'/' + name;
}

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
    check(!nodes.isEmpty() && nodes[0].parent == -1 && !nodes[0].text.isEmpty(), "tree root");
    for (qsizetype i = 1; i < nodes.size(); ++i) {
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
    check(ReadNavigationConfig(path, &layout), "an existing Config.txt did not read");
    for (const NavFolder& folder : layout) {
        check(!folder.name.isEmpty(), "folder without a name");
        for (qsizetype i = 0; i < qsizetype(folder.items.size()); ++i) {
            check(!folder.items[size_t(i)].text.isEmpty(), "item without a text");
            check(folder.items[size_t(i)].image == int(i), "item image");
        }
    }
}

// A bill of materials N[K].txt with its N[K].dat, read as every reader of bills reads it.
void billOfMaterials(const QByteArray& bytes)
{
    const QString dataFolder = scratch(u"data/"_s);
    const QString key = bom::KeyText(u"沙发"_s, u"12"_s);
    if (!QDir().mkpath(bom::Folder(dataFolder)))
        fail("cannot make the bill folder");
    put(bom::FilePath(dataFolder, key, u".txt"_s), bytes);
    put(bom::FilePath(dataFolder, key, u".dat"_s), bytes.left(40));

    QString text;
    check(bom::ReadBill(dataFolder, key, &text), "an existing bill did not read");
    for (const bom::CBomTree& tree :
         {bom::CBomTree::FromFileText(text, u"全部"_s), bom::CBomTree::FromBoxText(text)}) {
        check(tree.Count() >= 1, "bill tree without its root");
        for (int i = 1; i < tree.Count(); ++i) {
            const bom::CBomNode& node = tree.Node(i);
            check(node.parent >= 0 && node.parent < i, "bill node parent out of order");
            check(tree.Node(node.parent).children.contains(i), "bill node missing from parent");
            const bom::CMaterial material = bom::ParseMaterial(node.text);
            if (material.valid)
                check(node.text.contains(u':'), "a material without its quantity");
        }
    }
    bom::CodesOfText(text);
    bom::CCostFigures figures;
    check(bom::ReadFigures(dataFolder, key, &figures), "existing figures did not read");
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
    check(statement.has_value(), "an existing query file did not read");
    CShared& s = shared();
    try {
        CStatementRun run = RunUserStatement(s.context, *statement, 20);
        if (run.isQuery && run.rows) {
            int n = 0;
            for (; !run.rows->isEOF() && n < 20; run.rows->moveNext(), ++n)
                for (int f = 0; f < run.rows->fieldCount(); ++f)
                    run.rows->text(f);
        }
    } catch (const db::DbError& error) {
        check(!error.description().isEmpty(), "a refused statement without a description");
    } catch (const CRefusal& refusal) {
        check(!refusal.Report().IsEmpty(), "a refusal without a message");
    }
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
    check(lines.isEmpty() ? first.isEmpty() : first == lines.first(), "first line differs");
    for (const QString& line : lines) {
        check(!line.endsWith(u'\r') && !line.endsWith(u'\n'), "a line end kept");
        const QByteArray gbk = text::toGbk(line);
        check(text::gbkLength(line) == gbk.size(), "GBK length", line);
        for (int n : {0, 1, 2, 3, 7, 50}) {
            const QByteArray cut = text::cutGbk(gbk, n);
            check(cut.size() <= n && gbk.startsWith(cut), "cut longer than asked", line);
            check(text::gbkLength(text::leftBytes(line, n)) <= n, "left bytes too long", line);
            const QByteArray mid = text::midGbk(gbk, n, n + 5);
            check(mid.size() <= 6, "mid too long", line);
        }
    }
}

} // namespace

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
    s.connection->execute(u"INSERT INTO 产品 VALUES (1, '沙发', 12.5, #2008-1-5#)"_s);
    s.connection->execute(u"CREATE TABLE 销货明细 (序号 int, 产品编码 int, 数量 float)"_s);
    s.connection->execute(u"INSERT INTO 销货明细 VALUES (1, 1, 3)"_s);
    s.context.connection = s.connection.get();
    s.context.operatorName = u"张三"_s;
    s.context.rights = 1;
    s.context.dataFolder = scratch(u"data/"_s);
    s.context.appFolder = s.dir.path() + u'/';
}

const QVector<CFileTarget>& FileTargets()
{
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
        {"gbk_lines",
         gbkLines,
         {"第一行\r\n第二行\r\r\n\xa1\xa1全角\r\n", "a\xff\x81\x40\x81"},
         {"\r", "\n", "\r\n", "\x81", "\xfe", "\x80", "\xff", "\xa1\xa1", "\x81\x30\x81\x30",
          QByteArray(1, '\0')}},
    };
    return targets;
}

const CFileTarget* FileTarget(const char* name)
{
    for (const CFileTarget& t : FileTargets())
        if (qstrcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

} // namespace fuzz

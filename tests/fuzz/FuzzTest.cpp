/*
 * Feeds mutated SQL statements and workbooks to the translator and the workbook reader, and
 * records a test failure wherever an outcome is neither a result nor a described refusal. In both
 * tests a Mutator hands a lambda first the seeds as they are and then changed copies of them. The
 * lambda does the checking and counts outcomes in variables outside it, and these counts are
 * examined after the run to show that it reached the code it was meant for. Workbook inputs take
 * one more step: a compact text form is turned into a zip file on disk before the reader opens it.
 */
#include "../platform/xlsx/ZipBuilder.h"
#include "Mutator.h"
#include "TestFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/jet/JetTranslator.h"
#include "platform/xlsx/Reader.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Makes an input printable for a failure message. The cut to 300 bytes comes before the encoding,
// so no %XX group is split; a byte 0xff shows as %FF, while the listed punctuation stays as it is
// to keep SQL and XML readable.
QString shown(const QByteArray& input)
{
    return QString::fromLatin1(input.left(300).toPercentEncoding(" #'\"[]()*,<>/=:"));
}

} // namespace

// Statements of the old dialect, whole and broken: the tokenizer and the translator either give
// a statement or throw the data layer's error with a description; never another exception, a
// crash or a hang, and the same text always translates the same way.
TEST(Fuzz, JetTranslator)
{
    // Declared before the connection and so destroyed after it, which means the database object is
    // gone before the folder object that gave it its path.
    TestFolder dir;
    auto connection = db::Connection::createSqlite(dir.file(u"fuzz.db"_s));
    // The corpus statements name these tables and columns. The fuzzed statements are only
    // translated, not run, so the tables stay as created here for the whole run.
    connection->execute(u"CREATE TABLE 产品 (产品编码 char(20), 名称 char(50), 日期 datetime, "
                        u"数量 int, 单价 float)"_s);
    // Two column names begin with a digit, so a corpus statement and the tokens 1日 and 12月 make
    // the tokenizer tell a name from a number.
    connection->execute(u"CREATE TABLE 生产计划月表 (序号 int, 1日 int, 12月 int)"_s);
    const db::JetTranslator translator(connection->backend());

    // These eleven statements are tried unchanged first; afterwards each mutated input starts from
    // a copy of one of them.
    const QList<QByteArray> corpus = {
        "SELECT * FROM 产品 WHERE 日期<=#2008-1-5# AND 名称 LIKE '%沙发%' ORDER BY 产品编码",
        "INSERT INTO 产品 (日期,数量,名称) VALUES (#2008/12/25 10:00#, 3, 'a''b')",
        "UPDATE 产品 SET 单价=单价+12.5 WHERE 名称='张''三' AND 日期>=#2008-1-5 9:05#",
        "SELECT 1日, 12月 FROM 生产计划月表 WHERE 序号 IN (1,2,3)",
        "CREATE TABLE 工作记录 (序号 int IDENTITY(1,1), 名称 char(50), 日期 datetime, h float, "
        "图 image, n long)",
        "ALTER   TABLE   产品   ADD   COLUMN   工序 int",
        "DELETE FROM [产品] WHERE [产品编码] = \"A-1\"",
        "SELECT sum(数量) AS 合计, count(*) FROM 产品 GROUP BY 名称 HAVING sum(数量) > 0",
        "SELECT TOP 10 * FROM 产品 WHERE NOT (数量 BETWEEN 1 AND 5) ORDER BY 日期 DESC",
        "SELECT iif(数量>0,1,0), Format(日期,'yyyy-mm-dd'), Mid(名称,1,2) FROM 产品",
        "DROP TABLE 产品拆分表",
    };
    // Single delimiters leave quotes, brackets and dates open when inserted alone. Other entries
    // have the right form but an impossible value, such as #2008-13-45#, or a number too large for
    // 64 bits. The zero byte needs the length constructor, since a plain "\0" literal would end
    // before its first character and give an empty token.
    const QList<QByteArray> tokens = {"#",
                                      "'",
                                      "\"",
                                      "[",
                                      "]",
                                      "(",
                                      ")",
                                      ",",
                                      "*",
                                      "SELECT ",
                                      " FROM ",
                                      " WHERE ",
                                      " ORDER BY ",
                                      "#2008-1-5#",
                                      "1日",
                                      "12月",
                                      "IDENTITY(1,1)",
                                      "char(",
                                      " LIKE ",
                                      "''",
                                      "--",
                                      ";",
                                      "\\",
                                      "中",
                                      "\xff",
                                      QByteArray(1, '\0'),
                                      " AND ",
                                      " INTO ",
                                      " VALUES ",
                                      "CREATE TABLE ",
                                      "ALTER TABLE ",
                                      " ADD COLUMN ",
                                      "datetime",
                                      "image",
                                      "%",
                                      "_",
                                      "99999999999999999999",
                                      "-",
                                      ".",
                                      "e308",
                                      "#2008-13-45#",
                                      "#9999-99-99 99:99#",
                                      "/",
                                      ":",
                                      " ",
                                      "\t",
                                      "\r\n",
                                      "SELECT * FROM 产品"};

    Mutator mutator(corpus, tokens, 20080105u);
    int translated = 0;
    const int runs = mutator.run(200000, [&](const QByteArray& input) {
        // Bytes that a mutation left as invalid UTF-8 become replacement characters here, so the
        // tokenizer and the translator see valid text units and not the raw bytes.
        const QString sql = QString::fromUtf8(input);
        try {
            const std::vector<db::Token> split = db::tokenize(sql);
            for (const db::Token& t : split) {
                // A token can look like a date and hold no real one. The inner handler accepts
                // that refusal and goes on with the next token; without it the first bad date
                // would end the loop over the statement.
                if (t.kind == db::Token::Kind::Date) {
                    try {
                        db::canonicalDateLiteral(t.text);
                    } catch (const db::DbError&) {
                    }
                }
            }
        } catch (const db::DbError& e) {
            EXPECT_FALSE(e.description().isEmpty()) << shown(input).toStdString();
        }
        // Runs even when the tokenizer refused the text, because the translator must give its own
        // described refusal. One input can add two to the count, one for each value of the flag.
        for (bool withKey : {false, true}) {
            try {
                // The second call gets the same arguments from the same translator, so anything
                // the first call left behind that alters the result shows as a difference in the
                // text.
                const db::TranslatedStatement first = translator.translate(sql, withKey);
                const db::TranslatedStatement again = translator.translate(sql, withKey);
                EXPECT_EQ(first.sql, again.sql) << shown(input).toStdString();
                ++translated;
            } catch (const db::DbError& e) {
                EXPECT_FALSE(e.description().isEmpty()) << shown(input).toStdString();
            } catch (const std::exception& e) {
                // Any other standard exception is a failure, but it is recorded here and not
                // passed on, so the run continues with the next input.
                ADD_FAILURE() << e.what() << " on " << shown(input).toStdString();
            }
        }
    });
    // The seeds alone give 11 inputs, so a count of 12 or more proves that at least one mutated
    // input was tried within the time.
    EXPECT_GT(runs, int(corpus.size()));
    // A translator that refused everything with a description would pass the checks inside the
    // run; this one catches it.
    EXPECT_GT(translated, 0);
    RecordProperty("inputs", runs);
}

namespace {

// A fuzz input for the reader: parts as "name\x01content\x02...", turned into a stored zip; an
// input starting with "Z" is the file's own bytes (the zip container itself is fuzzed then).
QByteArray workbookFile(const QByteArray& input)
{
    // Only the first byte decides. A mutation that alters or removes a leading Z sends the
    // remaining bytes down the other path, where they are split into parts.
    if (input.startsWith('Z'))
        return input.mid(1);
    ZipBuilder zip;
    for (const QByteArray& part : input.split('\x02')) {
        // The first \x01 separates name from content, and later ones stay in the content. The
        // piece after a final \x02 is empty and gives -1, and a part without a name gives 0; both
        // are skipped.
        const qsizetype cut = part.indexOf('\x01');
        if (cut > 0)
            zip.add(part.left(cut), part.mid(cut + 1));
    }
    return zip.bytes();
}

// Writes the form that workbookFile splits again: the pairs a, b and c, d become
// "a\x01b\x02c\x01d\x02". Nothing is escaped, so names and contents must not hold the two
// separators.
QByteArray parts(const QList<QPair<QByteArray, QByteArray>>& list)
{
    QByteArray out;
    for (const auto& [name, content] : list)
        out += name + '\x01' + content + '\x02';
    return out;
}

} // namespace

// Workbooks whole and broken, with their XML nested, cut and repeated: the reader opens them or
// says why, and what it opens reads without crashing. The limits are small here so that the runs
// reach them.
TEST(Fuzz, WorksheetReader)
{
    const QByteArray book =
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"产品\" sheetId=\"1\" r:id=\"rId1\"/>"
        "<sheet name=\"Sheet2\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    // One target is relative and the other starts with a slash, so both ways of naming a part are
    // covered.
    const QByteArray rels =
        "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>";
    const QByteArray strings =
        "<sst><si><t>沙发</t></si><si><r><t>茶</t></r><r><t>几</t></r><rPh><t>cha</t></rPh></si>"
        "<si><t xml:space=\"preserve\"> a </t></si></sst>";
    // Row 2 is missing and some cells carry no reference, so the reader has to work out positions.
    // AB3 lies in column 2 * 1 + 26 = 28, counted from one, far to the right of the first row's
    // cells.
    const QByteArray sheet1 =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\">"
        "<v>1</v></c><c r=\"C1\"><v>12.5</v></c></row><row r=\"3\"><c r=\"AB3\" t=\"inlineStr\">"
        "<is><t>行内</t></is></c><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c>"
        "<c t=\"str\"><v>公式</v></c></row></sheetData></worksheet>";
    // The elements have a namespace prefix, and neither the row nor the cell says where it stands.
    const QByteArray sheet2 =
        "<x:worksheet xmlns:x=\"x\"><x:sheetData><x:row><x:c><x:v>1e308</x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    const QByteArray whole = parts({{"xl/workbook.xml", book},
                                    {"xl/_rels/workbook.xml.rels", rels},
                                    {"xl/sharedStrings.xml", strings},
                                    {"xl/worksheets/sheet1.xml", sheet1},
                                    {"xl/worksheets/sheet2.xml", sheet2}});
    // The second seed lacks the relationships and the shared strings, though its sheet refers to
    // both. The third holds finished zip bytes behind the Z.
    const QList<QByteArray> corpus = {
        whole,
        parts({{"xl/workbook.xml", book}, {"xl/worksheets/sheet1.xml", sheet1}}),
        "Z" + workbookFile(whole),
    };
    // Some references lie just outside a sheet: row 1048577 is one past the last, XFE is column 24
    // * 676 + 6 * 26 + 5 = 16385, also one past, and A0 has row zero. The \x01 and \x02 tokens cut
    // the input into other parts.
    const QList<QByteArray> tokens = {"<",
                                      ">",
                                      "/>",
                                      "</",
                                      "<r>",
                                      "</r>",
                                      "<t>",
                                      "</t>",
                                      "<si>",
                                      "<row r=\"1048577\">",
                                      "<c r=\"XFE1\">",
                                      "<c r=\"A0\">",
                                      " r=\"2147483647\"",
                                      "<v>",
                                      "</v>",
                                      " t=\"s\"",
                                      " t=\"inlineStr\"",
                                      "<is>",
                                      "&amp;",
                                      "&#0;",
                                      "&lt;",
                                      "<![CDATA[",
                                      "]]>",
                                      "<!--",
                                      "-->",
                                      "<?xml version=\"1.0\"?>",
                                      "<!DOCTYPE a [<!ENTITY e \"x\">]>",
                                      "&e;",
                                      "\"",
                                      "'",
                                      "=",
                                      "\x01",
                                      "\x02",
                                      "中",
                                      "\xff",
                                      QByteArray(1, '\0'),
                                      "<r><r><r><r><r><r><r><r>",
                                      "xl/worksheets/sheet1.xml",
                                      "PK\x03\x04",
                                      "PK\x01\x02",
                                      "PK\x05\x06"};

    TestFolder dir;
    const QString path = dir.file(u"fuzz.xlsx"_s);
    // The limits belong to the class and not to one reader, so they outlast this run; the call
    // with zeros after it replaces them for later tests in the process.
    xlsx::Reader::setLimits(48 * 1024, 128 * 1024);
    Mutator mutator(corpus, tokens, 20090307u);
    int opened = 0;
    int refused = 0;
    const int runs = mutator.run(100000, [&](const QByteArray& input) {
        // The same path is used for all inputs. Truncating keeps the tail of a longer earlier file
        // from staying behind a shorter one.
        QFile f(path);
        // A failed assertion returns from the lambda only, so the run goes on with the next input.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(workbookFile(input));
        // Closing flushes the buffered bytes, which must be on disk before the reader opens the
        // path.
        f.close();
        xlsx::Reader reader;
        if (!reader.open(path)) {
            EXPECT_FALSE(reader.errorString().isEmpty()) << shown(input).toStdString();
            ++refused;
            return;
        }
        ++opened;
        const QStringList names = reader.sheetNames();
        // The caps on sheets, rows and columns keep one input to at most 4 * 40 * 40 = 6400 cell
        // reads, however large a sheet claims to be.
        for (int s = 0; s < std::min<qsizetype>(names.size(), 4); ++s) {
            // A listed sheet may have no readable part behind it, so failing to select it is an
            // accepted outcome.
            if (!reader.selectSheet(s))
                continue;
            // The sheet size of the format, which must hold even after a token one past the edge
            // was inserted.
            EXPECT_LE(reader.rowCount(), 1048576);
            EXPECT_LE(reader.columnCount(), 16384);
            for (int r = 0; r < std::min(reader.rowCount(), 40); ++r)
                for (int c = 0; c < std::min(reader.columnCount(), 40); ++c)
                    reader.text(r, c);
            // Reads by address, whether or not the mutated sheet still reaches that cell; the
            // result is not checked.
            reader.text(u"AB3"_s);
        }
    });
    xlsx::Reader::setLimits(0, 0);
    EXPECT_GT(runs, int(corpus.size()));
    // Both outcomes must occur: without an opened workbook no cell was read, and without a refused
    // one no error text was checked.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
    RecordProperty("inputs", runs);
    RecordProperty("opened", opened);
}

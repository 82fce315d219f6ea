#include "PostingFixture.h"
#include "SqlCommentMarks.h"

#include "platform/db/Backend.h"
#include "platform/db/jet/JetTranslator.h"
#include "platform/db/jet/JetWork.h"

#include <QFile>
#include <QStringList>

// The program's own statements, one of each shape its saves, lists and reports write (collected
// from a run of the whole test suite, the values of their literals left out of the shape), and
// what the translation writes of each on each engine, over the shop's delivered tables. A change
// to the translation that moves what the program runs shows here, statement by statement, and is
// either mended or written into the expected file with the reason in its commit.
//
// MERVANTA_WRITE_STATEMENTS=1 writes the expected files anew from the translation as it stands.

namespace {

const QString kFolder = QStringLiteral(MERVANTA_STATEMENTS_DIR);

// One line a record: "\" escapes a backslash, a line end, a tab and a carriage return.
QString unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar c = text[++i];
        out += c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c == u'r' ? QChar(u'\r') : c;
    }
    return out;
}

QString escaped(QString text)
{
    return text.replace(u"\\"_s, u"\\\\"_s)
        .replace(u"\n"_s, u"\\n"_s)
        .replace(u"\t"_s, u"\\t"_s)
        .replace(u"\r"_s, u"\\r"_s);
}

QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

struct ProgramStatement
{
    bool withKey = false;
    QString jet;
};

std::vector<ProgramStatement> programStatements()
{
    std::vector<ProgramStatement> statements;
    for (const QString& line : linesOf(kFolder + u"/statements.tsv"_s)) {
        const qsizetype tab = line.indexOf(u'\t');
        statements.push_back({line.left(tab) == u"1"_s, unescaped(line.mid(tab + 1))});
    }
    return statements;
}

// What the translation writes of a statement, on one line: its kind, table, whether its rows
// are the table's records, the declared types of its columns, and its SQL, then the table its
// rows are made into, if any; a refusal as "!" and its description.
QString translationLine(db::Connection& connection, const ProgramStatement& statement)
{
    // (A statement the grammar reads whole is written node by node, none of it as a range of
    // its tokens.)
    const qint64 tokenRanges = db::jet::JetWork::tokenRanges();
    try {
        const db::TranslatedStatement st =
            db::JetTranslator(connection.backend()).translate(statement.jet, statement.withKey);
        EXPECT_FALSE(holdsCommentOrEscapeMark(st.sql)) << st.sql.toStdString();
        EXPECT_EQ(db::jet::JetWork::tokenRanges(), tokenRanges) << statement.jet.toStdString();
        return QString::number(int(st.kind)) + u'\t' + st.table + u'\t' +
               QString::number(int(st.updatable)) + u'\t' + st.columnTypes.join(u',') + u'\t' +
               escaped(st.sql) + (st.intoTable.isEmpty() ? QString() : u"\tINTO "_s + st.intoTable);
    } catch (const db::DbError& e) {
        return u"!"_s + escaped(e.description());
    }
}

} // namespace

class ProgramStatementsTest : public PostingFixture
{
};

TEST_P(ProgramStatementsTest, EachTranslatesAsRecorded)
{
    if (!ready())
        return;
    const std::vector<ProgramStatement> statements = programStatements();
    ASSERT_GT(statements.size(), 1000u) << "the statements were not found in " << kFolder.toStdString();
    const QString expectedPath = kFolder + u'/' +
                                 QString::fromStdString(engineName(GetParam())).toLower() +
                                 u".tsv"_s;
    QStringList written;
    for (const ProgramStatement& statement : statements)
        written << translationLine(conn(), statement);
    if (qEnvironmentVariableIsSet("MERVANTA_WRITE_STATEMENTS")) {
        QFile file(expectedPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((written.join(u'\n') + u'\n').toUtf8());
        return;
    }
    const QStringList expected = linesOf(expectedPath);
    ASSERT_EQ(expected.size(), written.size()) << "the expected file is " << expectedPath.toStdString();
    int differences = 0;
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written[i] == expected[i])
            continue;
        if (++differences <= 20)
            ADD_FAILURE() << "statement " << i + 1 << ": " << escaped(statements[size_t(i)].jet).toStdString()
                          << "\n  expected: " << expected[i].toStdString()
                          << "\n  written:  " << written[i].toStdString();
    }
    EXPECT_EQ(differences, 0) << "of " << written.size() << " statements";
}

INSTANTIATE_TEST_SUITE_P(Engines, ProgramStatementsTest, allEngines(), EngineParamName());

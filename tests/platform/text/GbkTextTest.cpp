#include "platform/text/GbkText.h"
#include "TestFolder.h"
#include "platform/text/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void putBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(GbkText, RoundTripsAndKnownBytes)
{
    struct Case
    {
        QString text;
        QByteArray gbk;
    };
    const Case cases[] = {
        {u""_s, ""},
        {u"abc 12"_s, "abc 12"},
        {u"中文"_s, "\xD6\xD0\xCE\xC4"},
        {u"丂"_s, "\x81\x40"},
        {u"个a门店"_s, "\xB8\xF6"
                       "a"
                       "\xC3\xC5\xB5\xEA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::toGbk(c.text), c.gbk) << c.text.toStdString();
        EXPECT_EQ(text::fromGbk(c.gbk), c.text) << c.text.toStdString();
        EXPECT_EQ(text::gbkLength(c.text), c.gbk.size()) << c.text.toStdString();
    }
}

TEST(GbkText, CharactersOutsideGbkBecomeQuestionMarks)
{
    // A Hangul syllable and a character outside the basic plane (a surrogate pair) have no
    // GBK bytes; each becomes one '?'.
    EXPECT_EQ(text::toGbk(u"a\uAC00b"_s), QByteArray("a?b"));
    EXPECT_EQ(text::toGbk(u"x\U0001F600中"_s), QByteArray("x?\xD6\xD0"));
    EXPECT_EQ(text::gbkLength(u"\uAC00中"_s), 3);
}

TEST(GbkText, InvalidBytesDecodeToReplacementCharacter)
{
    EXPECT_EQ(text::fromGbk(QByteArray("a\xFF"
                                       "b")),
              u"a\uFFFDb"_s);
    // A lead byte with nothing after it at the end of the text.
    EXPECT_EQ(text::fromGbk(QByteArray("ab\xD6")), u"ab\uFFFD"_s);
}

TEST(GbkText, LeadBytes)
{
    EXPECT_FALSE(text::isLeadByte(0x80));
    EXPECT_TRUE(text::isLeadByte(0x81));
    EXPECT_TRUE(text::isLeadByte(0xA0));
    EXPECT_TRUE(text::isLeadByte(0xFE));
    EXPECT_FALSE(text::isLeadByte(0xFF));
    EXPECT_FALSE(text::isLeadByte('a'));
}

TEST(GbkText, CutsNeverSplitACharacter)
{
    const QByteArray bytes = text::toGbk(u"a丂中b"_s); // a 81 40 D6 D0 b
    struct Case
    {
        int max;
        QByteArray expected;
    };
    const Case cases[] = {
        {0, ""},
        {1, "a"},
        {2, "a"}, // would split 丂 (lead byte 0x81)
        {3, "a\x81\x40"},
        {4, "a\x81\x40"},
        {5, "a\x81\x40\xD6\xD0"},
        {6, "a\x81\x40\xD6\xD0"
            "b"},
        {60, "a\x81\x40\xD6\xD0"
             "b"},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::cutGbk(bytes, c.max), c.expected) << c.max;

    EXPECT_EQ(text::leftBytes(u"ab中文"_s, 3), u"ab"_s);
    EXPECT_EQ(text::leftBytes(u"ab中文"_s, 4), u"ab中"_s);
    EXPECT_EQ(text::leftBytes(u"丂丂"_s, 3), u"丂"_s);
    EXPECT_EQ(text::leftBytes(u"abc"_s, 2), u"ab"_s);
}

TEST(GbkText, MidTakesWholeCharacters)
{
    const QByteArray abzw = text::toGbk(u"ab中文"_s);
    EXPECT_EQ(text::fromGbk(text::midGbk(abzw, 0, 3)), u"ab中"_s);
    EXPECT_EQ(text::fromGbk(text::midGbk(abzw, 0, 2)), u"ab"_s);
    EXPECT_EQ(text::fromGbk(text::midGbk(abzw, 3, 6)), u"文"_s); // 3 is inside 中: starts at 4
    EXPECT_EQ(text::fromGbk(text::midGbk(abzw, 0, 60)), u"ab中文"_s);
    EXPECT_TRUE(text::midGbk(abzw, 6, 10).isEmpty());
    EXPECT_TRUE(text::midGbk(abzw, 2, 2).isEmpty());

    // 丂 (81 40) and 亐 (81 80) start with 0x81: they are whole characters too.
    const QByteArray low = text::toGbk(u"丂亐"_s);
    EXPECT_EQ(text::fromGbk(text::midGbk(low, 0, 1)), u"丂"_s);
    EXPECT_EQ(text::fromGbk(text::midGbk(low, 1, 4)), u"亐"_s);
}

TEST(GbkTextFiles, ReadStripsEveryTrailingCrAndLfButKeepsBlanks)
{
    TestFolder folder;
    const QString path = folder.file(u"当前仓库.txt"_s);
    putBytes(path, QByteArray("001\r\r\n\xC3\xC5\xB5\xEA  \r\n\r\n1\n0"));
    bool ok = false;
    EXPECT_EQ(text::readLines(path, &ok),
              QStringList({u"001"_s, u"门店  "_s, u""_s, u"1"_s, u"0"_s}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(text::readFirstLine(path), u"001"_s);
}

TEST(GbkTextFiles, MissingFileIsEmptyAndNotOk)
{
    TestFolder folder;
    bool ok = true;
    EXPECT_TRUE(text::readLines(folder.file(u"none.txt"_s), &ok).isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(text::readFirstLine(folder.file(u"none.txt"_s), &ok), QString());
    EXPECT_FALSE(ok);
}

TEST(GbkTextFiles, WritesCrLfLinesAndBareValues)
{
    TestFolder folder;
    const QString lines = folder.file(u"进货配置.txt"_s);
    ASSERT_TRUE(text::writeLines(lines, {u"1"_s, u"门店 "_s, u""_s}));
    EXPECT_EQ(fileBytes(lines), QByteArray("1\r\n\xC3\xC5\xB5\xEA \r\n\r\n"));
    EXPECT_EQ(text::readLines(lines), QStringList({u"1"_s, u"门店 "_s, u""_s}));

    const QString value = folder.file(u"当前用户.txt"_s);
    ASSERT_TRUE(text::writeValue(value, u"管理员"_s));
    EXPECT_EQ(fileBytes(value), text::toGbk(u"管理员"_s));
    ASSERT_TRUE(text::writeValue(value, u"ab"_s)); // replaces, never appends
    EXPECT_EQ(fileBytes(value), QByteArray("ab"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2); // no temporary left
}

TEST(GbkTextFiles, FailedWriteReportsFalseAndKeepsOldFile)
{
    TestFolder folder;
    // A folder that does not exist, and a path whose "folder" is a file: both fail even for root.
    EXPECT_FALSE(text::writeLines(folder.file(u"no/such/folder/a.txt"_s), {u"x"_s}));
    const QString plain = folder.file(u"plain.txt"_s);
    ASSERT_TRUE(text::writeValue(plain, u"old"_s));
    EXPECT_FALSE(text::writeValue(plain + u"/inner.txt"_s, u"x"_s));
    // A directory in place of the file.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"dir"_s));
    EXPECT_FALSE(text::writeValue(folder.file(u"dir"_s), u"x"_s));
    EXPECT_EQ(fileBytes(plain), QByteArray("old"));
}

// A settings or category file far larger than any real one (here 300 MB in one line) is refused
// without being read, with a message that names it and the limit; up to the limit it is read.
TEST(GbkTextFiles, FilesOverTheLimitAreRefusedWithAMessage)
{
    TestFolder folder;
    QStringList reported;
    text::setRefusalReporter([&](const QString& message) { reported << message; });
    struct Case
    {
        qint64 size;
        bool read;
    };
    const Case cases[] = {
        {text::kMaxTextFileBytes, true},
        {text::kMaxTextFileBytes + 1, false},
        {300LL * 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = folder.file(u"产品类别.txt"_s);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("全部\r\n");
            ASSERT_TRUE(file.resize(c.size)); // the rest one line of zero bytes, on no disk
        }
        reported.clear();
        bool ok = !c.read;
        const QStringList lines = text::readLines(path, &ok);
        EXPECT_EQ(ok, c.read);
        EXPECT_EQ(lines.size(), c.read ? 2 : 0);
        ok = !c.read;
        EXPECT_EQ(text::readFirstLine(path, &ok).isEmpty(), !c.read);
        EXPECT_EQ(ok, c.read);
        QByteArray bytes = "old";
        EXPECT_EQ(text::readFile(path, &bytes), c.read);
        EXPECT_EQ(bytes.size(), c.read ? c.size : 0);
        if (c.read) {
            EXPECT_TRUE(reported.isEmpty());
        } else {
            ASSERT_EQ(reported.size(), 3);
            EXPECT_EQ(reported[0],
                      u"文件“%1”大于 8 MB，不是本系统的文本文件，未读取。"_s.arg(path));
        }
    }
    text::setRefusalReporter({});
}

// A file a user wrote with an editor of his own (a query, or a settings file such as
// 服务器IP.txt): UTF-8 where its bytes say so, GBK as the shop's files always were. The whole file
// tells the encoding; its first line is the text.
TEST(GbkText, UserWrittenTextIsReadInTheEncodingItWasWrittenIn)
{
    const QString statement = u"SELECT * FROM 产品 WHERE 名称='沙发'"_s;
    const QString second = u"第二行"_s;
    const struct
    {
        const char* name;
        QByteArray bytes; // the first line
        QByteArray below; // the lines below it
        QString text;
    } cases[] = {
        {"GBK", text::toGbk(statement), text::toGbk(second), statement},
        {"UTF-8", statement.toUtf8(), second.toUtf8(), statement},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + statement.toUtf8(), second.toUtf8(), statement},
        {"ASCII", "SELECT 1", "", u"SELECT 1"_s},
        {"ASCII with the mark", "\xEF\xBB\xBFSELECT 1", "", u"SELECT 1"_s},
        // GBK whose bytes start like UTF-8 but do not go on as it
        {"GBK that looks like UTF-8 at first", text::toGbk(u"页面"_s), "", u"页面"_s},
        // a UTF-8 first line above a GBK one: the file is no UTF-8
        {"UTF-8 line in a GBK file", "SELECT 1", text::toGbk(second), u"SELECT 1"_s},
        {"empty", "", "", QString()},
    };
    TestFolder folder;
    const QString path = folder.file(u"a.Sql"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::fromFileBytes(c.bytes), c.text);
        putBytes(path, c.bytes + "\r\n" + c.below + "\r\n");
        bool ok = false;
        EXPECT_EQ(text::readFirstLine(path, &ok), c.text);
        EXPECT_TRUE(ok);
        EXPECT_EQ(text::readLines(path),
                  QStringList({c.text, c.below.isEmpty() ? QString() : second}));
    }
    bool ok = true;
    EXPECT_EQ(text::readFirstLine(folder.file(u"none.Sql"_s), &ok), QString());
    EXPECT_FALSE(ok);

    // A file whose last character is cut off is no UTF-8, mark or not: its lines read as GBK,
    // and no line keeps the end of the line before its cut bytes.
    for (const QByteArray& mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        putBytes(path, mark + "a\r\n\xE2\x80");
        for (const QString& line : text::readLines(path))
            EXPECT_FALSE(line.endsWith(u'\r') || line.endsWith(u'\n'));
        putBytes(path, mark + "\r\xE2");
        EXPECT_EQ(text::readLines(path).size(), 1);
        EXPECT_FALSE(text::readFirstLine(path).endsWith(u'\r'));
    }
}

namespace {

// Every character of GB2312's rows, as the shop's files hold them.
const QStringList& gb2312Characters()
{
    static const QStringList characters = [] {
        QStringList all;
        for (int lead = 0xA1; lead <= 0xF7; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                QByteArray pair;
                pair.append(char(lead)).append(char(trail));
                const QString c = text::fromGbk(pair);
                if (c.size() == 1 && c != QChar(QChar::ReplacementCharacter))
                    all.append(c);
            }
        }
        return all;
    }();
    return characters;
}

using Writer = std::function<bool(const QString& path, const QString& value)>;
using Reader = std::function<QString(const QString& path)>;

const struct
{
    const char* name;
    Writer write;
} kWriters[] = {
    {"value", [](const QString& p, const QString& v) { return text::writeValue(p, v); }},
    {"lines", [](const QString& p, const QString& v) { return text::writeLines(p, {v}); }},
    {"lines if changed",
     [](const QString& p, const QString& v) { return text::writeLinesIfChanged(p, {v}); }},
    {"owner-only value",
     [](const QString& p, const QString& v) { return text::writeOwnerOnlyValue(p, v); }},
    {"owner-only lines",
     [](const QString& p, const QString& v) { return text::writeOwnerOnlyLines(p, {v}); }},
};

// Each reader gives the file's first (or only) value without its line end.
const struct
{
    const char* name;
    Reader read;
} kReaders[] = {
    {"first line", [](const QString& p) { return text::readFirstLine(p); }},
    {"lines", [](const QString& p) { return text::readLines(p).value(0); }},
    {"text",
     [](const QString& p) {
         QString all;
         text::readText(p, &all);
         return all.endsWith(u"\r\n"_s) ? all.chopped(2) : all;
     }},
    {"bytes",
     [](const QString& p) {
         QByteArray bytes;
         text::readFile(p, &bytes);
         const QString all = text::fromFileBytes(bytes);
         return all.endsWith(u"\r\n"_s) ? all.chopped(2) : all;
     }},
};

} // namespace

// Whatever the program writes reads back as written. The bytes of 930 GB2312 characters (台 is
// CC A8) are also valid UTF-8, and the bytes of some GB2312 texts are the UTF-8 of others.
TEST(GbkTextRoundTrip, EveryGb2312CharacterReadsBackAsWrittenInGbk)
{
    const QStringList& characters = gb2312Characters();
    ASSERT_GT(characters.size(), 7400);
    for (const QString& c : characters) {
        const QByteArray bytes = text::toFileBytes(c);
        // Other workstations and the Windows program read these files: plain GBK, no mark.
        ASSERT_EQ(bytes, text::toGbk(c)) << qPrintable(c);
        ASSERT_EQ(text::fromFileBytes(bytes), c) << qPrintable(c);
        ASSERT_EQ(text::fromFileBytes(bytes + "\r\n"), c + u"\r\n"_s) << qPrintable(c);
    }
    // All of them in one file, a line each.
    TestFolder folder;
    const QString path = folder.file(u"全部.txt"_s);
    ASSERT_TRUE(text::writeLines(path, characters));
    EXPECT_EQ(text::readLines(path), characters);
}

TEST(GbkTextRoundTrip, ValuesMixingAsciiAndChineseReadBackAsWritten)
{
    const QStringList& characters = gb2312Characters();
    std::mt19937 random(20261215);
    const QString ascii = u" 0123456789abcXYZ-_.,:;()/*'"_s;
    int marked = 0;
    for (int n = 0; n < 40000; ++n) {
        QString value;
        const int length = 1 + int(random() % 9);
        for (int i = 0; i < length; ++i) {
            if (random() % 4 == 0)
                value += ascii[int(random() % ascii.size())];
            else
                value += characters[int(random() % characters.size())];
        }
        const QByteArray bytes = text::toFileBytes(value);
        ASSERT_EQ(text::fromFileBytes(bytes), value) << qPrintable(value);
        if (bytes != text::toGbk(value))
            ++marked;
    }
    // GBK nearly always; the mark only where GBK would read as other text.
    EXPECT_LT(marked, 10);

    // 淇轰亢 in GBK is the UTF-8 of 俺俺: written with the UTF-8 mark, it reads back.
    const QString twin = u"淇轰亢"_s;
    ASSERT_EQ(QString::fromUtf8(text::toGbk(twin)), u"俺俺"_s);
    EXPECT_EQ(text::toFileBytes(twin), "\xEF\xBB\xBF" + twin.toUtf8());

    // Through every writer and every reader.
    TestFolder folder;
    const QStringList values = {u"台"_s,     u"只"_s,   u"实木"_s,       u"隆"_s,
                                u"楼"_s,     u"路"_s,   u"A-12 台 x2"_s, u"2号仓库(一楼)"_s,
                                u"淇轰亢"_s, u"俺俺"_s, u"120×60 ℃"_s,   u"x"_s};
    for (const auto& writer : kWriters) {
        for (const QString& value : values) {
            const QString path = folder.file(u"值.txt"_s);
            ASSERT_TRUE(writer.write(path, value));
            for (const auto& reader : kReaders)
                EXPECT_EQ(reader.read(path), value) << writer.name << " / " << reader.name;
        }
    }
}

// Files the Windows program wrote (GBK, no mark) and files an editor saved in UTF-8, with or
// without its mark, through every reader.
TEST(GbkTextRoundTrip, OldGbkFilesAndEditorsUtf8FilesReadRight)
{
    const QStringList gbkValues = {u"台"_s, u"只"_s,   u"双"_s, u"片"_s, u"支"_s,
                                   u"桶"_s, u"实木"_s, u"隆"_s, u"楼"_s, u"卧室家具 3台"_s};
    const QStringList editorValues = {
        u"台"_s,      u"实木"_s,   u"俺俺"_s, u"沙发 120×60cm"_s, u"温度 25℃"_s, u"面积 3㎡"_s,
        u"①号仓库"_s, u"“门店”"_s, u"镕"_s};
    struct Case
    {
        QByteArray bytes;
        QString value;
    };
    QList<Case> cases;
    for (const QString& v : gbkValues)
        cases.append({text::toGbk(v), v});
    for (const QString& v : editorValues) {
        cases.append({v.toUtf8(), v});
        cases.append({"\xEF\xBB\xBF" + v.toUtf8(), v});
    }
    TestFolder folder;
    const QString path = folder.file(u"默认单位.txt"_s);
    for (const Case& c : cases) {
        for (const QByteArray& end : {QByteArray(), QByteArray("\r\n")}) {
            putBytes(path, c.bytes + end);
            for (const auto& reader : kReaders)
                EXPECT_EQ(reader.read(path), c.value)
                    << reader.name << " / " << c.bytes.toHex().constData();
        }
    }
}

#include "DbFixture.h"

#include "platform/db/Backend.h"
#include "platform/db/PgBackend.h"

// What an operator's statement keeps of its rows: binary values as their length where the list
// shows them empty, a server's portion read a row at a time, and the rows together bounded alike
// on both engines, the rows before the bound kept.
namespace {

constexpr int kProducts = 30;
constexpr int kPicture = 64 * 1024;
constexpr qint64 kBound = 1024 * 1024;
// Rows of one picture each within the bound: each counts its bytes and a cell of 16.
constexpr int kPicturesWithinBound = int(kBound / (kPicture + 16));

const QString kPictures = u"SELECT 图片 FROM 产品"_s;

class ReaderRowsTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        conn().execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 产品名称 char(50), "
                       u"图片 image)"_s);
        for (int i = 1; i <= kProducts; ++i) {
            // The last product has no picture.
            const QVariant picture =
                i < kProducts ? QVariant(QByteArray(kPicture, char(i))) : QVariant();
            conn().execute(u"INSERT INTO 产品 (产品名称, 图片) VALUES (?, ?)"_s,
                           {u"产品%1"_s.arg(i), picture});
        }
        db::SetReaderResultLimit(kBound);
        m_reader = conn().openReader({u"产品"_s});
    }
    void TearDown() override
    {
        db::SetReaderResultLimit(qint64(512) * 1024 * 1024);
        m_reader.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<db::Connection> m_reader;
};

TEST_P(ReaderRowsTest, PicturesAreKeptAsTheirLengthAndTheRowsAsBefore)
{
    db::Recordset lengths;
    lengths.openInPortions(*m_reader, u"SELECT * FROM 产品"_s, 7, {},
                           db::Recordset::Binary::Length);
    // All the rows together hold more bytes than the bound, yet none are kept.
    db::Recordset whole(conn(), u"SELECT * FROM 产品"_s);
    int rows = 0;
    for (lengths.moveFirst(); !lengths.isEOF(); lengths.moveNext(), whole.moveNext(), ++rows) {
        ASSERT_FALSE(whole.isEOF());
        EXPECT_EQ(lengths.fieldInfo(u"图片"_s).type, db::FieldType::Binary);
        for (int f = 0; f < whole.fieldCount(); ++f)
            EXPECT_EQ(lengths.text(f), whole.text(f)) << rows << ' ' << f;
        const QVariant picture = lengths.value(u"图片"_s);
        if (rows + 1 < kProducts)
            EXPECT_EQ(picture.value<db::ByteCount>(), db::ByteCount{kPicture});
        else
            EXPECT_TRUE(lengths.isNull(u"图片"_s));
        EXPECT_EQ(lengths.value(u"产品名称"_s), whole.value(u"产品名称"_s));
        EXPECT_TRUE(lengths.text(u"图片"_s).isEmpty());
    }
    EXPECT_EQ(rows, kProducts);
    EXPECT_TRUE(whole.isEOF());

    // Copied as a list remembers its rows: the length again, no bytes.
    db::RowCopies copies;
    lengths.moveFirst();
    copies.append(lengths);
    EXPECT_EQ(copies.value(0, lengths.fieldIndex(u"图片"_s)).value<db::ByteCount>(),
              db::ByteCount{kPicture});
    EXPECT_EQ(copies.value(0, lengths.fieldIndex(u"产品名称"_s)).toString(), u"产品1"_s);

    // The program's own recordsets keep every byte.
    db::Recordset bytes;
    bytes.openInPortions(conn(), kPictures, 7);
    EXPECT_EQ(bytes.value(0).toByteArray(), QByteArray(kPicture, char(1)));
}

// Read whole, the pictures pass the bound: it ends the walk with its message on both engines,
// and every row before it stays, also those of the portion in which it was passed and those of
// a first portion that passes it.
TEST_P(ReaderRowsTest, RowsTogetherPastTheBoundEndAndKeepTheRowsBefore)
{
    const QString expected = db::ReaderResultTooLargeText(kBound);
    for (const int portion : {4, 20}) {
        db::Recordset rows;
        rows.openInPortions(*m_reader, kPictures, portion);
        int walked = 0;
        const QString failure = errorOf([&] {
            for (rows.moveFirst(); !rows.isEOF(); rows.moveNext()) {
                EXPECT_EQ(rows.value(0).toByteArray(), QByteArray(kPicture, char(walked + 1)));
                ++walked;
            }
        });
        EXPECT_EQ(failure, expected) << portion;
        EXPECT_EQ(walked, kPicturesWithinBound) << portion;
        EXPECT_EQ(rows.recordCount(), kPicturesWithinBound) << portion;
        // Met once; the walk then ends at the rows read.
        EXPECT_FALSE(rows.isReading());
        EXPECT_TRUE(rows.isEOF());
    }
    // No row at all within the bound: the open fails.
    db::SetReaderResultLimit(kPicture / 2);
    m_reader = conn().openReader({u"产品"_s});
    db::Recordset none;
    EXPECT_EQ(errorOf([&] { none.openInPortions(*m_reader, kPictures, 4); }),
              db::ReaderResultTooLargeText(kPicture / 2));
    // The session goes on.
    db::Recordset names;
    names.openInPortions(*m_reader, u"SELECT 产品名称 FROM 产品"_s, 4);
    names.moveLast();
    EXPECT_EQ(names.recordCount(), kProducts);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReaderRowsTest, allEngines(), EngineParamName());

// On the server a reader's portion comes a row at a time, where the program's own cursor takes
// the portion at once: libpq never holds a portion of large rows whole.
class ReaderPortionsTest : public ReaderRowsTest
{
};

TEST_P(ReaderPortionsTest, AReadersPortionIsHeldARowAtATime)
{
    auto fetchedAtOnce = [](db::Connection& c) {
        return dynamic_cast<db::PgBackend&>(c.backend()).mostRowsFetchedAtOnce();
    };
    db::Recordset reader;
    reader.openInPortions(*m_reader, u"SELECT * FROM 产品"_s, 10, {},
                          db::Recordset::Binary::Length);
    reader.moveLast();
    EXPECT_EQ(reader.recordCount(), kProducts);
    EXPECT_EQ(fetchedAtOnce(*m_reader), 1);
    db::Recordset own;
    own.openInPortions(conn(), u"SELECT * FROM 产品"_s, 10);
    own.moveLast();
    EXPECT_EQ(fetchedAtOnce(conn()), 10);
    // The server's failure in a later portion (it computes a portion whole before sending it)
    // is told as before, the portions before it kept.
    db::Recordset failing;
    failing.openInPortions(*m_reader, u"SELECT 产品编码, 100 / (15 - 产品编码) AS x FROM 产品"_s,
                           10);
    int walked = 0;
    const QString failure = errorOf([&] {
        for (; !failing.isEOF(); failing.moveNext())
            ++walked;
    });
    EXPECT_TRUE(failure.contains(u"除数为零"_s)) << failure.toStdString();
    EXPECT_EQ(walked, 10);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReaderPortionsTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace

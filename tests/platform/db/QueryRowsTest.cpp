/*
 * Runs db::QueryRows and db::QueryWholeNumber against a small table on a live connection, then
 * checks db::NumberOf and db::WholeNumberOf on cells built by hand. The first test needs the
 * fixture's connection and skips its body when that is not ready; the second touches no database.
 */
#include "DbFixture.h"

#include "platform/db/Backend.h"
#include "platform/db/QueryRows.h"

// Each cell comes back by what the engine handed over: NULL invalid, whole numbers qint64, other
// numbers double, texts as stored.
TEST_P(DbTest, QueryRowsGivesEachCellByItsKind)
{
    if (!ready())
        return;
    conn().execute(u"CREATE TABLE t (k int IDENTITY(1,1), i int, d double, s varchar(10))"_s);
    // The identity column k numbers the rows from 1 in insert order, so this row gets 1 and the
    // all-NULL row 2; later checks rely on that.
    conn().execute(u"INSERT INTO t (i, d, s) VALUES (7, 2.5, 'abc')"_s);
    conn().execute(u"INSERT INTO t (i, d, s) VALUES (NULL, NULL, NULL)"_s);
    db::Backend& b = conn().backend();
    const auto n = [&b](const QString& name) { return b.quoteIdentifier(name); };
    // The bound 0 lets both rows pass k > ?, and sorting by k makes rows[0] the filled one.
    const QVector<QVariantList> rows =
        db::QueryRows(b,
                      u"SELECT %1, %2, %3 FROM %4 WHERE %5 > ? ORDER BY %5"_s.arg(
                          n(u"i"_s), n(u"d"_s), n(u"s"_s), n(u"t"_s), n(u"k"_s)),
                      {0});
    // ASSERT rather than EXPECT, since the indexing below would run past the end of a shorter
    // result.
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), 3);
    EXPECT_EQ(rows[0][0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(rows[0][0].toLongLong(), 7);
    EXPECT_EQ(rows[0][1].typeId(), QMetaType::Double);
    EXPECT_EQ(rows[0][1].toDouble(), 2.5);
    EXPECT_EQ(rows[0][2], QVariant(u"abc"_s));
    ASSERT_EQ(rows[1].size(), 3);
    for (const QVariant& cell : rows[1])
        EXPECT_FALSE(cell.isValid());

    EXPECT_EQ(db::QueryWholeNumber(b, u"SELECT COUNT(*) FROM "_s + n(u"t"_s)), 2);
    // MAX skips the NULL in the second row, leaving 7.
    EXPECT_EQ(db::QueryWholeNumber(b, u"SELECT MAX(%1) FROM %2"_s.arg(n(u"i"_s), n(u"t"_s))), 7);
    // No row and a NULL both read as 0.
    EXPECT_EQ(
        db::QueryWholeNumber(b, u"SELECT %1 FROM %2 WHERE %1 < 0"_s.arg(n(u"i"_s), n(u"t"_s))), 0);
    EXPECT_EQ(db::QueryWholeNumber(b, u"SELECT MIN(%1) FROM %2 WHERE %3 IS NULL"_s.arg(
                                          n(u"k"_s), n(u"t"_s), n(u"i"_s))),
              2);
}

TEST(QueryRowsNumbers, CellsReadAsNumbers)
{
    struct Case
    {
        QVariant cell;
        double number;
        qint64 whole;
    };
    const Case cases[] = {
        {QVariant(), 0, 0},
        {QVariant(qint64(-7)), -7, -7},
        {QVariant(2.9), 2.9, 2},
        {QVariant(-2.9), -2.9, -2}, // cut towards zero
        {QVariant(u" 12 "_s), 12, 12},
        {QVariant(u" 1.5 "_s), 1.5, 0}, // a whole number must be written as one
        {QVariant(u"abc"_s), 0, 0},
        {QVariant(QByteArray("12")), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::NumberOf(c.cell), c.number) << c.cell.toString().toStdString();
        EXPECT_EQ(db::WholeNumberOf(c.cell), c.whole) << c.cell.toString().toStdString();
    }
}

/*
 * Checks how a list of keys is cut into equal portions for an IN condition, and how products are
 * read by such lists of codes. The first test works on plain lists; the second adds seventy
 * products on each engine and compares the codes read back.
 */
#include "PostingFixture.h"

#include "platform/db/InList.h"
#include "posting/ProductReads.h"

#include <algorithm>

namespace {

TEST(InList, PortionsOfOneSizeTheLastPaddedWithItsLastKey)
{
    struct Case
    {
        int keys;
        int portions;
    };
    // The counts fit portions of 64: 130 keys make 64, 64 and 2, the last filled up with 62 more
    // copies of key 129.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{64, 1}, Case{65, 2}, Case{130, 3}}) {
        QVariantList keys;
        for (int i = 0; i < c.keys; ++i)
            keys << i;
        const QVector<QVariantList> portions = db::InListPortions(keys);
        ASSERT_EQ(portions.size(), c.portions) << c.keys;
        QVariantList read;
        for (const QVariantList& portion : portions) {
            ASSERT_EQ(portion.size(), db::kInListPortion);
            read << portion;
        }
        // No keys give no portions, and back() must not be called on an empty list.
        if (c.keys > 0) {
            EXPECT_EQ(read.mid(0, c.keys), keys);
            EXPECT_EQ(read.back(), keys.back());
        }
    }
    // Every portion binds exactly this many values, so the marks must match its size.
    EXPECT_EQ(db::InListMarks().count(u'?'), db::kInListPortion);
}

class ProductReadsTest : public PostingFixture
{
protected:
    QVector<qint64> read(const QVector<qint64>& codes)
    {
        QVector<qint64> found;
        ReadProductRows(conn(), u"产品编码, 产品名称"_s, codes, [&](const db::Recordset& rs) {
            found << rs.value(0).toLongLong();
            EXPECT_EQ(rs.value(1).toString(), u"P%1"_s.arg(rs.value(0).toLongLong()));
        });
        // Sorting makes the comparison independent of row order, so expected lists must be
        // ascending. Duplicates are kept, so a product read twice fails the test.
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_P(ProductReadsTest, EveryProductOfTheCodesOnceInPortionsOfAnyCount)
{
    if (!ready())
        return;
    QVector<qint64> all;
    for (int i = 0; i < 70; ++i) {
        const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"P"_s}});
        // The code is known only after the insert, so the name is set afterwards to the "P" plus
        // code that read() expects.
        conn().execute(u"UPDATE 产品 SET 产品名称=? WHERE 产品编码=?"_s,
                       {u"P%1"_s.arg(code), code});
        all << code;
    }
    const qint64 unknown = all.back() + 1000;
    struct Case
    {
        QVector<qint64> codes;
        QVector<qint64> found;
    };
    // In the last case the 140 codes repeat each product 70 places later, in another portion, so
    // repeats must be dropped across the whole list, not just within one portion.
    const QVector<Case> cases = {
        {{}, {}},
        {{all[3]}, {all[3]}},
        {{all[5], unknown, all[5], all[2]}, {all[2], all[5]}},
        {{qint64(1) << 40, all[0]}, {all[0]}}, // a code longer than any key
        {all.mid(0, 64), all.mid(0, 64)},
        {all + all, all}, // twice over a portion, each read once
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.codes), c.found) << c.codes.size();
}

INSTANTIATE_TEST_SUITE_P(Engines, ProductReadsTest, allEngines(), EngineParamName());

} // namespace

/*
 * Tests the rules behind the product list in two layers. The database tests insert products, build
 * a bound statement from rights and warehouse codes, append conditions or an order to it, run it
 * and compare the product names found. The plain tests need no database and call the text rules
 * directly; there, search text is first split into terms, which are then matched against rows.
 */
#include "masterdata/rules/CatalogRules.h"
#include "CatalogFixture.h"
#include "platform/ui/MessageBox.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

class CatalogListTest : public CatalogFixture
{
protected:
    // Names are gathered into a set, so neither their order nor a repeated name shows in a
    // comparison; each test gives its products different names for that reason.
    QSet<QString> listed(const db::BoundStatement& statement)
    {
        QSet<QString> names;
        db::Recordset rs(connection(), statement.sql, statement.values);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext())
            names.insert(rs.value(u"产品名称"_s).toString());
        return names;
    }
    db::BoundStatement baseQuery(int rights, bool simple)
    {
        // A code's position in the list pairs it with a rights bit: 001 goes with RIGHT_WAREHOUSE
        // << 0, 003 with RIGHT_WAREHOUSE << 2.
        return CatalogBaseQuery(rights, simple, {u"001"_s, u"002"_s, u"003"_s},
                                WarehouseRightsOf(rights));
    }
};

TEST_P(CatalogListTest, OperatorsSeeTheirWarehousesProducts)
{
    addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    addListedProduct(u"二号仓椅子"_s, u"乙"_s, u"002"_s, 2);
    addListedProduct(u"三号仓床"_s, u"丙"_s, u"003"_s, 3);
    // O'K is not among the codes handed to the query, so no warehouse right selects this product;
    // it shows only for the administrator or with the simple flag, where the warehouse filter does
    // not apply.
    addListedProduct(u"其它"_s, u"丁"_s, u"O'K"_s, 4);

    const int rights02 = (RIGHT_WAREHOUSE << 0) | (RIGHT_WAREHOUSE << 2) | RIGHT_SALES;
    struct Case
    {
        int rights;
        bool simple;
        QSet<QString> expected;
    };
    const QList<Case> cases = {
        {rights02, false, {u"甲"_s, u"丙"_s}},
        {RIGHTS_ADMIN, false, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s}},
        {rights02, true, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s}},
        // Rights for a warehouse that is not loaded: a valid statement with no rows.
        {RIGHT_WAREHOUSE << 5, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(baseQuery(c.rights, c.simple) + u" Order by 序号"_s), c.expected)
            << c.rights << c.simple;
}

TEST_P(CatalogListTest, CategoryConditionSelectsTheSubtreeOrTheCategory)
{
    addListedProduct(u"一号仓"_s, u"甲"_s, u"001"_s, 1);
    addListedProduct(u"一号仓沙发"_s, u"乙"_s, u"001"_s, 2);
    addListedProduct(u"二号仓"_s, u"丙"_s, u"002"_s, 3);
    addListedProduct(u"一号仓's"_s, u"丁"_s, u"001"_s, 4);
    const db::BoundStatement base = baseQuery(RIGHTS_ADMIN, false);
    // true asks for the category itself, false for every category starting with the text: 一号仓
    // alone gives 甲, as a prefix it gives 乙 and 丁 as well.
    EXPECT_EQ(listed(base + CategoryCondition(u"一号仓"_s, true)), (QSet<QString>{u"甲"_s}));
    EXPECT_EQ(listed(base + CategoryCondition(u"一号仓"_s, false)),
              (QSet<QString>{u"甲"_s, u"乙"_s, u"丁"_s}));
    EXPECT_EQ(listed(base + CategoryCondition(u"一号仓's"_s, true)), (QSet<QString>{u"丁"_s}));
}

// A warehouse code and a category path holding an apostrophe, "%2" and "?" reach the catalogue as
// values: the operator's products of that warehouse and category, and the statement's text the
// same whatever they hold, so that one prepared statement serves every path and code.
TEST_P(CatalogListTest, OddCodesAndPathsReachTheCatalogueAsValues)
{
    const QString code = u"0'1%2"_s;
    const QString path = u"O'Neil %2?号"_s;
    addListedProduct(path, u"甲"_s, code, 1);
    addListedProduct(path + u"沙发"_s, u"乙"_s, code, 2);
    // Right category, wrong warehouse: the rights cover only the first code, so 丙 must be missing
    // even when no condition is added.
    addListedProduct(path, u"丙"_s, u"002"_s, 3);
    // What the path would pick if "%" and "?" were pattern characters.
    addListedProduct(u"O'Neil 12?号"_s, u"丁"_s, code, 4);

    const int rights = (RIGHT_WAREHOUSE << 0) | RIGHT_SALES;
    const auto base = [&](const QStringList& codes) {
        return CatalogBaseQuery(rights, false, codes, WarehouseRightsOf(rights));
    };
    const db::BoundStatement odd = base({code, u"002"_s, u"003"_s});
    struct Case
    {
        db::BoundStatement condition;
        QSet<QString> expected;
    };
    // 丁 has a 1 where the path has %, so a pattern match would find it. It is in the permitted
    // warehouse and shows without a condition, but must drop out under both category conditions.
    const QList<Case> cases = {
        {{}, {u"甲"_s, u"乙"_s, u"丁"_s}},
        {CategoryCondition(path, true), {u"甲"_s}},
        {CategoryCondition(path, false), {u"甲"_s, u"乙"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(odd + c.condition + u" Order by 序号"_s), c.expected)
            << c.condition.sql.toStdString();

    // Both lists hold three codes under the same rights, so only the bound values may differ; one
    // value is bound because one warehouse is permitted.
    EXPECT_EQ(odd.sql, base({u"001"_s, u"002"_s, u"003"_s}).sql);
    EXPECT_EQ(odd.values, QVariantList{code});
    EXPECT_EQ(CategoryCondition(path, true).sql, CategoryCondition(u"一号仓"_s, true).sql);
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogListTest, shopEngines(), ShopEngineName());

TEST(CatalogRules, SearchTerms)
{
    struct Case
    {
        QString text;
        QString term1;
        QString term2;
        CSearchTerms::Mode mode;
    };
    // A separator counts only after some text, so ",红" stays one term, while "红," splits into 红
    // and an empty second term. With both kinds present the semicolon wins: "沙发,红;蓝" gives "沙发,红"
    // and 蓝.
    const QList<Case> cases = {
        {u"沙发"_s, u"沙发"_s, u""_s, CSearchTerms::Single},
        {u"沙发，红"_s, u"沙发"_s, u"红"_s, CSearchTerms::Both},
        {u"沙发,红"_s, u"沙发"_s, u"红"_s, CSearchTerms::Both},
        {u"沙发;红"_s, u"沙发"_s, u"红"_s, CSearchTerms::Either},
        {u"沙发；红"_s, u"沙发"_s, u"红"_s, CSearchTerms::Either},
        {u",红"_s, u",红"_s, u""_s, CSearchTerms::Single},
        {u"红,"_s, u"红"_s, u""_s, CSearchTerms::Both},
        {u"沙发,红;蓝"_s, u"沙发,红"_s, u"蓝"_s, CSearchTerms::Either},
        {u""_s, u""_s, u""_s, CSearchTerms::Single},
    };
    for (const Case& c : cases) {
        const CSearchTerms t = SplitSearchText(c.text);
        EXPECT_EQ(t.term1, c.term1) << c.text.toStdString();
        EXPECT_EQ(t.term2, c.term2) << c.text.toStdString();
        EXPECT_EQ(t.mode, c.mode) << c.text.toStdString();
    }
}

TEST(CatalogRules, SearchRows)
{
    const QStringList redSofa = {u"1"_s, u"一号仓沙发"_s, u"皮沙发"_s, u"红"_s};
    const QStringList blueSofa = {u"2"_s, u"一号仓沙发"_s, u"布沙发"_s, u"蓝"_s};
    const QStringList redChair = {u"3"_s, u"二号仓椅子"_s, u"椅"_s, u"红"_s};
    const QStringList commaRed = {u"4"_s, u"杂项"_s, u",红"_s, u""_s};
    const QList<QStringList> rows = {redSofa, blueSofa, redChair, commaRed};
    struct Case
    {
        QString text;
        QList<int> kept;
    };
    // With a comma both terms must occur in the row, though not in one cell: row 0 has 沙发 in its
    // category and 红 in its last cell. The empty second term of "红," matches anything, which
    // leaves rows 0, 2 and 3.
    const QList<Case> cases = {
        {u"沙发"_s, {0, 1}}, {u"沙发，红"_s, {0}},  {u"沙发;红"_s, {0, 1, 2, 3}},
        {u",红"_s, {3}},     {u"红,"_s, {0, 2, 3}}, {u""_s, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const CSearchTerms terms = SplitSearchText(c.text);
        QList<int> kept;
        for (int i = 0; i < rows.size(); ++i) {
            if (RowMatches(rows[i], terms))
                kept.append(i);
        }
        EXPECT_EQ(kept, c.kept) << c.text.toStdString();
    }
}

TEST(CatalogRules, StockText)
{
    // Empty texts count as zero, trailing zeros are dropped, and the sum is rounded to two
    // decimals, 1.125 going up to 1.13.
    EXPECT_EQ(StockText(u"5"_s, u"2.5"_s), u"7.5"_s);
    EXPECT_EQ(StockText(u""_s, u""_s), u"0"_s);
    EXPECT_EQ(StockText(u"10"_s, u"0"_s), u"10"_s);
    EXPECT_EQ(StockText(u"1.125"_s, u"0"_s), u"1.13"_s);
    EXPECT_EQ(StockText(u"-3"_s, u"1"_s), u"-2"_s);
}

TEST(CatalogRules, FillProgress)
{
    // One step for every ten full rows, so row 25 gives 2. Past 100 the value starts again: row
    // 1015 makes 101 steps and gives 1.
    const QList<QPair<int, int>> cases = {{1, 0},      {9, 0},    {25, 2},
                                          {1000, 100}, {1015, 1}, {1020, 2}};
    for (const auto& [row, value] : cases)
        EXPECT_EQ(FillProgressValue(row), value) << row;
}

TEST(CatalogRules, MoveTarget)
{
    // 0 means that the text names no row. Numbers below the first row are raised to 1, and
    // decimals are cut off, not rounded: 12.7 gives 12.
    const QList<QPair<QString, int>> cases = {{u""_s, 0},      {u"abc"_s, 0}, {u"3"_s, 3},
                                              {u"12.7"_s, 12}, {u"0"_s, 1},   {u"-3"_s, 1},
                                              {u"."_s, 0}};
    for (const auto& [text, target] : cases)
        EXPECT_EQ(MoveTarget(text), target) << text.toStdString();
    QString note;
    // The optional second argument receives the reason when the text is refused.
    EXPECT_EQ(MoveTarget(u"-"_s, &note), 0);
    EXPECT_EQ(note, u"数字中只有一个'-'号"_s);
}

TEST(CatalogRules, WarehouseOfCategory)
{
    const QStringList names = {u"一号仓"_s, u"二号仓"_s};
    // The result is an index into names, so 0 is a match and only -1 means none.
    EXPECT_EQ(WarehouseOfCategory(u"二号仓沙发"_s, names), 1);
    EXPECT_EQ(WarehouseOfCategory(u"一号仓"_s, names), 0);
    EXPECT_EQ(WarehouseOfCategory(u"其它"_s, names), -1);
    EXPECT_EQ(WarehouseOfCategory(u""_s, names), -1);
}

} // namespace

/*
 * Checks the texts and positions of the printed order list and of the production form without
 * printing. The list title is read from Info.txt in a temporary folder, while the form arrives as
 * a page of positioned texts and lines whose heights are compared.
 */
#include "production/rules/ProductionPrint.h"
#include "TestFolder.h"
#include "platform/text/GbkText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ProductionPrintTexts, TitleAndHeaderTexts)
{
    TestFolder folder;
    EXPECT_EQ(ProductionListTitle(folder.path()), u"订单"_s);
    ASSERT_TRUE(text::writeLines(folder.file(u"Info.txt"_s), {u"XX公司生产管理系统"_s, u"地址"_s}));
    // The first line gives the title, with the ending 生产管理系统 replaced by 订单. If the line is
    // nothing but that ending, as below, it is kept whole.
    EXPECT_EQ(ProductionListTitle(folder.path()), u"XX公司订单"_s);
    ASSERT_TRUE(text::writeLines(folder.file(u"Info.txt"_s), {u"生产管理系统"_s}));
    EXPECT_EQ(ProductionListTitle(folder.path()), u"生产管理系统订单"_s);

    CListPrintTexts texts =
        ProductionListTexts(u"王家"_s, u"7"_s, u"12 "_s, u"李四"_s, u"2024-3-5"_s);
    // The second number is trimmed; when it is blank, as below, the range shrinks to the first
    // number without a dash.
    EXPECT_EQ(texts.text2, u" 客户:王家 No:7-12"_s);
    EXPECT_EQ(texts.text1, u"制表人:李四                     复核:                      批准:"_s);
    EXPECT_EQ(texts.text3, u"日期:2024-3-5"_s);
    texts = ProductionListTexts(u"王家"_s, u"7"_s, u"  "_s, u"李四"_s, u"2024-3-5"_s);
    EXPECT_EQ(texts.text2, u" 客户:王家 No:7"_s);
    EXPECT_EQ(ProductionListPrintFields(), (QList<int>{5, 6, 7, 9, 10, 11, 12, 13, 14}));
}

TEST(ProductionPrintTexts, PiecesOfFiftyBytesNeverSplitACharacter)
{
    struct Case
    {
        QString text;
        QList<int> bytes;
    };
    // 皮 takes two bytes in GBK. After the single a, 24 characters make 49 bytes and a 25th would
    // pass 50, so the piece ends there and 6 x 2 = 12 remain. An empty text still gives one empty
    // piece.
    const Case cases[] = {
        {QString(60, u'皮'), {50, 50, 20}},
        {u"a"_s + QString(30, u'皮'), {49, 12}},
        {QString(50, u'a'), {50}},
        {QString(), {0}},
    };
    for (const Case& c : cases) {
        const QStringList pieces = FormPieces(c.text);
        QList<int> bytes;
        for (const QString& p : pieces)
            bytes.append(text::gbkLength(p));
        EXPECT_EQ(bytes, c.bytes) << c.text.toStdString();
        EXPECT_EQ(pieces.join(QString()), c.text);
    }
}

TEST(ProductionPrintForm, TwoCopiesAndTheLongTextsPlaces)
{
    CFormLine line;
    line.name = u"三人沙发"_s;
    line.requirements = QString(60, u'皮');
    line.customer = u"王家"_s;
    line.code = u"7"_s;
    const int W = 700;
    const int Ht = 50;
    const CFormPage one = ProductionFormPage(line, nullptr, W, Ht, QDate(2024, 3, 5));
    // With Ht = 50, U is 80 and the second copy starts at 80 + 100 + 420 = 600.
    const int U = 30 + Ht;
    EXPECT_EQ(one.secondCopyTop, U + 100 + 420);
    auto ys = [](const CFormPage& page, const QString& prefix, int from) {
        QList<int> found;
        for (const CFormText& t : page.texts)
            if (t.text.startsWith(prefix) && t.pos.y() >= from)
                found.append(t.pos.y());
        return found;
    };
    const int Y0 = U + 50 + 50;
    // 60 characters make three pieces, 50 units apart: Y0 is 180, so they stand at 290, 340 and
    // 390.
    EXPECT_EQ(ys(one, u"皮"_s, 0).mid(0, 3), (QList<int>{Y0 + 110, Y0 + 160, Y0 + 210}));
    EXPECT_EQ(ys(one, u"皮"_s, one.secondCopyTop).size(), 3);
    EXPECT_EQ(ys(one, u"Dovrel"_s, 0), (QList<int>{30, one.secondCopyTop + 30}));
    EXPECT_EQ(ys(one, u"日期:2024年03月05日"_s, 0).size(), 2);
    // Copy 1 starts 20 units below copy 0's bottom rule.
    int bottom = 0;
    for (const QLine& l : one.lines)
        if (l.y1() < one.secondCopyTop)
            bottom = qMax(bottom, qMax(l.y1(), l.y2()));
    EXPECT_EQ(one.secondCopyTop - bottom, 20);

    CFormLine next = line;
    next.model = u"二号规格"_s;
    const CFormPage two = ProductionFormPage(line, &next, W, Ht, QDate(2024, 3, 5));
    // The second order line makes a copy 30 units taller, so the next one starts at 630.
    EXPECT_EQ(two.secondCopyTop, U + 130 + 420);
    EXPECT_EQ(ys(two, u"二号规格"_s, 0), (QList<int>{U + 90, two.secondCopyTop + U + 90}));
    // Both lines' requirements, one after the other: 120 characters = 240 bytes.
    EXPECT_EQ(ys(two, u"皮"_s, 0).size() / 2, 5);
}

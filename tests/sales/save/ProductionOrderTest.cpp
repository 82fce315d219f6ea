/*
 * Saves production orders on each configured engine and checks the questions asked, the rows
 * written and the key the document ends up with. A document has a header row under its own key
 * before it is saved. If its number is free, the order is stored there; if another order has the
 * number, the user is asked about merging, and the lines then go to that order. The fixture
 * scripts the replies in m_answers and collects the questions in m_questions. The last test saves
 * from two connections at the same time.
 */
#include "SalesFixture.h"

#include "platform/text/GbkText.h"
#include "posting/DocumentRows.h"

#include <QFile>
#include <thread>

namespace {

// Positions of 生产明细.
constexpr int kCode = 3;
constexpr int kName = 5;
constexpr int kQuantity = 7;
constexpr int kState = 8;
constexpr int kRemark = 9;
constexpr int kFabric = 12;

class ProductionOrderTest : public SalesFixture
{
protected:
    // Builds an order with deliberate blanks: after the customer, before the remark and as the
    // whole fabric cell. The tests check where blanks are trimmed and where they are kept. The
    // document already has its key when it is returned, which is why callers can copy docKey
    // before saving.
    CSalesDocument order(const QString& docNo)
    {
        CSalesDocument doc = document(u"生产单"_s);
        doc.docNo = docNo;
        doc.customer = u"新客 "_s;
        doc.orderName = u"办公家具"_s;
        doc.remark = u"加急"_s;
        doc.deliveryDate = u"2012-06-01"_s;
        doc.advance = 100;
        doc.lines = {line(doc, {{kCode, u"5"_s},
                                {kName, u"书桌"_s},
                                {kQuantity, u"2"_s},
                                {kState, u"未下料"_s},
                                {kRemark, u" 靠窗"_s},
                                {kFabric, u"  "_s}})};
        return doc;
    }

    // An order stored earlier under that number, with one line.
    qint64 existingOrder(const QString& docNo)
    {
        CSalesDocument doc = order(docNo);
        doc.customer = u"老客"_s;
        doc.orderName = u"旧单"_s;
        // One answer is enough because a free number brings up just the save question. The number
        // must therefore not be in use yet, or the merge question would take this answer.
        m_answers = {true};
        EXPECT_TRUE(save(doc).saved);
        // Forgets the question asked during setup, so that a test sees its own questions alone.
        m_questions.clear();
        return doc.docKey.toLongLong();
    }
};

TEST_P(ProductionOrderTest, OrderWithoutNumberIsStoredUnderItsOwnKey)
{
    if (!ready())
        return;
    CSalesDocument doc = order(QString());
    const QString ownKey = doc.docKey;
    const CSalesSaveResult result = save(doc);
    ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
    EXPECT_EQ(m_questions, QStringList{u"确定要保存吗?"_s});
    EXPECT_EQ(doc.docKey, ownKey);
    EXPECT_EQ(header(doc, u"名称"_s).toString(), u"办公家具"_s);
    EXPECT_EQ(header(doc, u"备注"_s).toString(), u"加急"_s);
    EXPECT_EQ(header(doc, u"已收金额"_s).toDouble(), 100);
    EXPECT_EQ(header(doc, u"完成情况"_s).toString(), u"未下料"_s);
    EXPECT_EQ(header(doc, u"经手人"_s).toString(), u"张三"_s);

    db::Recordset customer(conn(), u"SELECT * FROM 客户"_s);
    ASSERT_EQ(customer.recordCount(), 1);
    EXPECT_EQ(customer.value(u"客户名"_s).toString(), u"新客"_s);
    EXPECT_EQ(customer.value(u"客户类别"_s).toString(), u"散户"_s);
    // The save writes the trimmed name back into the document and the customer table, while the
    // default customer file keeps the trailing blank as typed.
    EXPECT_EQ(doc.customer, u"新客"_s);
    EXPECT_EQ(text::readFirstLine(m_context.appFolder + u"生产单默认订单客户.txt"_s), u"新客 "_s);

    // Cells are stored as the grid holds them: leading blanks, and a cell of blanks.
    db::Recordset lines(conn(), u"SELECT * FROM 生产明细"_s);
    ASSERT_EQ(lines.recordCount(), 1);
    // Column 1 of 生产明细 is the order key, the link from a line to its header.
    EXPECT_EQ(lines.value(1).toLongLong(), ownKey.toLongLong());
    EXPECT_EQ(lines.value(u"备注"_s).toString(), u" 靠窗"_s);
    EXPECT_EQ(lines.value(u"数量"_s).toDouble(), 2);
    // An invalid value turns into a dash here, so a fabric that came back as NULL would fail and
    // not pass for empty text.
    EXPECT_EQ(lines.value(u"面料"_s).isValid() ? lines.value(u"面料"_s).toString() : u"-"_s, u""_s);

    db::Recordset log(conn(), u"SELECT * FROM 操作记录"_s);
    EXPECT_EQ(log.value(u"操作模块"_s).toString(), u"生产单"_s);
    EXPECT_EQ(log.value(u"操作内容"_s).toString(), u"生产单编码:"_s + ownKey + u" 单据编号:"_s);

    // A known customer is left as it is.
    CSalesDocument again = order(QString());
    ASSERT_TRUE(save(again).saved);
    EXPECT_EQ(count(u"客户"_s), 1);
}

TEST_P(ProductionOrderTest, MergeAppendsToTheOrderWithTheNumberAndGivesTheRowBack)
{
    if (!ready())
        return;
    const qint64 existing = existingOrder(u"A7"_s);
    CSalesDocument doc = order(u"A7"_s);
    const QString ownKey = doc.docKey;
    // The first answer accepts the merge, the second confirms the save.
    m_answers = {true, true};
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(m_questions, (QStringList{u"“A7”单据编号已存在,是否合并？"_s, u"确定要保存吗?"_s}));
    // After a merge the document carries the key of the order it went into. The header row under
    // its own key is no longer needed and gets 无效 as its remark.
    EXPECT_EQ(doc.docKey, QString::number(existing));
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 生产单 WHERE 生产单编码="_s + ownKey).toString(),
              u"无效"_s);
    // The order merged into keeps its header and gains the line.
    EXPECT_EQ(header(doc, u"名称"_s).toString(), u"旧单"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 生产明细 WHERE 生产单编码=%1"_s.arg(existing)).toInt(),
              2);
    // Sorted by descending 序号, the first row is the newest log entry, the one written by the
    // merge.
    db::Recordset log(conn(), u"SELECT * FROM 操作记录 ORDER BY 序号 DESC"_s);
    EXPECT_EQ(log.value(u"操作内容"_s).toString(), u"生产单编码:%1 单据编号:A7"_s.arg(existing));
}

TEST_P(ProductionOrderTest, ANumberHoldingPlaceMarksFindsTheOrderWithIt)
{
    if (!ready())
        return;
    // These numbers look like the place marks of QString::arg. Filled in by chained arg calls, a
    // %2 inside the number would itself be replaced, and the search or the question would show a
    // wrong number. The expected question is joined with + for the same reason.
    for (const QString& number : {u"%2"_s, u"A%1%2"_s}) {
        const qint64 existing = existingOrder(number);
        CSalesDocument doc = order(number);
        m_answers = {true, true};
        ASSERT_TRUE(save(doc).saved);
        EXPECT_EQ(m_questions, (QStringList{u"“"_s + number + u"”单据编号已存在,是否合并？"_s,
                                            u"确定要保存吗?"_s}));
        EXPECT_EQ(doc.docKey, QString::number(existing));
        m_questions.clear();
    }
}

TEST_P(ProductionOrderTest, DeclinedAfterAMergeWritesNothingAndKeepsTheOwnKey)
{
    if (!ready())
        return;
    const qint64 existing = existingOrder(u"A7"_s);
    // Saving the existing order has already written this file, so it must go before the test can
    // show that a declined save does not write it.
    QFile::remove(m_context.appFolder + u"生产单默认订单客户.txt"_s);
    const int logRows = count(u"操作记录"_s);
    const struct
    {
        QList<bool> answers;
        // The user can stop at either question: declining the merge ends after one, accepting it
        // but declining the save ends after two.
        int questions;
    } cases[] = {{{false}, 1}, {{true, false}, 2}};
    for (const auto& c : cases) {
        CSalesDocument doc = order(u"A7"_s);
        const QString ownKey = doc.docKey;
        m_questions.clear();
        m_answers = c.answers;
        EXPECT_FALSE(save(doc).saved);
        EXPECT_EQ(m_questions.size(), c.questions);
        // In the second case the merge was already accepted when the save was declined. If the
        // document kept the other order's key then, a later save would no longer start from its
        // own row.
        EXPECT_EQ(doc.docKey, ownKey);
        EXPECT_TRUE(header(doc, u"备注"_s).toString().isEmpty());
        EXPECT_EQ(count(u"生产明细"_s), 1);
        EXPECT_EQ(count(u"操作记录"_s), logRows);
        EXPECT_FALSE(QFile::exists(m_context.appFolder + u"生产单默认订单客户.txt"_s));
        EXPECT_EQ(scalar(u"SELECT 名称 FROM 生产单 WHERE 生产单编码=%1"_s.arg(existing)).toString(),
                  u"旧单"_s);
        // Saving the same document again asks again and merges then.
        m_answers = {true, true};
        ASSERT_TRUE(save(doc).saved);
        EXPECT_EQ(doc.docKey, QString::number(existing));
        // Takes back the merge just made, leaving the existing order's single line, so that the
        // counts above hold for the next case too. The log below is cut back in the same way.
        conn().execute(u"DELETE FROM 生产明细 WHERE 序号>(SELECT MIN(序号) FROM 生产明细)"_s);
        QFile::remove(m_context.appFolder + u"生产单默认订单客户.txt"_s);
        conn().execute(u"DELETE FROM 操作记录 WHERE 序号>(SELECT MIN(序号) FROM 操作记录)"_s);
    }
}

TEST_P(ProductionOrderTest, TheOrderOwnNumberIsNoMerge)
{
    if (!ready())
        return;
    CSalesDocument doc = order(u"B1"_s);
    // Puts the number on the document's own header row. The search for B1 then finds the very
    // document being saved, which must not count as another order to merge with.
    conn().execute(u"UPDATE 生产单 SET 单据编号='B1' WHERE 生产单编码="_s + doc.docKey);
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(m_questions, QStringList{u"确定要保存吗?"_s});
    EXPECT_EQ(header(doc, u"名称"_s).toString(), u"办公家具"_s);
}

TEST_P(ProductionOrderTest, LineCheckRefusesBeforeTheQuestion)
{
    if (!ready())
        return;
    CSalesDocument doc = order(QString());
    // A quantity that is not a number stops the save before the user is asked anything and before
    // any line is stored.
    doc.lines[0][kQuantity] = u"2x"_s;
    EXPECT_EQ(save(doc).report.RefusalText(), u"2x数字中有非法字符！"_s);
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(count(u"生产明细"_s), 0);
}

TEST_P(ProductionOrderTest, TwoWorkstationsAddTheSameNewCustomerOnce)
{
    if (!ready())
        return;
    const CSalesLine one = order(QString()).lines[0];
    // Runs once per connection, with a saver of its own. Both sides go through 同客0 to 同客19 in the
    // same order, so they are likely to add the same customer at nearly the same moment.
    auto run = [this, &one](db::Connection* connection) {
        CSalesSaver saver(contextFor(*connection));
        for (int i = 0; i < 20; ++i) {
            CSalesDocument doc;
            doc.docType = u"生产单"_s;
            doc.customer = u"同客%1"_s.arg(i);
            doc.lines = {one};
            saveRetrying(saver, doc, doc.docType, u"001"_s);
        }
    };
    runOnTwoConnections(run);
    // Two connections with 20 orders of one line give 40 lines, but the 20 names are shared and
    // must be stored once.
    EXPECT_EQ(count(u"客户"_s), 20);
    EXPECT_EQ(count(u"生产明细"_s), 40);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProductionOrderTest, allEngines(), EngineParamName());

} // namespace

#include "PressButton.h"
#include "ShopTest.h"
#include "TestRows.h"
#include "platform/ui/MessageBox.h"
#include "production/ProductionOrderQueryDlg.h"
#include "production/ProductionPurchaseDlg.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// An order of two lines (2 and 3 sofas), listed by both lists that save order lines:
// 订单/生产单查询 and 生成采购计划.
class OrderLineQuantityTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.simpleEdition = 0;
        openShop(options, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
        if (!m_shop)
            return;
        const qint64 order = addRow(db(), u"生产单"_s,
                                    {{u"日期"_s, u"2024-3-9"_s},
                                     {u"名称"_s, u"沙发"_s},
                                     {u"客户"_s, u"王家"_s},
                                     {u"完成情况"_s, u"未下料"_s},
                                     {u"仓库代号"_s, u"001"_s}});
        for (int quantity : {2, 3})
            addRow(db(), u"生产明细"_s,
                   {{u"生产单编码"_s, order},
                    {u"日期"_s, u"2024-3-9"_s},
                    {u"产品名称"_s, u"三人沙发"_s},
                    {u"单位"_s, u"套"_s},
                    {u"数量"_s, quantity},
                    {u"完成情况"_s, u"未下料"_s},
                    {u"仓库代号"_s, u"001"_s}});
    }

    // Types into a cell as the clerk does: the cell clicked, the keys, Tab.
    static void typeCell(QWidget& dlg, CGridCtrl& grid, int row, int column, const QString& text)
    {
        if (!dlg.isVisible()) {
            dlg.resize(1200, 800); // the lists wide enough to show the cell
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        }
        grid.setFocus();
        grid.SetFocusCell(row, column);
        if (text.isEmpty()) {
            QTest::keyClick(&grid, Qt::Key_Delete);
        } else {
            // The first key opens the cell's edit box, which takes the rest.
            QTest::keyClicks(&grid, text.left(1));
            QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(grid.GetItemText(row, column), text);
    }

    // The two lines as stored: "数量/完成情况" each.
    QStringList storedLines()
    {
        QStringList lines;
        db::Recordset rs(db(), u"SELECT 数量, 完成情况 FROM 生产明细 ORDER BY 序号"_s);
        for (; !rs.isEOF(); rs.moveNext())
            lines << rs.value(0).toString() + u'/' + rs.value(1).toString().trimmed();
        return lines;
    }
    const QStringList m_asEntered{u"2/未下料"_s, u"3/未下料"_s};
};

struct BadQuantity
{
    QString text;
    QString message;
};
const BadQuantity kBadQuantities[] = {
    {u"0"_s, u"第2行数量必须大于0！"_s},
    {u"-5"_s, u"第2行数量必须大于0！"_s},
    {u"-0.5"_s, u"第2行数量必须大于0！"_s},
};

// 保存明细 stores no line of 0 pieces or fewer: the order entry's message, nothing of the save
// written (the other edits and the log row neither), and the mended list saves.
TEST_P(OrderLineQuantityTest, OrderQuerySaveLinesRefusesQuantitiesBelowOne)
{
    CProductionOrderQueryDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    CGridCtrl& lines = dlg.m_gridLines;
    ASSERT_EQ(lines.GetRowCount(), 3);
    constexpr int kQuantity = 9, kStatus = 15;
    lines.SetItemText(1, kStatus, u"已下料"_s);
    for (const BadQuantity& c : kBadQuantities) {
        typeCell(dlg, lines, 2, kQuantity, c.text);
        MessageBox::clear();
        PressButton(&dlg, u"saveLinesButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message}) << c.text.toStdString();
        EXPECT_EQ(storedLines(), m_asEntered) << c.text.toStdString();
        EXPECT_EQ(count(u"操作记录"_s, u"操作内容='保存明细'"_s), 0);
    }
    // An emptied cell leaves its field as it is.
    typeCell(dlg, lines, 2, kQuantity, QString());
    MessageBox::clear();
    PressButton(&dlg, u"saveLinesButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(storedLines(), (QStringList{u"2/已下料"_s, u"3/未下料"_s}));
    typeCell(dlg, lines, 2, kQuantity, u"4"_s);
    PressButton(&dlg, u"saveLinesButton"_s);
    EXPECT_EQ(storedLines(), (QStringList{u"2/已下料"_s, u"4/未下料"_s}));
}

// The left 保存 of 生成采购计划 writes the order and line lists back: a line of 0 pieces or fewer
// (or an emptied 数量, which this list would store) stops it whole.
TEST_P(OrderLineQuantityTest, PurchaseDialogSaveRefusesQuantitiesBelowOne)
{
    CProductionPurchaseDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    CGridCtrl& lines = dlg.m_gridLines;
    ASSERT_EQ(lines.GetRowCount(), 3);
    constexpr int kQuantity = 7, kStatus = 8;
    lines.SetItemText(1, kStatus, u"已下料"_s);
    QVector<BadQuantity> cases(std::begin(kBadQuantities), std::end(kBadQuantities));
    cases.append({QString(), u"第2行数量必须大于0！"_s});
    for (const BadQuantity& c : cases) {
        typeCell(dlg, lines, 2, kQuantity, c.text);
        MessageBox::clear();
        PressButton(&dlg, u"saveButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message}) << c.text.toStdString();
        EXPECT_EQ(storedLines(), m_asEntered) << c.text.toStdString();
    }
    typeCell(dlg, lines, 2, kQuantity, u"4"_s);
    MessageBox::clear();
    PressButton(&dlg, u"saveButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"生产单已保存！"_s});
    EXPECT_EQ(storedLines(), (QStringList{u"2/已下料"_s, u"4/未下料"_s}));
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderLineQuantityTest, shopEngines(), ShopEngineName());

} // namespace

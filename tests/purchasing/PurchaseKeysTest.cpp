#include "ShopTest.h"
#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/PurchaseDlg.h"
#include "ui/grid/GridCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// 进货明细 fields the operator types into.
constexpr int kQuantity = 7;
constexpr int kPrice = 9;
constexpr int kPay = 11;
constexpr int kAmount = 19;

// Keys carrying their characters, as a keyboard or an input method delivers them.
void typeText(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch.unicode() < 128 ? ch.toUpper().unicode() : 0,
                        Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

void clickAt(QWidget* w, const QPoint& pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A shop with the supplier 甲 and two of its products: 布艺沙发, last bought at 1200 and listed
// without a warehouse code, and 书桌, last bought at 0. The ledger holds 现金 1000.
class PurchaseKeysTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"仓库一"_s;
        openShop(options, QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
        if (!m_shop)
            return;
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::white);
        ASSERT_TRUE(logo.save(m_shop->file(u"logo.bmp"_s), "BMP"));
        db().execute(u"UPDATE 收支明细表 SET 现金=1000, 债务=0"_s);
        db().execute(u"INSERT INTO 供应商 (供应商) VALUES ('甲')"_s);
        db().execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, 供应商, 仓库代号, "
                     "序号, 门店数, 仓库数, 库存数) VALUES ('仓库一沙发', '布艺沙发', '张', 1200, "
                     "'甲', '', 1, 0, 0, 0)"_s);
        db().execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, 供应商, 仓库代号, "
                     "序号, 门店数, 仓库数, 库存数) VALUES ('仓库一办公', '书桌', '张', 0, '甲', "
                     "'001', 2, 0, 0, 0)"_s);
    }

    std::unique_ptr<CPurchaseDlg> openDialog(const QString& docType = u"进货单"_s)
    {
        auto dlg = std::make_unique<CPurchaseDlg>();
        dlg->m_strDocType = docType;
        dlg->initDialog();
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return dlg;
    }

    static void clickCell(CPurchaseDlg& dlg, int row, int field)
    {
        CGridCtrl& grid = dlg.m_gridLines;
        const int column = dlg.m_nLineColumn[field];
        grid.EnsureVisible(row, column);
        QRect cell;
        ASSERT_TRUE(grid.GetCellRect(row, column, &cell));
        clickAt(grid.viewport(), cell.center());
    }

    // 现金 or 赊账 ticked (the option file keeps the last document's choice).
    static void choosePayment(CPurchaseDlg& dlg, bool cash)
    {
        auto* box = dlg.findChild<QCheckBox*>(cash ? u"cashCheck"_s : u"creditCheck"_s);
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->isChecked());
    }

    // The operator clicks a line's cell, types the text and ends with endKey (0: the edit stays
    // open, as when he goes straight for a button).
    static void typeCell(CPurchaseDlg& dlg, int row, int field, const QString& text, int endKey = 0)
    {
        CGridCtrl& grid = dlg.m_gridLines;
        clickCell(dlg, row, field);
        if (grid.GetCellEditor()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            typeText(QApplication::focusWidget(), text);
        } else {
            typeText(&grid, text.left(1));
            ASSERT_NE(grid.GetCellEditor(), nullptr);
            typeText(QApplication::focusWidget(), text.mid(1));
        }
        if (endKey != 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(endKey));
    }

    // The operator clears a box and types into it.
    static void typeBox(QLineEdit* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        typeText(box, text);
    }

    static void press(CPurchaseDlg& dlg, const char* name)
    {
        auto* button = dlg.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static QString boxText(CPurchaseDlg& dlg, const char* name)
    {
        return dlg.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }

    // Every box shown, in order.
    static std::string questions() { return MessageBox::shownTexts().join(u'|').toStdString(); }

    double ledger(const QString& column)
    {
        return scalar(u"SELECT "_s + column +
                      u" FROM 收支明细表 WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s)
            .toDouble();
    }

    // 现金 as the last journal row shows it.
    double journalCash()
    {
        return scalar(
                   u"SELECT 现金 FROM 收支明细表 WHERE 序号=(SELECT MAX(序号) FROM 收支明细表)"_s)
            .toDouble();
    }

    // What the documents of 甲 leave unpaid.
    double owedToSupplier()
    {
        return scalar(u"SELECT SUM(应付金额-已付金额) FROM 进货单 WHERE 供应商='甲'"_s).toDouble();
    }
};

// However the operator types the line and whatever he clicks last, the grid, the question, the
// stored line, the header, the ledger and what the supplier is owed tell one figure.
TEST_P(PurchaseKeysTest, TheTypedLineIsWhatIsAskedAndStored)
{
    if (!m_shop)
        return;
    struct Cell
    {
        int field;
        QString text;
        int endKey;
    };
    const struct
    {
        const char* what;
        int product; // catalogue row
        bool cash;
        QList<Cell> cells;
        const char* button;
        double quantity, price, amount;
    } cases[] = {
        {"单价 last, 返回 at once",
         1,
         false,
         {{kQuantity, u"10"_s, Qt::Key_Tab}, {kPrice, u"1150"_s, 0}},
         "cancelButton",
         10,
         1150,
         11500},
        {"数量 last, each ended with Enter",
         1,
         false,
         {{kPrice, u"1150"_s, Qt::Key_Return}, {kQuantity, u"10"_s, Qt::Key_Return}},
         "cancelButton",
         10,
         1150,
         11500},
        {"bought at 0, paid in cash",
         2,
         true,
         {{kQuantity, u"10"_s, Qt::Key_Tab}, {kPrice, u"90"_s, Qt::Key_Return}},
         "cancelButton",
         10,
         90,
         900},
        {"金额 typed sets 单价",
         1,
         false,
         {{kQuantity, u"10"_s, Qt::Key_Tab}, {kAmount, u"11000"_s, Qt::Key_Return}},
         "cancelButton",
         10,
         1100,
         11000},
        {"继续 at once",
         2,
         true,
         {{kQuantity, u"3"_s, Qt::Key_Tab}, {kPrice, u"500"_s, 0}},
         "continueButton",
         3,
         500,
         1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clear();
        const double cash = ledger(u"现金"_s);
        const double debt = ledger(u"债务"_s);
        const double owed = owedToSupplier();
        auto dlg = openDialog();
        choosePayment(*dlg, c.cash);
        dlg->OnCatalogueClick(c.product);
        ASSERT_EQ(dlg->m_nLineRows, 2);
        const QString key = dlg->m_strDocKey;
        for (const Cell& cell : c.cells)
            typeCell(*dlg, 1, cell.field, cell.text, cell.endKey);
        const QString amount = QString::asprintf("%.2f", c.amount);
        // A cell left with a key shows its line's amount and the total at once.
        if (c.cells.last().endKey != 0) {
            EXPECT_EQ(dlg->LineText(1, kAmount).trimmed(), amount);
            EXPECT_EQ(boxText(*dlg, "totalEdit"), QString::number(c.amount));
        }
        press(*dlg, c.button);

        EXPECT_EQ(questions(), (c.cash ? u"确实支出"_s + amount + u"元现金吗?"_s
                                       : u"确实赊帐"_s + amount + u"元吗?"_s)
                                   .toStdString());
        if (QByteArray(c.button) == "cancelButton") {
            EXPECT_TRUE(dlg->isEnded());
            EXPECT_EQ(dlg->LineText(1, kAmount).trimmed(), amount);
            EXPECT_EQ(boxText(*dlg, "totalEdit"), QString::number(c.amount));
        } else {
            EXPECT_FALSE(dlg->isEnded());
            EXPECT_NE(dlg->m_strDocKey, key);
            EXPECT_EQ(dlg->m_nLineRows, 1);
        }
        const QString where = u"进货单编码="_s + key;
        ASSERT_EQ(count(u"进货明细"_s, where), 1);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 数量 FROM 进货明细 WHERE "_s + where).toDouble(),
                         c.quantity);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 单价 FROM 进货明细 WHERE "_s + where).toDouble(), c.price);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 金额 FROM 进货明细 WHERE "_s + where).toDouble(),
                         c.amount);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 应付金额 FROM 进货单 WHERE "_s + where).toDouble(),
                         c.amount);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 已付金额 FROM 进货单 WHERE "_s + where).toDouble(),
                         c.cash ? c.amount : 0);
        EXPECT_DOUBLE_EQ(ledger(u"现金"_s), cash - (c.cash ? c.amount : 0));
        EXPECT_DOUBLE_EQ(ledger(u"债务"_s), debt - (c.cash ? 0 : c.amount));
        EXPECT_DOUBLE_EQ(owedToSupplier(), owed + (c.cash ? 0 : c.amount));
        // 布艺沙发 lists no warehouse: the line went to the current one, and every row says so.
        EXPECT_EQ(scalar(u"SELECT 仓库代号 FROM 进货明细 WHERE "_s + where).toString(), u"001"_s);
        EXPECT_EQ(scalar(u"SELECT 仓库代号 FROM 进货单 WHERE "_s + where).toString(), u"001"_s);
        EXPECT_EQ(
            scalar(u"SELECT 仓库代号 FROM 出入库明细 WHERE 单据编号='"_s + key + u"'"_s).toString(),
            u"001"_s);
    }
}

// A line deleted leaves the total of the others; a line added and typed counts at once.
TEST_P(PurchaseKeysTest, DeletedAndAddedLinesKeepTheTotalRight)
{
    if (!m_shop)
        return;
    auto dlg = openDialog();
    dlg->OnCatalogueClick(1);
    typeCell(*dlg, 1, kQuantity, u"2"_s, Qt::Key_Return);
    dlg->OnCatalogueClick(2);
    typeCell(*dlg, 2, kPrice, u"300"_s, Qt::Key_Return);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"2700"_s);

    clickCell(*dlg, 1, kQuantity);
    press(*dlg, "deleteButton");
    ASSERT_EQ(dlg->m_nLineRows, 2);
    EXPECT_EQ(dlg->LineText(1, 5), u"书桌"_s);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"300"_s);

    dlg->OnCatalogueClick(1);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"1500"_s);
    typeCell(*dlg, 2, kQuantity, u"3"_s);
    press(*dlg, "cancelButton");
    ASSERT_TRUE(dlg->isEnded());
    EXPECT_EQ(questions(), QString(u"确实赊帐3900.00元吗?"_s).toStdString());
    EXPECT_EQ(count(u"进货明细"_s), 2);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT SUM(金额) FROM 进货明细"_s).toDouble(), 3900);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应付金额 FROM 进货单"_s).toDouble(), 3900);
    EXPECT_DOUBLE_EQ(ledger(u"债务"_s), -3900);
}

// 取整 and a typed 其它支出 never take each other's keystrokes: the freight is typed as typed,
// 取整 drops the fraction of the whole around it, and the box shows what is stored once left.
TEST_P(PurchaseKeysTest, RoundingAndTypedExpenseKeepEachOther)
{
    if (!m_shop)
        return;
    auto dlg = openDialog();
    auto* other = dlg->findChild<QLineEdit*>(u"otherEdit"_s);
    auto* round = dlg->findChild<QCheckBox*>(u"roundCheck"_s);
    ASSERT_TRUE(round->isChecked());
    dlg->OnCatalogueClick(1);
    typeCell(*dlg, 1, kPrice, u"1000.5"_s, Qt::Key_Return);
    EXPECT_EQ(other->text(), u"-0.5"_s);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"1000"_s);

    QTest::mouseClick(other, Qt::LeftButton);
    other->selectAll();
    QTest::keyClick(other, Qt::Key_Delete);
    QString typed;
    for (QChar ch : u"30.3"_s) {
        typeText(other, QString(ch));
        typed += ch;
        EXPECT_EQ(other->text(), typed);
    }
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"1030"_s);
    QTest::mouseClick(round, Qt::LeftButton); // leaves the box: 取整 off
    EXPECT_EQ(other->text(), u"30.3"_s);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"1030.8"_s);
    QTest::mouseClick(round, Qt::LeftButton); // on again: the freight stays in
    EXPECT_EQ(other->text(), u"29.5"_s);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"1030"_s);

    press(*dlg, "cancelButton");
    ASSERT_TRUE(dlg->isEnded());
    EXPECT_EQ(questions(), QString(u"确实赊帐1030.00元吗?"_s).toStdString());
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 其他支出 FROM 进货单"_s).toDouble(), 29.5);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应付金额 FROM 进货单"_s).toDouble(), 1030);
    EXPECT_DOUBLE_EQ(ledger(u"债务"_s), -1030);
}

// One line paid in cash in a document on credit: the question names both, and both are booked.
TEST_P(PurchaseKeysTest, LinesPaidBothWaysAreAskedAndBookedBothWays)
{
    if (!m_shop)
        return;
    auto dlg = openDialog();
    dlg->OnCatalogueClick(1);
    dlg->OnCatalogueClick(2);
    typeCell(*dlg, 2, kPrice, u"300"_s, Qt::Key_Return);
    typeCell(*dlg, 1, kPay, u"现金"_s, Qt::Key_Return);
    ASSERT_EQ(dlg->LineText(1, kPay), u"现金"_s);
    press(*dlg, "cancelButton");
    ASSERT_TRUE(dlg->isEnded());
    EXPECT_EQ(questions(), QString(u"确实支出1200.00元现金、赊帐300.00元吗?"_s).toStdString());
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应付金额 FROM 进货单"_s).toDouble(), 1500);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 已付金额 FROM 进货单"_s).toDouble(), 1200);
    EXPECT_DOUBLE_EQ(ledger(u"现金"_s), -200);
    EXPECT_DOUBLE_EQ(ledger(u"债务"_s), -300);
    EXPECT_DOUBLE_EQ(owedToSupplier(), 300);
}

// Bad input is told before any question, naming the box as the operator sees it, and nothing is
// written; the dialog stays open.
TEST_P(PurchaseKeysTest, BadInputIsToldBeforeAnyQuestion)
{
    if (!m_shop)
        return;
    const struct
    {
        const char* box;
        QString typed;
        QString message;
    } cases[] = {
        {"dateEdit", u"2024-2-30"_s,
         u"进货日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
        {"otherEdit", u"abc"_s, u"请键入一个数。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        MessageBox::clear();
        auto dlg = openDialog();
        dlg->OnCatalogueClick(1);
        auto* box = dlg->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        typeBox(box, c.typed);
        press(*dlg, "cancelButton");
        EXPECT_FALSE(dlg->isEnded());
        EXPECT_EQ(questions(), c.message.toStdString());
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(count(u"进货明细"_s), 0);
        EXPECT_EQ(count(u"出入库明细"_s), 0);
        EXPECT_EQ(count(u"收支明细表"_s), 1);
        EXPECT_EQ(count(u"进货单"_s, u"应付金额 IS NOT NULL"_s), 0);
        EXPECT_DOUBLE_EQ(ledger(u"现金"_s), 1000);
    }
}

// 外购单 and 采购单 keep their amounts in columns of their own; each stores what its grid shows.
TEST_P(PurchaseKeysTest, EachKindStoresTheAmountItsGridShows)
{
    if (!m_shop)
        return;
    const struct
    {
        QString docType;
        QString question; // 采购单 asks nothing
    } kinds[] = {{u"外购单"_s, u"确实赊帐2300.00元吗?"_s}, {u"采购单"_s, QString()}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.docType.toStdString());
        MessageBox::clear();
        const CPurchaseKind kind = CPurchaseKind::Of(k.docType);
        auto dlg = openDialog(k.docType);
        dlg->OnCatalogueClick(1);
        ASSERT_EQ(dlg->m_nLineRows, 2);
        typeCell(*dlg, 1, kind.quantityField, u"2"_s, Qt::Key_Tab);
        typeCell(*dlg, 1, kind.priceField, u"1150"_s, Qt::Key_Return);
        EXPECT_EQ(dlg->LineText(1, kind.amountField).trimmed(), u"2300.00"_s);
        EXPECT_EQ(boxText(*dlg, "totalEdit"), u"2300"_s);
        press(*dlg, "cancelButton");
        EXPECT_TRUE(dlg->isEnded());
        EXPECT_EQ(questions(), k.question.toStdString());
        const QString lines = u" FROM "_s + kind.lineTable;
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 金额"_s + lines).toDouble(), 2300);
        EXPECT_EQ(scalar(u"SELECT 仓库代号"_s + lines).toString(), u"001"_s);
        if (kind.Posts()) {
            EXPECT_DOUBLE_EQ(scalar(u"SELECT 应付金额 FROM "_s + kind.headerTable).toDouble(),
                             2300);
        }
    }
}

// A document on credit may carry an advance: the question names the cash that leaves the till
// with it and what is left on credit, and the save books exactly those.
TEST_P(PurchaseKeysTest, AnAdvanceIsAskedAndBookedAsTheCashItIs)
{
    if (!m_shop)
        return;
    db().execute(
        u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, 供应商, 仓库代号, 序号, "
        "门店数, 仓库数, 库存数) VALUES ('仓库一材料', '木方', '个', 0, '甲', '001', 3, 0, "
        "0, 0)"_s);
    struct Line
    {
        int product; // catalogue row
        QString quantity, price, pay;
    };
    const struct
    {
        const char* what;
        QVector<Line> lines;
        QString advance;
        QString question;
        double due, paid, cashOut, owed;
    } cases[] = {
        {"credit and cash lines",
         {{3, u"15"_s, u"13.2"_s, u"赊帐"_s}, {2, u"6"_s, u"35"_s, u"现金"_s}},
         u"55"_s,
         u"确实支出265.00元现金、赊帐143.00元吗?"_s,
         408,
         265,
         265,
         143},
        {"all on credit",
         {{2, u"5"_s, u"100"_s, u"赊帐"_s}},
         u"100"_s,
         u"确实支出100.00元现金、赊帐400.00元吗?"_s,
         500,
         100,
         100,
         400},
        // Paid beyond the goods: the supplier owes the 15 back, and 债务 says so.
        {"one cash line",
         {{2, u"1"_s, u"20"_s, u"现金"_s}},
         u"15"_s,
         u"确实支出35.00元现金吗?"_s,
         20,
         35,
         35,
         -15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clear();
        const double cash = ledger(u"现金"_s);
        const double debt = ledger(u"债务"_s);
        const double owed = owedToSupplier();
        auto dlg = openDialog();
        choosePayment(*dlg, false);
        for (const Line& line : c.lines) {
            dlg->OnCatalogueClick(line.product);
            const int row = dlg->m_nLineRows - 1;
            typeCell(*dlg, row, kQuantity, line.quantity, Qt::Key_Tab);
            typeCell(*dlg, row, kPrice, line.price, Qt::Key_Return);
            if (line.pay != u"赊帐"_s)
                typeCell(*dlg, row, kPay, line.pay, Qt::Key_Return);
        }
        typeBox(dlg->findChild<QLineEdit*>(u"advanceEdit"_s), c.advance);
        const QString key = dlg->m_strDocKey;
        press(*dlg, "cancelButton");
        ASSERT_TRUE(dlg->isEnded());
        EXPECT_EQ(questions(), c.question.toStdString());

        const QString where = u" WHERE 进货单编码="_s + key;
        EXPECT_DOUBLE_EQ(scalar(u"SELECT SUM(金额) FROM 进货明细"_s + where).toDouble(), c.due);
        EXPECT_EQ(
            count(u"进货明细"_s, u"进货单编码="_s + key + u" AND ABS(金额-数量*单价)>0.005"_s), 0);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 应付金额 FROM 进货单"_s + where).toDouble(), c.due);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 已付金额 FROM 进货单"_s + where).toDouble(), c.paid);
        EXPECT_DOUBLE_EQ(ledger(u"现金"_s), cash - c.cashOut);
        EXPECT_DOUBLE_EQ(ledger(u"债务"_s), debt - c.owed);
        EXPECT_DOUBLE_EQ(owedToSupplier(), owed + c.owed);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT 支 FROM 收支明细表 WHERE 序号=(SELECT MAX(序号) FROM "
                                "收支明细表)"_s)
                             .toDouble(),
                         c.cashOut);
        // The journal row shows the balance the save left.
        EXPECT_DOUBLE_EQ(journalCash(), ledger(u"现金"_s));
    }
}

// 继续 after a credit purchase with an advance and freight starts from an empty document: the
// next one, paid in cash, is asked and booked for its own goods alone, and an advance typed on it
// is refused before any question.
TEST_P(PurchaseKeysTest, ContinueStartsTheNextDocumentWithoutTheLastOnesMoney)
{
    if (!m_shop)
        return;
    auto dlg = openDialog();
    auto* advance = dlg->findChild<QLineEdit*>(u"advanceEdit"_s);
    auto* other = dlg->findChild<QLineEdit*>(u"otherEdit"_s);
    choosePayment(*dlg, false);
    dlg->OnCatalogueClick(2);
    typeCell(*dlg, 1, kQuantity, u"5"_s, Qt::Key_Tab);
    typeCell(*dlg, 1, kPrice, u"100"_s, Qt::Key_Return);
    typeBox(advance, u"55"_s);
    typeBox(other, u"30"_s);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"530"_s);
    const QString first = dlg->m_strDocKey;
    press(*dlg, "continueButton");
    EXPECT_EQ(questions(), QString(u"确实支出55.00元现金、赊帐475.00元吗?"_s).toStdString());
    ASSERT_NE(dlg->m_strDocKey, first);
    EXPECT_EQ(advance->text(), u"0"_s);
    EXPECT_EQ(other->text(), u"0"_s);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"0"_s);
    // The catalogue shows the desks received.
    ASSERT_EQ(dlg->CatalogueText(2, 3), u"书桌"_s);
    EXPECT_EQ(dlg->CatalogueText(2, 17), u"5"_s);

    // The next document, in cash, with an advance typed: refused, the box in focus, nothing kept.
    MessageBox::clear();
    choosePayment(*dlg, true);
    dlg->OnCatalogueClick(2);
    typeCell(*dlg, 1, kPrice, u"200"_s, Qt::Key_Return);
    EXPECT_EQ(boxText(*dlg, "totalEdit"), u"200"_s);
    typeBox(advance, u"50"_s);
    const QString second = dlg->m_strDocKey;
    press(*dlg, "continueButton");
    EXPECT_EQ(questions(), QString(u"预付款只用于赊帐，现金单据的预付款必须为0！"_s).toStdString());
    EXPECT_EQ(QApplication::focusWidget(), advance);
    EXPECT_EQ(dlg->m_strDocKey, second);
    EXPECT_EQ(count(u"进货明细"_s, u"进货单编码="_s + second), 0);
    EXPECT_EQ(count(u"收支明细表"_s), 2);

    MessageBox::clear();
    typeBox(advance, u"0"_s);
    press(*dlg, "continueButton");
    EXPECT_EQ(questions(), QString(u"确实支出200.00元现金吗?"_s).toStdString());
    const QString where = u" FROM 进货单 WHERE 进货单编码="_s;
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应付金额"_s + where + first).toDouble(), 530);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 已付金额"_s + where + first).toDouble(), 55);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 其他支出"_s + where + second).toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应付金额"_s + where + second).toDouble(), 200);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 已付金额"_s + where + second).toDouble(), 200);
    EXPECT_DOUBLE_EQ(ledger(u"现金"_s), 1000 - 55 - 200);
    EXPECT_DOUBLE_EQ(ledger(u"债务"_s), -475);
    EXPECT_DOUBLE_EQ(owedToSupplier(), 475);
    EXPECT_DOUBLE_EQ(journalCash(), ledger(u"现金"_s));
}

// Enter in a line's 数量 or 单价 repaints that line's 金额 cell at once, not only the cell typed.
TEST_P(PurchaseKeysTest, EnterRepaintsTheLinesAmount)
{
    if (!m_shop)
        return;
    auto dlg = openDialog();
    dlg->OnCatalogueClick(1);
    QApplication::processEvents();
    struct Painted : QObject
    {
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } painted;
    QWidget* viewport = dlg->m_gridLines.viewport();
    viewport->installEventFilter(&painted);
    typeCell(*dlg, 1, kQuantity, u"2"_s);
    QApplication::processEvents();
    painted.region = QRegion();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    viewport->removeEventFilter(&painted);
    EXPECT_EQ(dlg->LineText(1, kAmount).trimmed(), u"2400.00"_s);
    QRect amount;
    ASSERT_TRUE(dlg->m_gridLines.GetCellRect(1, dlg->m_nLineColumn[kAmount], &amount));
    EXPECT_TRUE(painted.region.contains(amount.center()));
}

// Enter where no edit takes it (a check box, the catalogue) does what it does in the sales
// dialog: nothing. No new-product form opens unasked and the document stays as it is.
TEST_P(PurchaseKeysTest, EnterOutsideAnEditOpensNoNewProductForm)
{
    if (!m_shop)
        return;
    auto dlg = openDialog();
    dlg->OnCatalogueClick(1);
    QApplication::processEvents();
    ASSERT_EQ(dlg->m_nLineRows, 2);
    ui::Dialog::clearTestSeam();
    for (QWidget* focus : {static_cast<QWidget*>(dlg->findChild<QCheckBox*>(u"creditCheck"_s)),
                           static_cast<QWidget*>(&dlg->m_gridCatalogue)}) {
        focus->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QApplication::processEvents();
    }
    EXPECT_TRUE(ui::Dialog::modalRuns().isEmpty()) << ui::Dialog::modalRuns().join(u'|').toStdString();
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_FALSE(dlg->isEnded());
    EXPECT_EQ(dlg->m_nLineRows, 2);
    EXPECT_EQ(countOf(db(), u"产品"_s), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, PurchaseKeysTest, shopEngines(), ShopEngineName());

} // namespace

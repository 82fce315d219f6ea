/*
 * Drives the product cost dialog through its own buttons and boxes against a shop with a real
 * database, then checks the grids, the messages, the bill files and the stored rows. A product is
 * tied to its bill by a key made from its name and code, and 成本核算名称.txt carries that key from one
 * dialog to the next, so a test writes the bill and this file before initDialog() to open on a
 * given product. The expected figures are worked out from the four products that SetUp inserts.
 */
#include "costing/ProductCostDlg.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "masterdata/ProductDetailDlg.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/DesktopFiles.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "posting/FieldText.h"
#include "production/bom/BomFiles.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Sets up one finished product, 沙发A, and three materials with the serial numbers 7 to 10. Later
// tests calculate with these values: 布料 has a stock of 10 at a cost of 20, and 木方 a stock of 5 at
// no cost. A change here shifts the expected needs, prices and row counts.
class ProductCostDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.seeded = true;
        options.operatorName = u"张三"_s;
        m_shop = std::make_unique<ShopFixture>(options);
        g_strDefaultUnit = u"个"_s;
        // The leading blanks make 成品 and 材料 the first and second child of the root, which the test
        // for adding products relies on.
        text::writeLines(m_shop->file(u"产品类别.txt"_s), {u"全部"_s, u" 成品"_s, u" 材料"_s});
        m_sofa = product(u"成品"_s, u"沙发A"_s, 0, 0, 7);
        m_cloth = product(u"材料"_s, u"布料"_s, 10, 20, 8);
        m_frame = product(u"材料"_s, u"框架"_s, 0, 0, 9);
        m_wood = product(u"材料"_s, u"木方"_s, 5, 0, 10);
    }
    void TearDown() override
    {
        // Handlers set by a test may refer to its local variables, so they are removed here, which
        // happens even after a failed ASSERT. The printer's test mode is likewise ended for the
        // tests that follow.
        ui::Dialog::clearTestSeam();
        print::Printer::setTestMode(false);
        m_shop.reset();
    }

    // Inserts one product and returns its code. The stock lies wholly in the warehouse: 仓库数 and
    // 库存数 get the same value and 门店数 is 0, so the total agrees with its parts.
    QString product(const QString& category, const QString& name, double stock, double cost,
                    int serial)
    {
        // The condition is never true, so the recordset has the table's columns but no rows and
        // serves for adding alone.
        db::Recordset rs(m_shop->connection(), u"SELECT * FROM 产品 Where 1=0"_s);
        rs.addNew();
        rs.setValue(u"产品类别"_s, category);
        rs.setValue(u"产品名称"_s, name);
        rs.setValue(u"仓库数"_s, stock);
        rs.setValue(u"门店数"_s, 0);
        rs.setValue(u"库存数"_s, stock);
        rs.setValue(u"成本价"_s, cost);
        rs.setValue(u"序号"_s, serial);
        rs.setValue(u"单位"_s, u"米"_s);
        rs.update();
        // The code is not among the values set above, so it can be read only after update() has
        // stored the row.
        return fieldtext::FieldText(rs, u"产品编码"_s);
    }

    // Finds a control by its object name. Buttons are the default type, so other controls must
    // name theirs; a name that is not found is reported in the failure.
    template <typename T = QPushButton> static T* child(QWidget& dlg, const QString& name)
    {
        T* w = dlg.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    static QString bomText(CProductCostDlg& dlg)
    {
        return child<QPlainTextEdit>(dlg, u"bomEdit"_s)->toPlainText();
    }

    static int rowOf(CProductCostDlg& dlg, const QString& name)
    {
        // Row 0 is the heading, so the search starts at 1, and the result can go straight to
        // SetFocusCell. Column 3 holds the product name, and the first match wins.
        for (int r = 1; r < dlg.m_productGrid.GetRowCount(); ++r)
            if (dlg.m_productGrid.GetItemText(r, 3) == name)
                return r;
        return -1;
    }

    QByteArray file(const QString& name)
    {
        QFile f(bom::FilePath(m_shop->path(), name, QString()));
        // The word missing keeps a file that does not exist apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }

    // The first cell of a statement as the lists show it.
    QString shownText(const QString& sql)
    {
        db::Recordset rs(m_shop->connection(), sql);
        // No row and an empty field give the same text, so a test that expects nothing must know
        // that the row exists.
        return rs.isEOF() ? QString() : fieldtext::FieldText(rs, 0);
    }

    std::unique_ptr<ShopFixture> m_shop;
    // Product codes as text, ready to be put into bill lines and statements.
    QString m_sofa, m_cloth, m_frame, m_wood;
};

TEST_F(ProductCostDlgTest, RightsAndOpeningProduct)
{
    // The rights are a bit mask: 0x1 lacks the bit this dialog asks for, while 0x1000000 below has
    // it. Without it the dialog ends itself during initDialog().
    g_nUserRights = 0x1;
    {
        CProductCostDlg dlg;
        dlg.initDialog();
        EXPECT_TRUE(dlg.isEnded());
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});
    }
    // A row an older version's calculation left lowered is healed as the dialog opens.
    m_shop->connection().execute(
        u"UPDATE 产品 SET 库存数=1, 备注='库存数变化旧' WHERE 产品编码=?"_s,
        {m_cloth.toLongLong()});
    g_nUserRights = 0x1000000;
    CProductCostDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.isEnded());
    // The stock returns to 10, which is 仓库数 10 plus 门店数 0. Only the mark goes from the remark; the
    // text 旧 behind it stays.
    EXPECT_EQ(shownText(u"SELECT 库存数 & '|' & 备注 FROM 产品 WHERE 产品编码="_s + m_cloth),
              u"10|旧"_s);
    // The first product by 序号, its name without code, and only the root line offered.
    EXPECT_EQ(dlg.m_strProductName, u"沙发A"_s);
    EXPECT_EQ(bomText(dlg), u"沙发A\n"_s);
    // The heading and the four products.
    EXPECT_EQ(dlg.m_productGrid.GetRowCount(), 5);
    EXPECT_EQ(dlg.m_productGrid.GetColumnWidth(3), 150);
    // A width of 0 hides the column while its cells keep their place, so the column numbers used
    // in these tests still hold.
    EXPECT_EQ(dlg.m_productGrid.GetColumnWidth(2), 0);
    child(dlg, u"cancelButton"_s)->click();
    // Leaving by cancel still records the product shown, so the next dialog opens on it.
    EXPECT_EQ(text::readFirstLine(m_shop->file(u"成本核算名称.txt"_s)), u"沙发A"_s);
}

TEST_F(ProductCostDlgTest, TakeProductPickMaterialsSaveAndReopen)
{
    CProductCostDlg dlg;
    dlg.initDialog();
    // No cell has been chosen yet, so the button can only ask for a selection.
    child(dlg, u"useAsProductButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请在表中选择一种产品再按此按钮！"_s});
    EXPECT_FALSE(child(dlg, u"useAsMaterialButton"_s)->isEnabled() &&
                 dlg.m_strBom.contains(u"面料"_s));

    const QString key = bom::KeyText(u"沙发A"_s, m_sofa);
    dlg.m_productGrid.SetFocusCell(rowOf(dlg, u"沙发A"_s), 3);
    child(dlg, u"useAsProductButton"_s)->click();
    EXPECT_EQ(child<QLineEdit>(dlg, u"productNameEdit"_s)->text(), key);
    // A product without a bill starts with its key and five work steps, ready for materials to be
    // put under them.
    EXPECT_EQ(bomText(dlg), key + u"\n面料\n缝纫\n海棉\n木架\n扪工"_s);
    EXPECT_TRUE(child(dlg, u"useAsMaterialButton"_s)->isEnabled());

    // Three picks land at the end in pick order.
    child<QLineEdit>(dlg, u"quantityEdit"_s)->setText(u"2.50"_s);
    dlg.m_productGrid.SetFocusCell(rowOf(dlg, u"布料"_s), 3);
    EXPECT_EQ(child<QLabel>(dlg, u"quantityLabel"_s)->text(), u"“布料”用量"_s);
    child(dlg, u"useAsMaterialButton"_s)->click();
    child<QLineEdit>(dlg, u"quantityEdit"_s)->setText(u"10"_s);
    dlg.m_productGrid.SetFocusCell(rowOf(dlg, u"框架"_s), 3);
    child(dlg, u"useAsMaterialButton"_s)->click();
    child<QLineEdit>(dlg, u"quantityEdit"_s)->setText(u"0.05"_s);
    dlg.m_productGrid.SetFocusCell(rowOf(dlg, u"木方"_s), 3);
    child(dlg, u"useAsMaterialButton"_s)->click();
    EXPECT_TRUE(bomText(dlg).endsWith(
        u"扪工\n 布料[%1]:2.5\n 框架[%2]:10\n 木方[%3]:0.05\n"_s.arg(m_cloth, m_frame, m_wood)))
        << bomText(dlg).toStdString();
    // One child for each pick: the five work steps have no quantity and add no children.
    EXPECT_EQ(dlg.m_bomTree.Root().children.size(), 3);

    // A typed figure moves the cost price by the difference.
    child<QLineEdit>(dlg, u"wageEdit"_s)->setText(u"10"_s);
    child<QLineEdit>(dlg, u"wageEdit"_s)->setText(u"12."_s);
    EXPECT_EQ(child<QLineEdit>(dlg, u"wageEdit"_s)->text(), u"12."_s); // not rewritten as typed
    child<QLineEdit>(dlg, u"wageEdit"_s)->setText(u"12.5"_s);
    // The price has moved from 0 by 10 and then by 2.5. The cloth just picked, 2.5 × 20 = 50, is
    // not in it yet, as nothing has been calculated.
    EXPECT_EQ(child<QLineEdit>(dlg, u"costPriceEdit"_s)->text(), u"12.5"_s);
    // A letter typed is told when the box is left or at 确定, not at the key.
    const qsizetype told = MessageBox::shownTexts().size();
    child<QLineEdit>(dlg, u"otherEdit"_s)->setText(u"x"_s);
    EXPECT_EQ(MessageBox::shownTexts().size(), told);
    // The box must hold a number again, or 确定 below would raise the message this test expects not
    // to see.
    child<QLineEdit>(dlg, u"otherEdit"_s)->setText(u"0"_s);

    MessageBox::clear();
    child(dlg, u"okButton"_s)->click();
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    // The bill is stored in GBK with CR LF line ends, while the edit box works with LF alone.
    EXPECT_EQ(file(key + u".txt"_s), text::toGbk(bom::WithCrLf(bomText(dlg))));
    // The .dat file holds three eight-byte doubles, low byte first. The first is the wage: 12.5 is
    // 0x4029000000000000, so its bytes end in 29 40. The other two are zero.
    EXPECT_EQ(file(key + u".dat"_s).toHex(), QByteArray("0000000000002940"
                                                        "0000000000000000"
                                                        "0000000000000000"));
    EXPECT_EQ(dlg.m_productGrid.GetItemText(rowOf(dlg, u"沙发A"_s), 20), u"有数据"_s);
    child(dlg, u"cancelButton"_s)->click();

    CProductCostDlg again;
    again.initDialog();
    // The second dialog gets the product from the file written on closing, the bill from the .txt
    // file and the wage from the .dat file.
    EXPECT_EQ(again.m_strProductName, key);
    EXPECT_EQ(again.m_dWageCost, 12.5);
    EXPECT_EQ(bom::WithCrLf(bomText(again)), text::fromGbk(file(key + u".txt"_s)));
    EXPECT_EQ(again.m_productGrid.GetItemText(rowOf(again, u"沙发A"_s), 20), u"有数据"_s);
}

TEST_F(ProductCostDlgTest, ParenthesisRefusedAndSearch)
{
    product(u"成品"_s, u"沙发(大)"_s, 0, 0, 11);
    CProductCostDlg dlg;
    dlg.initDialog();
    dlg.m_productGrid.SetFocusCell(rowOf(dlg, u"沙发(大)"_s), 3);
    child(dlg, u"useAsProductButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请将产品名称“沙发(大)”中的小括去掉！"_s});
    // The search finds part of a name: 木 matches 木方 alone, leaving the heading and one row. A
    // search without a match leaves just the heading.
    child<QLineEdit>(dlg, u"searchEdit"_s)->setText(u"木"_s);
    child(dlg, u"findButton"_s)->click();
    ASSERT_EQ(dlg.m_productGrid.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_productGrid.GetItemText(1, 3), u"木方"_s);
    child<QLineEdit>(dlg, u"searchEdit"_s)->setText(u"没有这个"_s);
    child(dlg, u"findButton"_s)->click();
    EXPECT_EQ(dlg.m_productGrid.GetRowCount(), 1);
}

TEST_F(ProductCostDlgTest, CalculatePrintAndWorkbook)
{
    const QString key = bom::KeyText(u"沙发A"_s, m_sofa);
    // WriteBill returns an error text, so an empty string means that the bill was written. 木方 is
    // indented below 框架 and is therefore a material of the frame, not of the sofa directly.
    ASSERT_EQ(
        bom::WriteBill(m_shop->path(), key,
                       u"%1\r\n面料\r\n 布料[%2]:4.5\r\n木架\r\n 框架[%3]:1\r\n  木方[%4]:6"_s.arg(
                           key, m_cloth, m_frame, m_wood)),
        QString());
    text::writeValue(m_shop->file(u"成本核算名称.txt"_s), key);
    // Taken before the dialog opens. Calculating must leave the stock in the database as it was,
    // however it works out the shortages.
    const QString before = shownText(u"SELECT SUM(库存数) FROM 产品"_s);
    CProductCostDlg dlg;
    dlg.initDialog();
    child<QLineEdit>(dlg, u"unitsEdit"_s)->setText(u"0"_s);
    child(dlg, u"calculateButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts().last(), u"生产件数至少为1！"_s);
    // The count of 0 is refused before the needs list gets any row, so the heading stands alone.
    EXPECT_EQ(dlg.m_needsGrid.GetRowCount(), 1);

    child<QLineEdit>(dlg, u"unitsEdit"_s)->setText(u"2"_s);
    child(dlg, u"calculateButton"_s)->click();
    ASSERT_EQ(dlg.m_needsGrid.GetRowCount(), 4);
    EXPECT_EQ(dlg.m_needsGrid.GetItemText(1, 1), u"布料"_s);
    // Two sofas at 4.5 each need 9; the grid pads the number with blanks on the left.
    EXPECT_EQ(dlg.m_needsGrid.GetItemText(1, 2), u"    9"_s);
    // 框架 has a material of its own in the bill, so its row says that making it instead would lower
    // the amount to buy.
    EXPECT_EQ(dlg.m_needsGrid.GetItemText(2, 5), u"用子材料生产则采购数可减少"_s);
    // Two sofas take two frames with 6 木方 each, which makes 12; 5 are in stock, so 7 are to be
    // bought.
    EXPECT_EQ(dlg.m_needsGrid.GetItemText(3, 4).trimmed(), u"7"_s);
    // This is the cost of one sofa, not of both: 4.5 × 20 = 90. 框架 and 木方 have a cost of 0 and add
    // nothing.
    EXPECT_EQ(child<QLineEdit>(dlg, u"materialCostEdit"_s)->text(), u"90"_s);
    EXPECT_EQ(shownText(u"SELECT SUM(库存数) FROM 产品"_s), before);

    // The needs list on paper: the material columns, not only the remarks.
    print::Printer::setTestMode(true);
    const QString pdf = m_shop->file(u"needs.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Accepts the print settings as a user would. If OnOK() does not close the dialog, the handler
    // returns a cancel, so that no result is taken from a dialog that has not ended.
    ui::Dialog::setModalHandler([](ui::Dialog& settings) {
        settings.OnOK();
        return settings.isEnded() ? settings.endResult() : int(ui::IDCANCEL);
    });
    child(dlg, u"printButton"_s)->click();
    EXPECT_EQ(dlg.m_needsGrid.GetWindowText(), u"采购产品清单"_s);
    QProcess pdftotext;
    // The program pdftotext has to be installed for this test. It writes to standard output here,
    // and -layout keeps the columns in their places.
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(pdftotext.waitForFinished(20000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString& t : {u"采购产品清单"_s, u"材料名称"_s, u"需求量"_s, u"现有数"_s,
                             u"拟采购数"_s, u"备注"_s, u"布料"_s, u"框架"_s, u"采购数可减少"_s})
        EXPECT_TRUE(printed.contains(t)) << t.toStdString() << printed.toStdString();

    // The cost workbook from the seeded template.
    // A desktop with nothing to open it: the operator learns where it was saved.
    const QString target = m_shop->file(u"沙发A.xlsx"_s);
    ui::FileDialog::queueFileName(target);
    QStringList opened;
    // A text returned by this handler stands for the reason why the file could not be opened. The
    // message must pass it on and add where the workbook was saved.
    ui::DesktopFiles::setHandler([&](const QString& path) {
        opened << path;
        return u"系统中没有能打开这种文件的程序。"_s;
    });
    MessageBox::clear();
    child(dlg, u"excelButton"_s)->click();
    EXPECT_EQ(opened, QStringList{target});
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList{u"无法打开成本核算表。系统中没有能打开这种文件的程序。\n"
                          u"成本核算表已保存在："_s +
                          target});
    ASSERT_EQ(ui::FileDialog::shown().size(), 1);
    // The proposed file name is the product name without the code that the key carries.
    EXPECT_TRUE(ui::FileDialog::shown()[0].initialPath.endsWith(u"沙发A.xlsx"_s));
    xlsx::Reader reader;
    ASSERT_TRUE(reader.open(target)) << reader.errorString().toStdString();
    ASSERT_TRUE(reader.selectSheet(u"Sheet1"_s));
    EXPECT_EQ(reader.text(u"C3"_s), u"沙发A"_s);
    EXPECT_EQ(reader.text(u"B5"_s), u"布料"_s);
    // cell() counts rows and columns from 0, while text() takes sheet addresses: cell(4, 4) is E5.
    // The row reads quantity 4.5, price 20 and amount 90, and the subtotal in G6 stands beside its
    // label in F6.
    EXPECT_EQ(reader.cell(4, 4).number, 4.5);
    EXPECT_EQ(reader.cell(4, 5).number, 20);
    EXPECT_EQ(reader.cell(4, 6).number, 90);
    EXPECT_EQ(reader.text(u"F6"_s), u"小计"_s);
    EXPECT_EQ(reader.cell(5, 6).number, 90);
    EXPECT_EQ(reader.text(u"B4"_s), u"材料名称"_s); // the template's own labels stay
    EXPECT_EQ(reader.text(u"K40"_s), u"成本价"_s);
    EXPECT_EQ(reader.cell(35, 11).number, 90);
    EXPECT_EQ(reader.cell(39, 11).number, 90); // 成本价: the material cost per unit alone

    // No template: the message names it and nothing is written.
    QFile::remove(m_shop->file(u"成本核算表.xlsx"_s));
    MessageBox::clear();
    child(dlg, u"excelButton"_s)->click();
    ASSERT_EQ(MessageBox::shownTexts().size(), 1);
    EXPECT_TRUE(MessageBox::shownTexts()[0].startsWith(u"创建Excel服务失败! "_s));
    EXPECT_TRUE(MessageBox::shownTexts()[0].contains(u"成本核算表.xlsx"_s));
}

// The dialog shows the figures it computes with: opened on a bill it shows the material cost and
// the cost price at once, 计算 shows the materials' 成本价 it used, and 保存 makes the product
// worth its cost price.
TEST_F(ProductCostDlgTest, CostFiguresShownAsComputedAndTheProductPricedBySaving)
{
    const QString key = bom::KeyText(u"沙发A"_s, m_sofa);
    // Passing the figures stores the wage of 10 beside the bill, so the dialog opens with it.
    const bom::CCostFigures figures{10, 0, 0};
    ASSERT_EQ(bom::WriteBill(m_shop->path(), key,
                             u"%1\r\n面料\r\n 布料[%2]:4.5"_s.arg(key, m_cloth), &figures),
              QString());
    text::writeValue(m_shop->file(u"成本核算名称.txt"_s), key);
    CProductCostDlg dlg;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(child<QLineEdit>(dlg, u"materialCostEdit"_s)->text(), u"90"_s); // 4.5 × 20
    // The material cost of 90 plus the wage of 10.
    EXPECT_EQ(child<QLineEdit>(dlg, u"costPriceEdit"_s)->text(), u"100"_s);
    EXPECT_EQ(dlg.m_productGrid.GetItemText(rowOf(dlg, u"布料"_s), 25), u"20"_s);

    // 布料 became dearer while the dialog was open: 计算 uses and shows 22.
    m_shop->connection().execute(u"UPDATE 产品 SET 成本价=22 WHERE 产品编码=?"_s,
                                 {m_cloth.toLongLong()});
    child(dlg, u"calculateButton"_s)->click();
    EXPECT_EQ(child<QLineEdit>(dlg, u"materialCostEdit"_s)->text(), u"99"_s);
    EXPECT_EQ(child<QLineEdit>(dlg, u"costPriceEdit"_s)->text(), u"109"_s);
    EXPECT_EQ(dlg.m_productGrid.GetItemText(rowOf(dlg, u"布料"_s), 25), u"22"_s);

    MessageBox::clear();
    child(dlg, u"okButton"_s)->click();
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    // Saving stores the cost price as 成本价 of the sofa itself, and its row in the grid follows
    // without reopening the dialog.
    EXPECT_EQ(shownText(u"SELECT 成本价 FROM 产品 WHERE 产品编码="_s + m_sofa), u"109"_s);
    EXPECT_EQ(dlg.m_productGrid.GetItemText(rowOf(dlg, u"沙发A"_s), 25), u"109"_s);
}

// A "-" typed first into a number box waits for its digits: no message while typing; the figure
// counts once it is a number, and a box left unfinished is told when its value is taken.
TEST_F(ProductCostDlgTest, AMinusTypedFirstWaitsForItsDigits)
{
    const QString key = bom::KeyText(u"沙发A"_s, m_sofa);
    ASSERT_EQ(bom::WriteBill(m_shop->path(), key, u"%1\r\n 布料[%2]:4.5"_s.arg(key, m_cloth)),
              QString());
    text::writeValue(m_shop->file(u"成本核算名称.txt"_s), key);
    CProductCostDlg dlg;
    dlg.initDialog();
    // No cost figures were written with this bill, so the price starts as the material cost alone,
    // 4.5 × 20 = 90.
    ASSERT_EQ(child<QLineEdit>(dlg, u"costPriceEdit"_s)->text(), u"90"_s);
    const struct
    {
        const char* box;
        QString cost; // the cost price after "-2"
    } cases[] = {{"wageEdit", u"88"_s}, {"overheadEdit", u"86"_s}, {"otherEdit", u"84"_s}};
    // The boxes are filled one after another in the same dialog, so the effects add up: each takes
    // 2 off, and 90 becomes 88, 86 and 84.
    for (const auto& c : cases) {
        QLineEdit* box = child<QLineEdit>(dlg, QString::fromLatin1(c.box));
        // With the text selected, the first key replaces it instead of being added to it.
        box->selectAll();
        MessageBox::clear();
        QTest::keyClicks(box, u"-"_s);
        EXPECT_TRUE(MessageBox::shownTexts().isEmpty()) << c.box;
        EXPECT_EQ(box->text(), u"-"_s);
        QTest::keyClicks(box, u"2"_s);
        EXPECT_TRUE(MessageBox::shownTexts().isEmpty()) << c.box;
        EXPECT_EQ(child<QLineEdit>(dlg, u"costPriceEdit"_s)->text(), c.cost) << c.box;
    }

    QLineEdit* units = child<QLineEdit>(dlg, u"unitsEdit"_s);
    units->selectAll();
    MessageBox::clear();
    QTest::keyClicks(units, u"-"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    // Taken as it stands: told as before.
    child(dlg, u"calculateButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请键入一个整数。"_s});
    // The refused count stops the calculation, so the needs list keeps only its heading.
    EXPECT_EQ(dlg.m_needsGrid.GetRowCount(), 1);
}

TEST_F(ProductCostDlgTest, AnalysisMessage)
{
    CProductCostDlg dlg;
    dlg.initDialog();
    MessageBox::clear();
    // The shop has no material issued against a production order, so the analysis finds nothing to
    // update and says how such data comes about.
    child(dlg, u"analyseButton"_s)->click();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text,
              u"无数据更新！\r\n说明：出库原材料时选择读生产单才能自动生成成本核算数据！"_s);
    EXPECT_EQ(MessageBox::shown()[0].caption, u"提示"_s);
}

TEST_F(ProductCostDlgTest, AddAndEditProducts)
{
    CProductCostDlg dlg;
    dlg.initDialog();
    // A new product takes its category from the tree, so adding is refused until one is selected.
    child(dlg, u"addButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请先选择一个类别!"_s});
    // The handler is called directly with the tree's second category, which narrows the grid to
    // the heading and the three materials.
    dlg.OnSelchangingCategoryTree(
        dlg.findChild<QTreeWidget*>(u"categoryTree"_s)->topLevelItem(0)->child(1)); // 材料
    ASSERT_EQ(dlg.m_productGrid.GetRowCount(), 4);
    // The focused row decides the place of the new product: after serial number 8 it gets 9, as
    // checked below.
    dlg.m_productGrid.SetFocusCell(1, 3); // 布料, 序号 8

    auto fillForm = [](const QString& name, const QString& shop, const QString& warehouse) {
        // The texts are captured by value because the handler runs later, when the button opens
        // the form and fillForm has long returned.
        ui::Dialog::setModalHandler([=](ui::Dialog& d) {
            auto& form = static_cast<CProductDetailDlg&>(d);
            form.findChild<QLineEdit*>(u"nameEdit"_s)->setText(name);
            form.findChild<QLineEdit*>(u"shopQtyEdit"_s)->setText(shop);
            form.findChild<QLineEdit*>(u"warehouseQtyEdit"_s)->setText(warehouse);
            form.OnOK();
            return form.endResult();
        });
    };
    MessageBox::clear();
    fillForm(u"沙发A"_s, u"0"_s, u"0"_s);
    child(dlg, u"addButton"_s)->click();
    // 材料 is selected while the existing 沙发A is in 成品, so names must be unique across categories.
    // The count below shows that no row was added.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"“成品”中已有“沙发A”"_s});
    EXPECT_EQ(shownText(u"SELECT COUNT(*) FROM 产品"_s), u"4"_s);

    // An empty shop quantity counts as 0, so the stock becomes 0 + 5 = 5.
    fillForm(u"海绵"_s, u""_s, u"5"_s);
    child(dlg, u"addButton"_s)->click();
    ASSERT_EQ(dlg.m_productGrid.GetRowCount(), 5);
    const QString code = dlg.m_productGrid.GetItemText(4, 1);
    EXPECT_EQ(shownText(u"SELECT 库存数 FROM 产品 WHERE 产品编码="_s + code), u"5"_s);
    EXPECT_EQ(shownText(u"SELECT 序号 FROM 产品 WHERE 产品编码="_s + code), u"9"_s);
    EXPECT_EQ(shownText(u"SELECT 产品类别 FROM 产品 WHERE 产品编码="_s + code), u"材料"_s);
    EXPECT_EQ(dlg.m_productGrid.GetItemText(4, 3), u"海绵"_s);
    // The new row becomes both the focused and the selected one, so a following command acts on
    // it.
    EXPECT_EQ(dlg.m_productGrid.GetFocusCell().row, 4);
    EXPECT_EQ(dlg.m_nSelectedRow, 4);

    // 修改 to 0 and 0 stores 0; the list's "有数据" mark never goes into 备注.
    ASSERT_EQ(bom::WriteBill(m_shop->path(), bom::KeyText(u"海绵"_s, code), u"x"_s), QString());
    dlg.FillProductGrid(u"SELECT * FROM 产品 Order by 序号"_s);
    const int row = rowOf(dlg, u"海绵"_s);
    ASSERT_EQ(dlg.m_productGrid.GetItemText(row, 20), u"有数据"_s);
    dlg.m_productGrid.SetFocusCell(row, 3);
    fillForm(u"海绵"_s, u"0"_s, u"0"_s);
    child(dlg, u"editButton"_s)->click();
    // Zero is a real value and must replace the 5; it must not be taken for a box left empty.
    EXPECT_EQ(shownText(u"SELECT 库存数 FROM 产品 WHERE 产品编码="_s + code), u"0"_s);
    EXPECT_EQ(shownText(u"SELECT 备注 FROM 产品 WHERE 产品编码="_s + code), QString());
    EXPECT_EQ(dlg.m_productGrid.GetItemText(row, 15), u"0"_s);

    // A product deleted meanwhile elsewhere: told, nothing edited.
    m_shop->connection().execute(u"DELETE FROM 产品 WHERE 产品编码="_s + code);
    MessageBox::clear();
    child(dlg, u"editButton"_s)->click();
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"该产品已被其他电脑删除，无法修改！"_s});
}

} // namespace

// GoogleTest skips tests whose names begin with DISABLED_ unless told to run them. This one checks
// nothing and saves a picture of the dialog to the folder in MERVANTA_SHOTS, or to /tmp if that is
// not set.
TEST_F(ProductCostDlgTest, DISABLED_Screenshot)
{
    CProductCostDlg dlg;
    dlg.initDialog();
    dlg.m_productGrid.SetFocusCell(rowOf(dlg, u"沙发A"_s), 3);
    child(dlg, u"useAsProductButton"_s)->click();
    dlg.show();
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    dlg.grab().save(qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u"/product-cost.png"_s);
}

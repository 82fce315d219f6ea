/*
 * Drives the stock slip dialog through its controls and checks what it shows and what it leaves in
 * the database. open() builds the shop with the product m_desk and has to run before a dialog is
 * made, because dialog and checks share theApp.m_pConnection. A case then sets m_nMode (1 in, 2
 * out), calls initDialog(), adds lines by catalogue clicks, queues the answer to the coming
 * question and presses a button. The fixed clock, the message list, g_nUserRights and the modal
 * handler are shared by the process, so a case must set or clear what it relies on.
 */
#include "inventory/StockSlipDlg.h"
#include "PdfText.h"
#include "PgTestServer.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "inventory/InventoryDialogs.h"
#include "inventory/StockLineDlg.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui/DispatchRegistry.h"
#include "ui/SplitterBar.h"
#include "ui/print/PrintGrid.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

const int kOperatorRights = RIGHT_STOCK_SLIP | RIGHT_WAREHOUSE; // warehouse 0 only

// A shop with two warehouses, the clock on 3 May 2012 and the product 书桌: 仓库数 10, 门店数 2,
// serials "A1,B2,", 最后进价 7, 成本价 5, units 张 / 盒 (系数1 2) / 箱 (系数2 12).
class StockSlipDlgTest : public ::testing::TestWithParam<ShopOptions::Engine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == ShopOptions::Engine::Postgres)
            MERVANTA_REQUIRE_PG_SERVER();
        platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
        MessageBox::clear();
    }
    void TearDown() override
    {
        // A handler set by a case may hold references to its local variables, so it must not
        // outlive the case.
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    // The defaults give an administrator in the full edition. The warehouse's name matters beyond
    // its caption: with 材料库 the slip offers goods receipts, with 仓库一 or 成品库 production orders.
    void open(int rights = RIGHTS_ADMIN, int simpleEdition = 0,
              const QString& warehouseName = u"仓库一"_s)
    {
        ShopOptions options;
        options.engine = GetParam();
        options.operatorName = u"张三"_s;
        options.rights = rights;
        options.simpleEdition = simpleEdition;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = warehouseName;
        m_shop = std::make_unique<ShopFixture>(options);
        m_desk = addRow(*theApp.m_pConnection, u"产品"_s, u"产品编码"_s,
                        {{u"产品类别"_s, u"仓库一办公桌"_s},
                         {u"产品名称"_s, u"书桌"_s},
                         {u"规格型号"_s, u"大"_s},
                         {u"产品代号"_s, u"L1"_s},
                         {u"拼音码"_s, u"shuzhuo"_s},
                         {u"单位"_s, u"张"_s},
                         {u"中间单位"_s, u"盒"_s},
                         {u"最大单位"_s, u"箱"_s},
                         {u"系数1"_s, 2},
                         {u"系数2"_s, 12},
                         {u"最后进价"_s, 7.0},
                         {u"成本价"_s, 5.0},
                         {u"仓库数"_s, 10.0},
                         {u"门店数"_s, 2.0},
                         {u"库存数"_s, 12.0},
                         {u"入库数"_s, 0.0},
                         {u"出库数"_s, 0.0},
                         {u"产品编号"_s, u"A1,B2,"_s},
                         {u"仓库代号"_s, u"001"_s},
                         {u"序号"_s, 1}});
        // Each leading space is one level of the tree: 全部 holds 仓库一, which holds 办公桌. A category's
        // path joins the names below 全部, which gives the desk's 仓库一办公桌.
        text::writeLines(m_shop->file(u"产品类别.txt"_s),
                         {u"全部"_s, u" 仓库一"_s, u"  办公桌"_s, u" 仓库二"_s});
    }

    double figure(const QString& column)
    {
        // A column name cannot be a bound value, so it is put into the text of the statement.
        return scalarOf(*theApp.m_pConnection,
                        u"SELECT %1 FROM 产品 WHERE 产品编码=%2"_s.arg(column).arg(m_desk))
            .toDouble();
    }

    static QLineEdit* edit(QWidget& dlg, const char* name)
    {
        return dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QCheckBox* box(QWidget& dlg) { return dlg.findChild<QCheckBox*>(u"stockChangeCheck"_s); }
    // Sends real key events. QLineEdit::setText() raises textChanged but not textEdited, while
    // typed keys raise both, as they do for a clerk.
    static void type(QWidget& dlg, const char* name, const QString& text)
    {
        QLineEdit* e = edit(dlg, name);
        e->clear();
        QTest::keyClicks(e, text);
    }

    // Types into a line cell as a clerk does: the cell clicked, the keys, Return to end the edit.
    static void typeInCell(CStockSlipDlg& dlg, int row, const QString& caption, const QString& text)
    {
        CDropDownGridCtrl& grid = dlg.m_gridLines;
        int column = -1;
        // Columns are found by caption, as their order belongs to the dialog. Column 0 holds the
        // row numbers and is passed over, so a column still at -1 means the caption was not found.
        for (int c = 1; c < grid.GetColumnCount(); ++c) {
            if (grid.GetItemText(0, c) == caption)
                column = c;
        }
        ASSERT_GT(column, 0) << caption.toStdString();
        // Keyboard focus needs a shown, active window, so the dialog is opened for the first cell
        // and stays open for later ones.
        if (!dlg.isVisible()) {
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            MessageBox::clear(); // the missing logo's notice
        }
        grid.setFocus();
        grid.SetFocusCell(row, column);
        // The first key opens the cell's edit box; the others go into it.
        QTest::keyClicks(&grid, text.left(1));
        QWidget* editor = grid.GetCellEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return must have closed the edit box, so that the text compared next is the cell's own
        // and not what is still being typed.
        ASSERT_EQ(grid.GetCellEditor(), nullptr);
        EXPECT_EQ(grid.GetItemText(row, column), text);
    }

    std::unique_ptr<ShopFixture> m_shop;
    qint64 m_desk = 0;
};

TEST_P(StockSlipDlgTest, OpeningReusesTheVoidHeaderBehindALiveOne)
{
    open();
    const qint64 live =
        addRow(*theApp.m_pConnection, u"出入库单"_s, u"出入库单编码"_s, {{u"备注"_s, u"旧"_s}});
    // The void header is a stock-out on purpose: opening it for a stock-in has to rewrite its
    // direction as well as its remark.
    const qint64 voided = addRow(*theApp.m_pConnection, u"出入库单"_s, u"出入库单编码"_s,
                                 {{u"备注"_s, u"无效"_s}, {u"出入库"_s, u"出库"_s}});
    CStockSlipDlg dlg;
    dlg.m_nMode = 1;
    dlg.initDialog();
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(edit(dlg, "slipNoEdit")->text(), QString::number(voided));
    EXPECT_EQ(edit(dlg, "dateEdit")->text(), u"2012-05-03"_s);
    EXPECT_EQ(edit(dlg, "handlerEdit")->text(), u"张三"_s);
    // Still the two headers from above: the dialog took the void one and added none.
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"出入库单"_s), 2);
    db::Recordset rs(
        *theApp.m_pConnection,
        u"SELECT 备注, 出入库, 日期, 经手人, 仓库代号 FROM 出入库单 WHERE 出入库单编码=%1"_s.arg(
            voided));
    EXPECT_TRUE(rs.value(0).toString().trimmed().isEmpty());
    EXPECT_EQ(rs.value(1).toString(), u"入库"_s);
    EXPECT_EQ(rs.value(2).toDate(), QDate(2012, 5, 3));
    EXPECT_EQ(rs.value(3).toString(), u"张三"_s);
    EXPECT_EQ(rs.value(4).toString(), u"001"_s);
    EXPECT_EQ(scalarOf(*theApp.m_pConnection,
                       u"SELECT 备注 FROM 出入库单 WHERE 出入库单编码=%1"_s.arg(live))
                  .toString(),
              u"旧"_s);

    // The mode's texts; a warehouse that is no materials store reads production orders.
    EXPECT_EQ(dlg.windowTitle(), u"入库"_s);
    EXPECT_EQ(dlg.findChild<QGroupBox*>(u"linesGroup"_s)->title(), u"入库单"_s);
    EXPECT_EQ(dlg.findChild<QLabel*>(u"slipNoLabel"_s)->text(), u"入库单编号:"_s);
    EXPECT_EQ(dlg.findChild<QLabel*>(u"dateLabel"_s)->text(), u"入库日期:"_s);
    // The dialog has not been shown, so isVisible() would be false for its buttons either way.
    // isHidden() tells whether a button was hidden by itself.
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"readOrderButton"_s)->isHidden());
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"readReceiptButton"_s)->isHidden());
}

TEST_P(StockSlipDlgTest, RightsAndWarehouseBitsDecideWhoMayOpen)
{
    open();
    // Both rights are needed, that of the function and that of some warehouse. The shifted bit
    // stands for the eighth warehouse, which this shop of two does not have, and still lets the
    // operator in.
    const struct
    {
        int rights;
        bool refused;
        QString refusal = u"无此操作权限!"_s;
    } cases[] = {
        // The function's right without a warehouse's: the refusal names the warehouse rights.
        {RIGHT_STOCK_SLIP, true, u"无此操作权限(有仓库“仓库一”或“仓库二”的权限才行)!"_s},
        {RIGHT_WAREHOUSE, true},
        {kOperatorRights, false},
        {RIGHT_STOCK_SLIP | (RIGHT_WAREHOUSE << 7), false},
        {RIGHTS_ADMIN, false},
    };
    for (const auto& c : cases) {
        MessageBox::clear();
        // The rights are changed under the open shop and read again by the next dialog, so one
        // shop serves the whole table.
        g_nUserRights = c.rights;
        const int headers = countOf(*theApp.m_pConnection, u"出入库单"_s);
        CStockSlipDlg dlg;
        dlg.m_nMode = 2;
        dlg.initDialog();
        EXPECT_EQ(dlg.isEnded(), c.refused) << c.rights;
        EXPECT_EQ(MessageBox::shownTexts(), c.refused ? QStringList{c.refusal} : QStringList{})
            << c.rights;
        // A refused opening must not reserve a header. An accepted one adds one on each pass,
        // since the dialogs before it were dropped without a save and left no void header to
        // reuse.
        EXPECT_EQ(countOf(*theApp.m_pConnection, u"出入库单"_s), headers + (c.refused ? 0 : 1))
            << c.rights;
    }
}

TEST_P(StockSlipDlgTest, DirectLinesFollowTheModeTheNumberAndTheBox)
{
    open();
    // A stock-in takes the 最后进价 of 7 and uses the 单据编号 as the serial. A stock-out takes the 成本价 of
    // 5 and the first of the product's own serials, A1 from "A1,B2,".
    const struct
    {
        int mode;
        QString serial, price, reason;
    } cases[] = {
        {1, u"D9"_s, u"7"_s, u"入库"_s},
        {2, u"A1"_s, u"5"_s, u"出库"_s},
    };
    for (const auto& c : cases) {
        CStockSlipDlg dlg;
        dlg.m_nMode = c.mode;
        dlg.initDialog();
        // The number has to be typed before the catalogue click, because the new line takes it
        // over.
        type(dlg, "docNoEdit", u"D9"_s);
        ASSERT_EQ(dlg.m_nCatalogueRowCount, 2);
        dlg.OnCatalogueClick(1);
        ASSERT_EQ(dlg.m_nLineRowCount, 2);
        EXPECT_EQ(dlg.LineText(1, u"数量"_s), u"1"_s);
        EXPECT_EQ(dlg.LineText(1, u"单价"_s), c.price);
        EXPECT_EQ(dlg.LineText(1, u"产品编号"_s), c.serial);
        EXPECT_EQ(dlg.LineText(1, u"单据编号"_s), u"D9"_s);
        // 内部调整 is the box turned round. Without an option file the box opens ticked, which gives
        // 否; the click below clears it and turns the lines to 是.
        EXPECT_EQ(dlg.LineText(1, u"内部调整"_s), u"否"_s);
        EXPECT_EQ(dlg.LineText(1, u"理由"_s), c.reason);
        EXPECT_EQ(dlg.LineText(1, u"产品名称"_s), u"书桌(大)"_s);
        EXPECT_EQ(dlg.LineText(1, u"仓库名称"_s), u"仓库一"_s);
        EXPECT_EQ(edit(dlg, "searchEdit")->text(), u"书桌"_s);

        // The box rewrites every line, and later lines follow it.
        box(dlg)->click();
        dlg.OnCatalogueClick(1);
        EXPECT_EQ(dlg.LineText(1, u"内部调整"_s), u"是"_s);
        EXPECT_EQ(dlg.LineText(2, u"内部调整"_s), u"是"_s);
        // 数量合计 counts each line as it comes, and stays on a line click.
        EXPECT_EQ(edit(dlg, "totalEdit")->text(), u"2"_s);
        dlg.OnLineGridClick(2);
        EXPECT_EQ(edit(dlg, "totalEdit")->text(), u"2"_s);
        // A changed 单据编号 goes into every line, and into the serials of a stock-in slip.
        type(dlg, "docNoEdit", u"E"_s);
        EXPECT_EQ(dlg.LineText(2, u"单据编号"_s), u"E"_s);
        // A stock-out keeps A1, since that names a piece in stock and not the paper it leaves
        // with.
        EXPECT_EQ(dlg.LineText(2, u"产品编号"_s), c.mode == 1 ? u"E"_s : u"A1"_s);
        type(dlg, "dateEdit", u"2012-5-9"_s);
        EXPECT_EQ(dlg.LineText(1, u"日期"_s), u"2012-5-9"_s);
    }
}

TEST_P(StockSlipDlgTest, DeleteWithoutALineRowKeepsTheCaptionRow)
{
    open();
    CStockSlipDlg dlg;
    dlg.initDialog();
    // Called with no line chosen. The caption row is row 0 of the same grid, so a delete without a
    // check for a line would take the captions away.
    dlg.OnDeleteLine();
    EXPECT_EQ(dlg.m_nLineRowCount, 1);
    EXPECT_EQ(dlg.m_gridLines.GetRowCount(), 1);
    EXPECT_EQ(dlg.m_gridLines.GetItemText(0, 0), u"序号"_s);

    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(1);
    dlg.OnLineGridClick(1);
    PressButton(&dlg, u"deleteButton"_s);
    ASSERT_EQ(dlg.m_nLineRowCount, 2);
    // The line that is left gets number 1, so the numbers stay without a gap.
    EXPECT_EQ(dlg.m_gridLines.GetItemText(1, 0), u"1"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
}

TEST_P(StockSlipDlgTest, WithTheEditionFlagTheLineFormGivesTheLine)
{
    open(RIGHTS_ADMIN, 1);
    CStockSlipDlg dlg;
    dlg.initDialog();
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"readOrderButton"_s)->isHidden());
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"readReceiptButton"_s)->isHidden());

    QString location;
    // Plays the clerk in the line form: 3 盒 in the second warehouse, at the location the case has
    // set. Form errors leave the form open, and the handler then cancels it.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto& form = static_cast<CStockLineDlg&>(d);
        EXPECT_EQ(form.findChild<QLineEdit*>(u"quantityEdit"_s)->text(), u"1"_s);
        EXPECT_EQ(form.findChild<QLineEdit*>(u"locationEdit"_s)->text(), u"L1"_s);
        EXPECT_EQ(form.findChild<QLineEdit*>(u"reasonEdit"_s)->text(), u"库存数增加"_s);
        EXPECT_TRUE(form.findChild<QRadioButton*>(u"secondRadio"_s)->isChecked());
        form.findChild<QLineEdit*>(u"quantityEdit"_s)->setText(u"3"_s);
        auto* unit = form.findChild<QComboBox*>(u"unitCombo"_s);
        unit->setCurrentIndex(unit->findText(u"盒"_s));
        form.findChild<QLineEdit*>(u"locationEdit"_s)->setText(location);
        form.findChild<QComboBox*>(u"warehouseCombo"_s)->setCurrentIndex(1);
        form.findChild<QPushButton*>(u"okButton"_s)->click();
        return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
    });
    // An 11-byte 货位号 keeps the form open: no line.
    location = u"ABCDEFGHIJK"_s;
    dlg.OnCatalogueClick(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_nLineRowCount, 1);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"货位号长度不能大于10！"_s});

    location = u"L1"_s;
    dlg.OnCatalogueClick(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.m_nLineRowCount, 2);
    // 3 盒 of 12 / 2 each, in the base unit.
    EXPECT_EQ(dlg.LineText(1, u"数量"_s), u"18"_s);
    EXPECT_EQ(dlg.LineText(1, u"单位"_s), u"张"_s);
    EXPECT_EQ(dlg.LineText(1, u"理由"_s), u"库存数增加"_s);
    EXPECT_EQ(dlg.LineText(1, u"内部调整"_s), u"否"_s);
    EXPECT_EQ(dlg.LineText(1, u"仓库名称"_s), u"仓库二"_s);
    EXPECT_EQ(dlg.LineText(1, u"仓库代号"_s), u"002"_s);
    // The warehouse chosen in the form is also kept by the slip, beside the line's own 仓库代号.
    EXPECT_EQ(dlg.m_strLineWarehouseCode, u"002"_s);

    // A 中间单位 with 系数1 0 cannot be converted: the line is refused.
    theApp.m_pConnection->execute(u"UPDATE 产品 SET 系数1=0"_s);
    // Passing no tree item fills the catalogue again, so the click below works on the changed 系数1.
    dlg.OnCategorySelChanging(nullptr);
    MessageBox::clear();
    dlg.OnCatalogueClick(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_nLineRowCount, 2);
    ASSERT_EQ(MessageBox::shownTexts().size(), 1);
    EXPECT_TRUE(MessageBox::shownTexts()[0].contains(u"系数1"_s));
}

TEST_P(StockSlipDlgTest, ReturnSavesTheSlipAndWritesTheOptionFile)
{
    open();
    const struct
    {
        bool clearBox;
        double warehouse, stock, in;
        QByteArray option;
    } cases[] = {
        {false, 15, 17, 5, "1\r\n"},
        {true, 15, 17, 5, "0\r\n"}, // the box cleared: nothing moves, 库存数 rewritten
    };
    for (const auto& c : cases) {
        // 库存数 starts at a wrong 0 on purpose. The save must set it to 门店数 + 仓库数, which is 2 + 15 =
        // 17 after the stock-in and 2 + 10 = 12 when nothing moves.
        theApp.m_pConnection->execute(u"UPDATE 产品 SET 仓库数=10, 门店数=2, 库存数=0, 入库数=0"_s);
        CStockSlipDlg dlg;
        dlg.m_nMode = 1;
        dlg.initDialog();
        if (c.clearBox)
            box(dlg)->click();
        dlg.OnCatalogueClick(1);
        dlg.SetLineText(1, u"数量"_s, u"5"_s);
        // No keeps the dialog open and writes nothing.
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDNO);
        PressButton(&dlg, u"cancelButton"_s);
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实入库吗?"_s});
        // The second pass finds the movement that the first one saved, so the 1 there is not a
        // trace of the answer No.
        EXPECT_EQ(countOf(*theApp.m_pConnection, u"出入库明细"_s), c.clearBox ? 1 : 0);
        EXPECT_EQ(figure(u"仓库数"_s), 10);

        const int movements = countOf(*theApp.m_pConnection, u"出入库明细"_s);
        const int logs = countOf(*theApp.m_pConnection, u"操作记录"_s);
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"cancelButton"_s);
        ASSERT_TRUE(dlg.isEnded());
        EXPECT_EQ(countOf(*theApp.m_pConnection, u"出入库明细"_s), movements + 1);
        EXPECT_EQ(countOf(*theApp.m_pConnection, u"操作记录"_s), logs + 1);
        // A cleared box still writes the movement and the log entry, but 仓库数 stays 10 and 入库数
        // stays 0.
        EXPECT_EQ(figure(u"仓库数"_s), c.clearBox ? 10 : c.warehouse);
        EXPECT_EQ(figure(u"库存数"_s), c.clearBox ? 12 : c.stock);
        EXPECT_EQ(figure(u"入库数"_s), c.clearBox ? 0 : c.in);
        QFile option(m_shop->file(u"入库配置.txt"_s));
        ASSERT_TRUE(option.open(QIODevice::ReadOnly));
        // The file keeps the state of the box as 1 or 0. The second pass opens ticked from the
        // first one's 1, so its single click clears the box.
        EXPECT_EQ(option.readAll(), c.option);
        EXPECT_EQ(
            scalarOf(*theApp.m_pConnection,
                     u"SELECT 出入库 FROM 出入库单 WHERE 出入库单编码=%1"_s.arg(dlg.m_strSlipNo))
                .toString(),
            u"入库"_s);
    }
}

TEST_P(StockSlipDlgTest, OptionFileTicksTheBoxAndLocksItForOperators)
{
    open();
    // Without a file the box is ticked and free. A file sets the box by its digit and locks it for
    // an operator, whichever digit it holds, while an administrator can still change it.
    const struct
    {
        int mode;
        QByteArray file; // empty: no file
        int rights;
        bool ticked, enabled;
        QString caption;
    } cases[] = {
        {1, "", kOperatorRights, true, true, u"库存数增加"_s},
        {1, "0\r\n", kOperatorRights, false, false, u"库存数增加"_s},
        {1, "0\r\n", RIGHTS_ADMIN, false, true, u"库存数增加"_s},
        {2, "1\r\n", kOperatorRights, true, false, u"库存数减少"_s},
    };
    for (const auto& c : cases) {
        const QString path = m_shop->file(c.mode == 1 ? u"入库配置.txt"_s : u"出库配置.txt"_s);
        // A file from the pass before would otherwise decide the case that wants none. The
        // stock-in and the stock-out have a file each.
        QFile::remove(path);
        if (!c.file.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        g_nUserRights = c.rights;
        CStockSlipDlg dlg;
        dlg.m_nMode = c.mode;
        dlg.initDialog();
        ASSERT_FALSE(dlg.isEnded());
        EXPECT_EQ(box(dlg)->isChecked(), c.ticked) << c.file.constData();
        EXPECT_EQ(box(dlg)->isEnabled(), c.enabled) << c.file.constData();
        EXPECT_EQ(box(dlg)->text(), c.caption);
    }
}

TEST_P(StockSlipDlgTest, ContinueSavesAndStartsTheNextSlipKeepingRemarkAndApprover)
{
    open();
    CStockSlipDlg dlg;
    dlg.m_nMode = 2;
    dlg.initDialog();
    const QString first = dlg.m_strSlipNo;
    // Nothing to save: not even the question.
    PressButton(&dlg, u"continueButton"_s);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    // The slip has no line yet, so the same number stays in use and no further header is taken.
    EXPECT_EQ(dlg.m_strSlipNo, first);

    dlg.OnCatalogueClick(1);
    type(dlg, "docNoEdit", u"N1"_s);
    edit(dlg, "remarkEdit")->setText(u"备"_s);
    edit(dlg, "approverEdit")->setText(u"李四"_s);
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"continueButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实出库吗?"_s});
    EXPECT_FALSE(dlg.isEnded());
    // The saved slip is closed and the dialog goes on with another header, so first must be used
    // below to find the saved one.
    EXPECT_NE(dlg.m_strSlipNo, first);
    EXPECT_EQ(edit(dlg, "slipNoEdit")->text(), dlg.m_strSlipNo);
    EXPECT_EQ(dlg.m_nLineRowCount, 1);
    // The number belongs to one paper and is emptied, while the remark and the approver carry over
    // to the next slip.
    EXPECT_TRUE(edit(dlg, "docNoEdit")->text().isEmpty());
    EXPECT_EQ(edit(dlg, "remarkEdit")->text(), u"备"_s);
    EXPECT_EQ(edit(dlg, "approverEdit")->text(), u"李四"_s);
    db::Recordset rs(
        *theApp.m_pConnection,
        u"SELECT 备注, 批准人, 单据编号, 仓库代号 FROM 出入库单 WHERE 出入库单编码=%1"_s.arg(
            first));
    EXPECT_EQ(rs.value(0).toString(), u"备"_s);
    EXPECT_EQ(rs.value(1).toString(), u"李四"_s);
    EXPECT_EQ(rs.value(2).toString(), u"N1"_s);
    EXPECT_EQ(rs.value(3).toString(), u"001"_s);
    EXPECT_EQ(figure(u"出库数"_s), 1);
    // The piece that went out, A1, is taken off "A1,B2,", which leaves B2 without its comma.
    EXPECT_EQ(scalarOf(*theApp.m_pConnection, u"SELECT 产品编号 FROM 产品"_s).toString(), u"B2"_s);

    // The close box saves as 返回: the empty slip is voided, and the next opening reuses it.
    const QString second = dlg.m_strSlipNo;
    dlg.reject();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(scalarOf(*theApp.m_pConnection,
                       u"SELECT 备注 FROM 出入库单 WHERE 出入库单编码=%1"_s.arg(second))
                  .toString(),
              u"无效"_s);
    // This dialog has no m_nMode set and yet takes the number that the stock-out dialog gave back:
    // a void header serves either direction.
    CStockSlipDlg next;
    next.initDialog();
    EXPECT_EQ(next.m_strSlipNo, second);
}

TEST_P(StockSlipDlgTest, RefusedCellStopsTheSaveBeforeTheQuestion)
{
    open();
    CStockSlipDlg dlg;
    dlg.initDialog();
    dlg.OnCatalogueClick(1);
    // SetLineText() puts the text straight into the line, past the keys and the cell's edit box,
    // so it is the save that has to find the fault.
    dlg.SetLineText(1, u"数量"_s, u"12a"_s);
    PressButton(&dlg, u"cancelButton"_s);
    EXPECT_FALSE(dlg.isEnded());
    // The refusal is the single message, which shows that the question 确实入库吗? was not reached.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"数量:12a数据中有非法字符!"_s});
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"出入库明细"_s), 0);
    EXPECT_EQ(figure(u"仓库数"_s), 10);
    // The option file is part of the save, so a refused save must not leave one.
    EXPECT_FALSE(QFile::exists(m_shop->file(u"入库配置.txt"_s)));
}

TEST_P(StockSlipDlgTest, TypedDateAndQuantityAreCheckedBeforeTheQuestion)
{
    open();
    // February 2024 has 29 days, so the 30th is refused although it looks like a date, and so is
    // month 13. The message names the date by the slip's direction, 入库日期 or 出库日期, and repeats what
    // was typed.
    const struct
    {
        int mode;
        QString date;     // empty: the date as the slip opened
        QString quantity; // typed into the line's 数量 cell
        QString message;
    } cases[] = {
        {1, u"2024-2-30"_s, u"1"_s,
         u"入库日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
        {2, u"2024-2-30"_s, u"1"_s,
         u"出库日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
        {1, u"2024-13-1"_s, u"1"_s,
         u"入库日期:2024-13-1 不是有效的日期，正确的格式是2000-01-01。"_s},
        {1, QString(), u"-2"_s, u"数量:-2不能为负数！"_s},
        {2, QString(), u"-2"_s, u"数量:-2不能为负数！"_s},
        {1, QString(), u"2x"_s, u"数量:2x数据中有非法字符!"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        MessageBox::clear();
        CStockSlipDlg dlg;
        dlg.m_nMode = c.mode;
        dlg.initDialog();
        dlg.OnCatalogueClick(1);
        if (!c.date.isEmpty())
            type(dlg, "dateEdit", c.date);
        // The quantity is typed on the date cases too. Its 1 is good there, so the date is the one
        // thing left to refuse.
        typeInCell(dlg, 1, u"数量"_s, c.quantity);
        // The clerk moves on to the remark before saving.
        for (int col = 1; col < dlg.m_gridLines.GetColumnCount(); ++col) {
            if (dlg.m_gridLines.GetItemText(0, col) == u"产品名称"_s)
                dlg.m_gridLines.SetFocusCell(1, col);
        }
        // With the focus moved to the remark and the grid's cell to 产品名称, finding the clerk on the
        // refused field later proves that the dialog put him there.
        edit(dlg, "remarkEdit")->setFocus();
        const int logs = countOf(*theApp.m_pConnection, u"操作记录"_s);
        // Whatever the answer would be: the refusal comes first and no question follows.
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"cancelButton"_s);
        EXPECT_FALSE(dlg.isEnded());
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        // The clerk is put on what was refused.
        if (!c.date.isEmpty()) {
            EXPECT_TRUE(edit(dlg, "dateEdit")->hasFocus());
        } else {
            EXPECT_EQ(dlg.m_gridLines.GetFocusCell().row, 1);
            EXPECT_EQ(dlg.m_gridLines.GetItemText(0, dlg.m_gridLines.GetFocusCell().col),
                      u"数量"_s);
        }
        EXPECT_EQ(countOf(*theApp.m_pConnection, u"出入库明细"_s), 0);
        EXPECT_EQ(countOf(*theApp.m_pConnection, u"操作记录"_s), logs);
        EXPECT_EQ(figure(u"仓库数"_s), 10);
        EXPECT_EQ(figure(u"库存数"_s), 12);
        // The header keeps the date it was opened with: the refused text was not stored.
        EXPECT_EQ(
            scalarOf(*theApp.m_pConnection,
                     u"SELECT 日期 FROM 出入库单 WHERE 出入库单编码=%1"_s.arg(dlg.m_strSlipNo))
                .toDate(),
            QDate(2012, 5, 3));
        MessageBox::clear();
        // Ends the dialog directly. 返回 and the close box would both start the save again and meet
        // the same refusal.
        dlg.done(ui::IDCANCEL);
    }
}

TEST_P(StockSlipDlgTest, TypedQuantitiesCountInTheTotalAndTheSaveAlike)
{
    open();
    CStockSlipDlg dlg;
    dlg.m_nMode = 1;
    dlg.initDialog();
    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(1);
    typeInCell(dlg, 1, u"数量"_s, u"5"_s);
    // The second line still has its 1, so the total is 5 + 1 = 6; with 2.5 typed there it becomes
    // 7.5.
    EXPECT_EQ(edit(dlg, "totalEdit")->text(), u"6"_s);
    typeInCell(dlg, 2, u"数量"_s, u"2.5"_s);
    EXPECT_EQ(edit(dlg, "totalEdit")->text(), u"7.5"_s);
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"cancelButton"_s);
    ASSERT_TRUE(dlg.isEnded());
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实入库吗?"_s});
    EXPECT_DOUBLE_EQ(
        scalarOf(*theApp.m_pConnection, u"SELECT SUM(数量) FROM 出入库明细"_s).toDouble(), 7.5);
    // The save must use the typed figures and not the 1 each line began with: 10 + 7.5 = 17.5 and
    // 12 + 7.5 = 19.5.
    EXPECT_DOUBLE_EQ(figure(u"仓库数"_s), 17.5);
    EXPECT_DOUBLE_EQ(figure(u"库存数"_s), 19.5);
    EXPECT_DOUBLE_EQ(figure(u"入库数"_s), 7.5);
}

TEST_P(StockSlipDlgTest, PrintedSlipCarriesTitleHeadingSignatureAndItsColumns)
{
    open();
    // The title of the print comes from this text: 生产管理系统 gives way to the name of the slip, so
    // XX公司生产管理系统 prints as XX公司入库单.
    ASSERT_TRUE(text::writeLines(m_shop->file(u"Info.txt"_s), {u"XX公司生产管理系统"_s}));
    // Code 000 is the shop itself, which is why the heading reads 仓库:门店 although the shop fixture
    // is set to warehouse 001.
    theApp.m_pConnection->execute(u"UPDATE 产品 SET 仓库代号='000'"_s);
    // Slip 123 is the one this dialog reserves.
    theApp.m_pConnection->execute(
        u"INSERT INTO 出入库单 (出入库单编码, 备注) VALUES (123, '无效')"_s);
    CStockSlipDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_strSlipNo, u"123"_s);
    type(dlg, "docNoEdit", u"A7"_s);
    dlg.OnCatalogueClick(1);
    dlg.SetLineText(1, u"备注"_s, u"靠窗放"_s);
    edit(dlg, "approverEdit")->setText(u"李四"_s);
    // The test mode and the output path are static and outlive the dialog, so the mode is switched
    // off again right after the print.
    print::Printer::setTestMode(true);
    const QString pdf = m_shop->file(u"slip.pdf"_s);
    print::Printer::setTestOutput(pdf);
    // Confirms any dialog that the print button opens, so the job runs without a clerk.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"printButton"_s);
    print::Printer::setTestMode(false);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"XX公司入库单"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"仓库:门店"_s)) << text.toStdString();
    // The reader loses the digits of the number run pushed to the right edge; the whole heading
    // is pinned where it is composed.
    EXPECT_TRUE(text.contains(u"No:"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"-A"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"书桌(大)"_s));
    EXPECT_TRUE(text.contains(u"靠窗放"_s));
    EXPECT_TRUE(text.contains(u"制表人：张三"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"批准人：李四"_s));
    // 产品名称, 数量, 单位 and 备注; the reason, price and serials are not printed.
    int printed = 0;
    // Slots start at 1, and a slot without a printed column gives null. Counting the others shows
    // that no further column has slipped in.
    for (int c = 1; c < kPrintColumnSlots; ++c)
        printed += LastPrintJob().Column(c) ? 1 : 0;
    EXPECT_EQ(printed, 4);
    EXPECT_FALSE(text.contains(u"A7"_s + u"\n"_s + u"7"_s));
    EXPECT_FALSE(text.contains(u"入库\n"_s));
}

TEST_P(StockSlipDlgTest, ProductionOrderIsReadIntoTheSlipAndAdvancedByItsSave)
{
    // The edition flag is 0 and the warehouse is no materials store, the two conditions under
    // which the slip offers 读 production orders by its button.
    open(RIGHTS_ADMIN, 0, u"成品库"_s);
    const qint64 order =
        addRow(*theApp.m_pConnection, u"生产单"_s, u"生产单编码"_s, {{u"客户"_s, u"K1"_s}});
    const qint64 line = addRow(*theApp.m_pConnection, u"生产明细"_s, u"序号"_s,
                               {{u"生产单编码"_s, order},
                                {u"产品编码"_s, m_desk},
                                {u"产品类别"_s, u"仓库一办公桌"_s},
                                {u"产品名称"_s, u"书桌"_s},
                                {u"规格"_s, u"大"_s},
                                {u"单位"_s, u"张"_s},
                                {u"数量"_s, 2.0},
                                {u"完成情况"_s, u"未下料"_s},
                                {u"仓库代号"_s, u"001"_s}});
    CStockSlipDlg dlg;
    dlg.initDialog();
    // A lone 0 names nothing: the box is emptied.
    edit(dlg, "searchEdit")->setText(u"0"_s);
    PressButton(&dlg, u"readOrderButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请输入生产单编码或单据编号"_s});
    EXPECT_TRUE(edit(dlg, "searchEdit")->text().isEmpty());
    EXPECT_EQ(dlg.m_nLineRowCount, 1);

    // Typed before the order is read. This date, and not that of the clock, must end up as the
    // order line's 入库日期 after the save.
    type(dlg, "dateEdit", u"2012-05-09"_s);
    edit(dlg, "searchEdit")->setText(QString::number(order));
    PressButton(&dlg, u"readOrderButton"_s);
    ASSERT_EQ(dlg.m_nLineRowCount, 2);
    // The order's customer K1 fills both the reason and the serial of the line.
    EXPECT_EQ(dlg.LineText(1, u"理由"_s), u"K1"_s);
    EXPECT_EQ(dlg.LineText(1, u"产品编号"_s), u"K1"_s);
    EXPECT_EQ(dlg.LineText(1, u"数量"_s), u"2"_s);
    // Asks the database anew at each call, so the state can be compared before and after the save.
    const auto state = [&] {
        return scalarOf(*theApp.m_pConnection,
                        u"SELECT 完成情况 FROM 生产明细 WHERE 序号=%1"_s.arg(line))
            .toString();
    };
    // Reading the order changes nothing in it. The line goes to 已完成 with the save, so a slip that
    // is given up leaves the order as it was.
    EXPECT_EQ(state(), u"未下料"_s);

    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"cancelButton"_s);
    ASSERT_TRUE(dlg.isEnded());
    EXPECT_EQ(state(), u"已完成"_s);
    EXPECT_EQ(
        scalarOf(*theApp.m_pConnection, u"SELECT 入库日期 FROM 生产明细 WHERE 序号=%1"_s.arg(line))
            .toDate(),
        QDate(2012, 5, 9));
    // The 10 in the warehouse and the 2 of the order.
    EXPECT_EQ(figure(u"仓库数"_s), 12);
}

TEST_P(StockSlipDlgTest, GoodsReceiptReplacesTheLinesOfAMaterialsSlip)
{
    // 材料库 is a materials store, so the receipt button takes the place of the order button.
    open(RIGHTS_ADMIN, 0, u"材料库"_s);
    addRow(*theApp.m_pConnection, u"进货明细"_s, u"序号"_s,
           {{u"进货单编码"_s, 31},
            {u"产品编码"_s, m_desk},
            {u"产品类别"_s, u"仓库一办公桌"_s},
            {u"产品"_s, u"书桌"_s},
            {u"单位"_s, u"张"_s},
            {u"数量"_s, 4.0},
            {u"单价"_s, 6.5},
            {u"仓库代号"_s, u"002"_s}});
    CStockSlipDlg dlg;
    dlg.initDialog();
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"readOrderButton"_s)->isHidden());
    // Clears the box, so lines from the catalogue would read 是. The receipt's line must read 否 all
    // the same.
    box(dlg)->click();
    dlg.OnCatalogueClick(1);
    dlg.OnCatalogueClick(1);
    edit(dlg, "searchEdit")->setText(u"31"_s);
    PressButton(&dlg, u"readReceiptButton"_s);
    // One line under the captions: the two lines added by hand are gone, not joined by a third.
    ASSERT_EQ(dlg.m_nLineRowCount, 2);
    EXPECT_EQ(dlg.LineText(1, u"理由"_s), u"进货入库"_s);
    EXPECT_EQ(dlg.LineText(1, u"内部调整"_s), u"否"_s);
    EXPECT_EQ(dlg.LineText(1, u"数量"_s), u"4"_s);
    // The warehouse is that of the receipt row, 002, and not the shop's current 001.
    EXPECT_EQ(dlg.LineText(1, u"仓库名称"_s), u"仓库二"_s);
}

TEST_P(StockSlipDlgTest, CatalogueFirstFillFindAndNewProduct)
{
    open(kOperatorRights);
    // With the desk this makes 60 products of warehouse 001, more than the first fill shows, split
    // over two categories.
    for (int i = 2; i <= 60; ++i)
        addRow(*theApp.m_pConnection, u"产品"_s, u"产品编码"_s,
               {{u"产品类别"_s, i % 2 ? u"仓库一办公桌"_s : u"仓库一柜"_s},
                {u"产品名称"_s, u"柜%1"_s.arg(i)},
                {u"仓库代号"_s, u"001"_s},
                {u"序号"_s, i}});
    // Another warehouse's product is not listed for this operator.
    addRow(*theApp.m_pConnection, u"产品"_s, u"产品编码"_s,
           {{u"产品类别"_s, u"仓库二"_s}, {u"产品名称"_s, u"别处"_s}, {u"仓库代号"_s, u"002"_s}});
    CStockSlipDlg dlg;
    dlg.initDialog();
    // The captions and 51 products. The 52nd product read is the one beyond those shown.
    EXPECT_EQ(dlg.m_nCatalogueRowCount, 52);
    EXPECT_TRUE(dlg.m_bFirstFillDone);
    // The first fill reads one product more than it shows, not the whole catalogue.
    EXPECT_EQ(dlg.m_pane.RowsRead(), 52);
    dlg.OnCategorySelChanging(nullptr);
    // Filling by category with no item chosen lists the captions and the operator's 60 products,
    // and then nothing is read in excess.
    EXPECT_EQ(dlg.m_nCatalogueRowCount, 61);
    EXPECT_EQ(dlg.m_pane.RowsRead(), 60);

    // No category yet: no form.
    dlg.m_strCategoryPath.clear();
    PressButton(&dlg, u"addProductButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择一个类别!"_s});
    EXPECT_TRUE(ui::Dialog::modalRuns().isEmpty());

    // 查找 searches the hidden columns too.
    edit(dlg, "searchEdit")->setText(u"shuzh"_s);
    // shuzh occurs in the desk's 拼音码, shuzhuo, and not in its name.
    PressButton(&dlg, u"findButton"_s);
    ASSERT_EQ(dlg.m_nCatalogueRowCount, 2);
    EXPECT_EQ(dlg.CatalogueText(1, u"产品名称"_s), u"书桌"_s);
    edit(dlg, "searchEdit")->setText(u"别处"_s);
    PressButton(&dlg, u"findButton"_s);
    // The product exists, but in warehouse 002, which this operator has no right for. A search
    // must not get round the filter, so just the captions are left.
    EXPECT_EQ(dlg.m_nCatalogueRowCount, 1);
}

TEST_P(StockSlipDlgTest, CaptionFileNamesTheColumnsItHasLinesFor)
{
    open();
    // The first line of the file names column 1, so its seven lines reach column 7. From column 8
    // on the built-in captions stay, as the checks of 单位 and 单价 show.
    text::writeLines(m_shop->file(u"出入库明细显示字段.txt"_s),
                     {u"行"_s, u"单"_s, u"日"_s, u"码"_s, u"类"_s, u"品名"_s, u"件数"_s});
    CStockSlipDlg dlg;
    dlg.initDialog();
    EXPECT_EQ(dlg.m_strLineCaptions[6], u"品名"_s);
    EXPECT_EQ(dlg.m_strLineCaptions[7], u"件数"_s);
    EXPECT_EQ(dlg.m_strLineCaptions[8], u"单位"_s);
    EXPECT_EQ(dlg.m_strLineCaptions[18], u"单价"_s);
    EXPECT_EQ(dlg.m_gridLines.GetItemText(0, 7), u"件数"_s);
    // Column 4 holds the product's key. It is kept at width 0, so naming it in the file does not
    // bring it into view.
    EXPECT_EQ(dlg.m_gridLines.GetColumnWidth(4), 0);
    EXPECT_GT(dlg.m_gridLines.GetColumnWidth(6), 0);
}

TEST_P(StockSlipDlgTest, NewProductJoinsTheCatalogueAndTheSlip)
{
    open();
    addRow(*theApp.m_pConnection, u"产品"_s, u"产品编码"_s,
           {{u"产品类别"_s, u"仓库一办公桌"_s}, {u"产品名称"_s, u"高柜"_s}, {u"序号"_s, 9}});
    CStockSlipDlg dlg;
    dlg.m_nMode = 1;
    dlg.initDialog();
    QTreeWidget* tree = dlg.findChild<QTreeWidget*>(u"tree"_s);
    // The path through the tree is 全部, 仓库一, 办公桌, as the category file lists them.
    QTreeWidgetItem* desks = tree->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(desks->text(0), u"办公桌"_s);
    dlg.OnCategorySelChanging(desks);
    EXPECT_EQ(dlg.m_strCategoryPath, u"仓库一办公桌"_s);
    // The captions, the desk and 高柜. Their 序号 are 1 and 9, so a new number of 2 can be told from
    // the 10 that the largest would give.
    ASSERT_EQ(dlg.m_nCatalogueRowCount, 3);
    // The current row is the first: the new product's 序号 is its 序号 + 1, not the largest + 1.
    ui::Dialog::setModalHandler([](ui::Dialog& form) {
        form.findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"方凳"_s);
        form.findChild<QLineEdit*>(u"warehouseQtyEdit"_s)->setText(u"5"_s);
        form.findChild<QPushButton*>(u"okButton"_s)->click();
        return form.isEnded() ? form.endResult() : int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"addProductButton"_s);
    ASSERT_EQ(dlg.m_nCatalogueRowCount, 4);
    ASSERT_EQ(dlg.m_nLineRowCount, 2);
    db::Recordset rs(*theApp.m_pConnection,
                     u"SELECT 产品编码, 产品类别, 序号, 库存数 FROM 产品 WHERE 产品名称='方凳'"_s);
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.value(1).toString(), u"仓库一办公桌"_s);
    EXPECT_EQ(rs.value(2).toInt(), 2);
    // The 5 typed as the warehouse count has to reach 库存数 too, although the form's handler fills
    // in nothing else but the name.
    EXPECT_EQ(rs.value(3).toDouble(), 5);
    EXPECT_EQ(dlg.LineText(1, u"产品编码"_s), rs.value(0).toString());
    // The new product is put at the end of the catalogue, row 3, without regard to its 序号 of 2.
    EXPECT_EQ(dlg.CatalogueText(3, u"产品编码"_s).trimmed(), rs.value(0).toString());
    EXPECT_EQ(dlg.LineText(1, u"产品名称"_s), u"方凳"_s);
    // The slip's line starts at 1 piece like any other; the 5 belongs to the product's opening
    // count.
    EXPECT_EQ(dlg.LineText(1, u"数量"_s), u"1"_s);
    EXPECT_EQ(dlg.LineText(1, u"理由"_s), u"入库"_s);
    EXPECT_EQ(dlg.LineText(1, u"出入库单编码"_s), dlg.m_strSlipNo);
}

TEST_P(StockSlipDlgTest, FoundProductShowsItsPictureUntilAProductIsClicked)
{
    open();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The picture is built in memory as PNG bytes, so the case needs no image file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    {
        // The inner block ends the recordset before the dialog opens its own on the same
        // connection.
        db::Recordset rs(*theApp.m_pConnection,
                         u"SELECT * FROM 产品 WHERE 产品编码=%1"_s.arg(m_desk));
        rs.setValue(u"图片"_s, bytes);
        rs.update();
    }
    CStockSlipDlg dlg;
    dlg.initDialog();
    edit(dlg, "searchEdit")->setText(u"书"_s);
    PressButton(&dlg, u"findButton"_s);
    EXPECT_TRUE(dlg.m_picture.IsLoaded());
    // Clicking the very product whose picture is shown still clears it, so a picture on view comes
    // from a search and not from the catalogue.
    dlg.OnCatalogueClick(1);
    EXPECT_FALSE(dlg.m_picture.IsLoaded());
}

// The missing logo is told once in the whole run, however often and in whichever slip dialog the
// frame is painted.
TEST(StockSlipLogo, MissingLogoIsReportedOncePerRun)
{
    // A plain TEST does not use the class above, so its SetUp() does not run and the clock and the
    // messages are set here.
    platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
    MessageBox::clear();
    ShopFixture shop;
    for (int i = 0; i < 2; ++i) {
        CStockSlipDlg dlg;
        dlg.initDialog();
        // QWidget::grab() paints the dialog without showing it. Two paints in each of two dialogs
        // make four chances to report.
        dlg.grab();
        dlg.grab();
    }
    int reports = 0;
    for (const MessageBox::Shown& box : MessageBox::shown())
        reports += box.caption == u"CPicture Error"_s ? 1 : 0;
    EXPECT_EQ(reports, 1);
    MessageBox::clear();
}

TEST_P(StockSlipDlgTest, ControlsFollowTheDialogSizeAndTheSplitters)
{
    open();
    CStockSlipDlg dlg;
    dlg.initDialog();
    // Qt holds back the resize event of a hidden widget until it is shown, so the layout can be
    // followed only on a visible dialog.
    dlg.show();
    QCoreApplication::processEvents();
    const auto at = [&](int id) { return dlg.GetDlgItem(id)->geometry(); };
    const int ids[] = {2, 1000, 1001, 1003, 1098, 1101, 1103, 1066};
    QMap<int, QRect> before;
    for (int id : ids)
        before.insert(id, at(id));
    // The two growths differ, so a control that followed the wrong direction would show a wrong
    // figure.
    dlg.resize(dlg.size() + QSize(100, 60));
    QCoreApplication::processEvents();
    const struct
    {
        int id;
        QPoint moved;
        QSize grown;
    } cases[] = {
        {2, {100, 60}, {0, 0}},    // 返回 moves with the corner
        {1000, {0, 0}, {0, 60}},   // the tree grows down
        {1001, {0, 0}, {100, 0}},  // the catalogue widens
        {1003, {0, 0}, {100, 60}}, // the lines grow both ways
        {1098, {0, 60}, {100, 0}}, // the search box widens and moves down
        {1101, {100, 0}, {0, 0}},  // the date moves right
        {1103, {0, 60}, {0, 0}},   // the picture moves down
        {1066, {0, 60}, {100, 0}},
    };
    for (const auto& c : cases) {
        // Positions are compared with those taken before the change, so the table holds for
        // whatever size the dialog opens at.
        EXPECT_EQ(at(c.id).topLeft() - before[c.id].topLeft(), c.moved) << c.id;
        EXPECT_EQ(at(c.id).size() - before[c.id].size(), c.grown) << c.id;
    }

    // Both bars exist after the first size change; dragging them moves their neighbours.
    const QList<CSplitterBar*> bars = dlg.findChildren<CSplitterBar*>();
    ASSERT_EQ(bars.size(), 2);
    // The order in which the bars are found is not relied on; the orientation tells which is
    // which.
    CSplitterBar* vertical = bars[0]->orientation() == SPLITBAR_VERTICAL ? bars[0] : bars[1];
    CSplitterBar* horizontal = vertical == bars[0] ? bars[1] : bars[0];
    const QRect tree = at(1000);
    const QRect catalogue = at(1001);
    const QRect lines = at(1003);
    // Sends the bar's own signal in place of a mouse drag. The argument is the distance moved, so
    // the tree gains 30 and its two neighbours start 30 further right.
    Q_EMIT vertical->moved(30);
    EXPECT_EQ(at(1000).width(), tree.width() + 30);
    EXPECT_EQ(at(1001).left(), catalogue.left() + 30);
    EXPECT_EQ(at(1003).left(), lines.left() + 30);
    Q_EMIT horizontal->moved(20);
    EXPECT_EQ(at(1001).height(), catalogue.height() + 20);
    EXPECT_EQ(at(1003).top(), lines.top() + 20);
    // The bottom edge stays, so the lines give up the 20 that the catalogue gains.
    EXPECT_EQ(at(1003).bottom(), lines.bottom());
    dlg.hide();
}

TEST_P(StockSlipDlgTest, NavigationOpensTheSlipOfItsMode)
{
    open();
    RegisterInventoryDialogs();
    ASSERT_TRUE(IsDialogRegistered(u"CStockSlipDlg"_s));
    QStringList titles;
    // Notes the title and cancels at once, so each run ends without a clerk and without a line on
    // the slip.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        titles.append(d.windowTitle());
        return int(ui::IDCANCEL);
    });
    for (int mode : {1, 2}) {
        // The registry makes the dialog itself, so the mode can reach it only through these
        // members.
        DialogMembers members;
        members.nMode = mode;
        RunRegisteredDialog(u"CStockSlipDlg"_s, nullptr, members);
    }
    EXPECT_EQ(titles, (QStringList{u"入库"_s, u"出库"_s}));
    // The registry outlives the case, so the name is taken out again for the cases that follow.
    UnregisterDialog(u"CStockSlipDlg"_s);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, StockSlipDlgTest, shopEngines(), ShopEngineName());

/*
 * Drives the document query dialog as an operator would, by clicks on grid cells and presses on
 * named buttons, and checks the lists, buttons, messages and stored rows that follow. A test
 * usually adds its rows, opens the dialog with openQuery, then clicks a document and one of its
 * lines, since the command buttons depend on that selection. Questions and amount boxes are
 * answered in advance, by queued answers or a modal handler, because a press runs the whole
 * command before it returns. Row 0 of both grids holds the column titles, so documents and lines
 * count from 1.
 */
#include "documents/DocumentQueryDlg.h"
#include "DocumentRows.h"
#include "PressButton.h"
#include "ScopedPaceClock.h"
#include "ShopTest.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "documents/DocumentDialogs.h"
#include "documents/rules/CreditSettlement.h"
#include "masterdata/rules/PartnerSaver.h"
#include "platform/clock/Clock.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "posting/CashLedger.h"
#include "ui/AmountDlg.h"
#include "ui/DispatchRegistry.h"
#include "ui/Progress.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// kLight marks 现金 lines and is also the line grid's background after a content search; kDark marks
// 赊帐 lines and 入库 slips.
const QColor kLight(204, 232, 207);
const QColor kDark(70, 160, 80);

// A TEST_P runs on both engines, a TEST_F on SQLite. The shop: operator 张三, warehouses 001 and
// 002, the edition flag clear, the clock at 2024-3-7 and a ledger holding 现金 500, 债权 300.
class DocumentQueryDlgTest : public ShopTest
{
protected:
    // Opens the shop with a set clock, on which the opening range and the 7-day query rest. The
    // ledger row is made after the shop because it needs the open database; the cash figures
    // expected below start from its 500.
    void SetUp() override
    {
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.simpleEdition = 0;
        options.warehouses = {{u"001"_s, u"仓库一"_s}, {u"002"_s, u"仓库二"_s}};
        openShop(options, QDateTime(QDate(2024, 3, 7), QTime(10, 30)));
        // Without a shop there is no database, so the ledger statements must not run.
        if (!m_shop)
            return;
        const qint64 row = EnsureLedgerBalanceRow(db(), platform::Clock::now());
        db().execute(u"UPDATE 收支明细表 SET 现金=500, 债权=300, 债务=0 WHERE 序号=%1"_s.arg(row));
    }
    qint64 addSale(const QString& date, double due, double paid,
                   const QMap<QString, QVariant>& more = {})
    {
        return documentrows::addSale(db(), date, due, paid, more);
    }
    qint64 addLine(qint64 sale, double quantity, double price, const QString& settled,
                   const QMap<QString, QVariant>& more = {})
    {
        return documentrows::addSaleLine(db(), sale, quantity, price, settled, more);
    }
    // Sets what the dialog's caller would set and then runs the set-up directly, without a modal
    // loop, so the test keeps control. The order matters: the set-up works from the title, table
    // and filter.
    static void openQuery(CDocumentQueryDlg& dlg, const QString& title, const QString& table,
                          const QString& filter = QString())
    {
        dlg.m_strTitle = title;
        dlg.m_strTable = table;
        dlg.m_strFilter = filter;
        dlg.initDialog();
    }
    // qobject_cast gives null when the control is no push button, and the tests use the result at
    // once, so the id must name one.
    static QPushButton* button(CDocumentQueryDlg& dlg, int id)
    {
        return qobject_cast<QPushButton*>(dlg.control(id));
    }
    static QLineEdit* edit(CDocumentQueryDlg& dlg, int id)
    {
        return qobject_cast<QLineEdit*>(dlg.control(id));
    }
    // The keys of the listed documents, from their hidden column.
    static QStringList listedKeys(const CDocumentQueryDlg& dlg)
    {
        // Starts at row 1 to pass over the titles. m_nHeaderRowCount includes that row, so one
        // listed document makes a count of 2.
        QStringList keys;
        for (int r = 1; r < dlg.m_nHeaderRowCount; ++r)
            keys.append(dlg.m_gridHeaders.GetItemText(r, 1));
        return keys;
    }
    static QStringList lineSlot(const CDocumentQueryDlg& dlg, int slot)
    {
        // LineText takes the slot, which is the field's place in the table, and not the grid
        // column. Slot 20 of a sale is 金额 although the grid shows it in column 10, so expectations
        // do not depend on the swaps.
        QStringList texts;
        for (int r = 1; r < dlg.m_nLineRowCount; ++r)
            texts.append(dlg.LineText(r, slot));
        return texts;
    }
    static int rowOfKey(const CDocumentQueryDlg& dlg, qint64 key)
    {
        // indexOf gives -1 for a key that is not listed, which becomes 0, the title row; a found
        // index of 0 becomes grid row 1.
        return int(listedKeys(dlg).indexOf(QString::number(key))) + 1;
    }
    static void clickDocument(CDocumentQueryDlg& dlg, qint64 key, int column = 2)
    {
        const int row = rowOfKey(dlg, key);
        // A fatal assertion leaves this helper and not the test, so after a missing key the caller
        // goes on without a new click.
        ASSERT_GE(row, 1) << key;
        dlg.m_gridHeaders.SetFocusCell(row, column);
    }
    static void clickLine(CDocumentQueryDlg& dlg, int row, int column = 2)
    {
        dlg.m_gridLines.SetFocusCell(row, column);
    }
    // The amount box answered with that text (its plain mode checked on the way).
    void answerAmountBox(const QString& text, int* mode = nullptr)
    {
        // The handler takes the place of the modal loop. It copies the text but keeps the caller's
        // mode pointer, so that int must live until the box has run.
        ui::Dialog::setModalHandler([text, mode](ui::Dialog& d) {
            auto* box = qobject_cast<CAmountDlg*>(&d);
            // A dialog of another class is cancelled and cannot pass for an answered amount box.
            if (!box)
                return int(ui::IDCANCEL);
            if (mode)
                *mode = box->m_nMode;
            // A new price is typed into another edit than an amount or a quantity, so the edit's
            // name follows the mode set for the box.
            const char* name = box->m_nMode == AMOUNTDLG_NEWPRICE ? "newValueEdit" : "valueEdit";
            box->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
            box->OnOK();
            // If OnOK has not ended the box, a cancel is reported, because nothing would answer it
            // a second time.
            return box->isEnded() ? box->endResult() : int(ui::IDCANCEL);
        });
    }
};

TEST_P(DocumentQueryDlgTest, OpensOnTheCurrentMonthWithoutVoidDocuments)
{
    // Of the five sales 2-29 lies before the range, 3-8 after it and 3-5 is void. The other two
    // owe 100 - 40 and nothing, hence the balance of 60.
    addSale(u"2024-2-29"_s, 10, 0);
    const qint64 open = addSale(u"2024-3-1"_s, 100, 40);
    addSale(u"2024-3-5"_s, 70, 0, {{u"备注"_s, u"无效"_s}});
    const qint64 paid = addSale(u"2024-3-7"_s, 25.5, 25.5);
    addSale(u"2024-3-8"_s, 10, 0);

    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    // Fatal, because a refused set-up ends the dialog and leaves nothing for the checks below.
    ASSERT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.windowTitle(), u"销售单查询"_s);
    EXPECT_EQ(qobject_cast<QGroupBox*>(dlg.control(1007))->title(), u"销售单"_s);
    EXPECT_EQ(dlg.m_strDateFrom, u"2024-3-01"_s);
    EXPECT_EQ(dlg.m_strDateTo, u"2024-3-7"_s);
    EXPECT_EQ(listedKeys(dlg), (QStringList{QString::number(open), QString::number(paid)}));
    EXPECT_DOUBLE_EQ(dlg.m_dBalance, 60);
    EXPECT_EQ(edit(dlg, 1011)->text(), u"60"_s);
    EXPECT_EQ(dlg.m_gridHeaders.GetItemText(0, 0), u"序号"_s);
    EXPECT_EQ(dlg.m_gridHeaders.GetColumnWidth(0), 40);
    // A hidden column has width 0 but keeps its texts; listedKeys reads the keys from column 1
    // that way.
    for (int hidden : {1, 8, 9, 11})
        EXPECT_EQ(dlg.m_gridHeaders.GetColumnWidth(hidden), 0) << hidden;
    EXPECT_GT(dlg.m_gridHeaders.GetColumnWidth(3), 0);
    // The set-up's log row: the mode as module, no content.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作模块='销售单查询' AND "
                     u"(操作内容 IS NULL OR 操作内容='') AND 操作员='张三'"_s)
                  .toInt(),
              1);

    // Buttons at the end of set-up.
    EXPECT_EQ(button(dlg, 5)->text(), u"客户查询"_s);
    EXPECT_FALSE(button(dlg, 5)->isHidden());
    // Nothing is clicked yet, so the line commands are hidden, while the two settling buttons
    // below are shown but disabled. isHidden is asked and not isVisible, because the dialog is not
    // shown here and Qt would call its children invisible.
    for (int id : {1088, 1089, 1178, 1179})
        EXPECT_TRUE(button(dlg, id)->isHidden()) << id;
    for (int id : {1092, 1093}) {
        EXPECT_FALSE(button(dlg, id)->isHidden()) << id;
        EXPECT_FALSE(button(dlg, id)->isEnabled()) << id;
    }
    EXPECT_EQ(edit(dlg, 1090)->text(), u"1"_s);
}

TEST_F(DocumentQueryDlgTest, RightsWarehousesAndTheEditionFlagDecideWhatIsListed)
{
    // One sale in each warehouse tells the cases apart: the bit for 001 lists the first alone,
    // while the edition flag or the administrator's rights list both.
    const qint64 first = addSale(u"2024-3-2"_s, 10, 0);
    const qint64 second = addSale(u"2024-3-3"_s, 20, 0, {{u"仓库代号"_s, u"002"_s}});
    const QString one = QString::number(first);
    const QString both = one + u',' + QString::number(second);
    struct Case
    {
        int rights;
        int simpleEdition;
        bool opens;
        QString listed;
    } cases[] = {
        {RIGHT_SALES_QUERY | RIGHT_WAREHOUSE, 0, true, one},
        {RIGHT_SALES_QUERY | RIGHT_WAREHOUSE, 1, true, both},
        {RIGHTS_ADMIN, 0, true, both},
        {RIGHT_SALES_QUERY, 0, false, {}},                      // no warehouse bit
        {RIGHT_PURCHASE_QUERY | RIGHT_WAREHOUSE, 0, false, {}}, // another mode's right
        {RIGHT_WAREHOUSE, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        SCOPED_TRACE(c.simpleEdition);
        // Drops the messages of earlier cases, since a refused case expects exactly one.
        MessageBox::clear();
        // Rights and edition are globals, so they are set before the dialog opens and its set-up
        // checks them.
        g_nUserRights = c.rights;
        theApp.m_bSimpleEdition = c.simpleEdition;
        CDocumentQueryDlg dlg;
        openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
        EXPECT_EQ(dlg.isEnded(), !c.opens);
        if (c.opens) {
            EXPECT_TRUE(MessageBox::shown().isEmpty());
            EXPECT_EQ(listedKeys(dlg).join(u','), c.listed);
        } else {
            // Fatal, because the checks below index the first message.
            ASSERT_EQ(MessageBox::shown().size(), 1);
            EXPECT_EQ(MessageBox::shown()[0].text, u"无此操作权限!"_s);
            EXPECT_EQ(MessageBox::shown()[0].caption, u"提示"_s);
        }
    }
}

TEST_F(DocumentQueryDlgTest, LinesShowAmountsPaddedAndRowsTintedBySettlement)
{
    // 3 × 12 and 2 × 12.5 give 36 and 25, together 61, and a quantity of 5. The second line is
    // stored with 金额 0 and yet shows 25.00, as the shown amount is quantity times price.
    const qint64 sale = addSale(u"2024-3-5"_s, 61, 0);
    addLine(sale, 3, 12, u"现金"_s);
    addLine(sale, 2, 12.5, u"赊帐"_s, {{u"金额"_s, 0}});
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    QList<int> progress;
    // Holds the list by reference, so the handler is taken away below before the list goes out of
    // scope.
    SetProgressHandler([&progress](int position) { progress.append(position); });
    {
        const ScopedPaceClock withinAFrame; // stands still: the lines are listed within a frame
        clickDocument(dlg, sale);
    }
    SetProgressHandler({});
    // A sale's few lines, listed within a frame, never show the bar (it would flash unseen).
    EXPECT_EQ(progress, QList<int>{0});
    EXPECT_EQ(lineSlot(dlg, 9), (QStringList{u"12.00"_s, u"12.50"_s}));
    EXPECT_EQ(lineSlot(dlg, 20), (QStringList{u"36.00"_s, u"25.00"_s}));
    // 金额 shows in column 10, 规格 in column 6; the key and 结帐情况 are hidden.
    EXPECT_EQ(dlg.m_gridLines.GetItemText(0, 10), u"金额"_s);
    EXPECT_EQ(dlg.m_gridLines.GetItemText(0, 6), u"规格"_s);
    EXPECT_EQ(dlg.m_gridLines.GetColumnWidth(1), 0);
    EXPECT_EQ(dlg.m_gridLines.GetColumnWidth(11), 0);
    EXPECT_EQ(dlg.m_gridLines.GetItemFormat(1, 10), 0x812u);
    // Columns 5 and 7 are looked at, neither of them the settlement cell: the tint covers other
    // cells of the row too.
    EXPECT_EQ(dlg.m_gridLines.GetCellBackColor(1, 5), kLight);
    EXPECT_EQ(dlg.m_gridLines.GetCellBackColor(2, 7), kDark);
    EXPECT_DOUBLE_EQ(dlg.m_dQuantityTotal, 5);
    EXPECT_DOUBLE_EQ(dlg.m_dAmountTotal, 61);
    EXPECT_DOUBLE_EQ(dlg.m_dBalance, 61);
}

TEST_F(DocumentQueryDlgTest, ClicksSetTheCommandButtons)
{
    // The first sale owes 100 - 40 = 60 and has a 现金 and a 赊帐 line; the second owes nothing.
    // Between them they bring out the button states checked below.
    const qint64 open = addSale(u"2024-3-2"_s, 100, 40);
    addLine(open, 1, 60, u"现金"_s);
    addLine(open, 1, 40, u"赊帐"_s);
    const qint64 settled = addSale(u"2024-3-3"_s, 50, 50);
    addLine(settled, 1, 50, u"现金"_s);
    struct Case
    {
        int rights;
        int simpleEdition;
        // Whether 1178 and 1179 are shown follows the edition flag, whether they are enabled
        // follows the finance right. The last case has them hidden and yet enabled, so neither
        // state can be derived from the other.
        bool correctionsShown;
        bool correctionsEnabled; // after a click on the 赊帐 line
    } cases[] = {
        {RIGHT_SALES_QUERY | RIGHT_FINANCE | RIGHT_WAREHOUSE, 0, true, true},
        {RIGHTS_ADMIN, 0, true, false}, // 99 does not hold the finance bit
        {RIGHT_SALES_QUERY | RIGHT_WAREHOUSE, 0, true, false},
        {RIGHT_SALES_QUERY | RIGHT_FINANCE | RIGHT_WAREHOUSE, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        SCOPED_TRACE(c.simpleEdition);
        g_nUserRights = c.rights;
        theApp.m_bSimpleEdition = c.simpleEdition;
        CDocumentQueryDlg dlg;
        openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
        // The document click shows the line commands but leaves them disabled until a line is
        // picked as well.
        clickDocument(dlg, open);
        EXPECT_EQ(dlg.SelectedDocumentKey(), open);
        EXPECT_DOUBLE_EQ(dlg.m_dBalance, 60);
        EXPECT_TRUE(button(dlg, 1092)->isEnabled());
        EXPECT_TRUE(button(dlg, 1093)->isEnabled());
        for (int id : {1088, 1089}) {
            EXPECT_FALSE(button(dlg, id)->isHidden()) << id;
            EXPECT_FALSE(button(dlg, id)->isEnabled()) << id;
        }
        EXPECT_EQ(button(dlg, 1178)->isHidden(), !c.correctionsShown);
        EXPECT_FALSE(button(dlg, 1178)->isEnabled());

        clickLine(dlg, 2); // the 赊帐 line
        EXPECT_EQ(dlg.m_nSelectedLine, 2);
        EXPECT_TRUE(button(dlg, 1088)->isEnabled());
        EXPECT_TRUE(button(dlg, 1089)->isEnabled());
        EXPECT_EQ(button(dlg, 1178)->isEnabled(), c.correctionsEnabled);
        EXPECT_EQ(button(dlg, 1179)->isEnabled(), c.correctionsEnabled);
        // The corrections are for credit lines, so moving to the 现金 line disables them again.
        clickLine(dlg, 1); // a 现金 line
        EXPECT_FALSE(button(dlg, 1178)->isEnabled());

        // Column 3 is the amount due, and the clicked cell's text becomes the search text, here
        // 50. This sale is settled, so settling is disabled and the corrections are hidden
        // whatever the case's rights.
        clickDocument(dlg, settled, 3);
        EXPECT_EQ(dlg.m_strSearch, u"50"_s);
        EXPECT_FALSE(button(dlg, 1092)->isEnabled());
        EXPECT_FALSE(button(dlg, 1093)->isEnabled());
        EXPECT_TRUE(button(dlg, 1178)->isHidden());
        EXPECT_TRUE(button(dlg, 1179)->isHidden());
        EXPECT_DOUBLE_EQ(dlg.m_dBalance, 0);
    }
}

TEST_F(DocumentQueryDlgTest, StockSlipsShowTheirNumberAndLeaveOutAutomaticRows)
{
    // Gives the line grid its titles, one on each line of the file: the second, 单号, is expected
    // over column 2. It has to exist before the dialog is set up.
    ASSERT_TRUE(text::writeLines(theApp.m_strAppFolder + u"出入库明细显示字段.txt"_s,
                                 {u"编号"_s, u"单号"_s, u"日子"_s}));
    const qint64 slip = addRow(db(), u"出入库单"_s, u"出入库单编码"_s,
                               {{u"日期"_s, u"2024-3-2"_s}, {u"出入库"_s, u"入库"_s}});
    addRow(db(), u"出入库单"_s, u"出入库单编码"_s,
           {{u"日期"_s, u"2024-3-2"_s}, {u"出入库"_s, u"出库"_s}});
    const QMap<QString, QVariant> line{{u"出入库单编码"_s, slip},
                                       {u"出入库"_s, u"入库"_s},
                                       {u"日期"_s, u"2024-3-2"_s},
                                       {u"单据编号"_s, u"RK-7"_s}};
    addRow(db(), u"出入库明细"_s, u"序号"_s, line);
    QMap<QString, QVariant> automatic = line;
    // The row equals the listed line in all but the document key, so the 0 alone can keep it out.
    automatic[u"出入库单编码"_s] = 0;
    addRow(db(), u"出入库明细"_s, u"序号"_s, automatic);

    CDocumentQueryDlg dlg;
    openQuery(dlg, u"出入库单查询"_s, u"出入库单"_s, u"入库"_s);
    // The window title follows the filter and reads 入库单查询, while the table name stays as it was
    // passed.
    EXPECT_EQ(dlg.windowTitle(), u"入库单查询"_s);
    EXPECT_EQ(dlg.m_strTable, u"出入库单"_s);
    EXPECT_EQ(listedKeys(dlg), QStringList{QString::number(slip)});
    EXPECT_EQ(dlg.m_gridHeaders.GetColumnWidth(6), 0);
    EXPECT_EQ(dlg.m_gridHeaders.GetColumnWidth(7), 0);
    EXPECT_EQ(dlg.m_nLineRowCount, 2); // the automatic row is not listed
    // Column 11 shows field 17, 单据编号, through this mode's column swap.
    EXPECT_EQ(dlg.m_gridLines.GetItemText(1, 11), u"RK-7"_s);
    EXPECT_EQ(dlg.m_gridLines.GetItemText(0, 2), u"单号"_s);
    EXPECT_EQ(dlg.m_gridLines.GetCellBackColor(1, 2), kDark); // 入库
    // The settling buttons, the balance and the partner query are among the controls a stock slip
    // does without.
    for (int id : {1092, 1093, 1095, 1011, 5})
        EXPECT_TRUE(dlg.control(id)->isHidden()) << id;

    clickDocument(dlg, slip);
    // A click on a slip brings up 1088 alone; for a sale both 1088 and 1089 would show.
    EXPECT_FALSE(button(dlg, 1088)->isHidden());
    EXPECT_TRUE(button(dlg, 1089)->isHidden());
}

TEST_F(DocumentQueryDlgTest, DateBoxesDaysBoxAndMonthSteps)
{
    const qint64 march = addSale(u"2024-3-2"_s, 10, 0);
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    ASSERT_EQ(dlg.m_nHeaderRowCount, 2);

    // A typed date that is not a whole date: the query does nothing and says nothing.
    edit(dlg, 1142)->setText(u"2024-1-01#) OR (1=1"_s);
    PressButton(&dlg, u"dateQueryButton"_s);
    EXPECT_EQ(listedKeys(dlg), QStringList{QString::number(march)});
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // A step goes by the month in the from box and fills both boxes with a whole month. 2024-1-15
    // back gives 2023-12-1 to 2023-12-31, across the year, and March 2024 back ends on 2-29, as
    // 2024 is a leap year.
    struct Step
    {
        QString from;
        const char* button;
        QString newFrom;
        QString newTo;
    } steps[] = {
        {u"2024-1-15"_s, "prevMonthButton", u"2023-12-1"_s, u"2023-12-31"_s},
        {u"2023-12-1"_s, "nextMonthButton", u"2024-1-1"_s, u"2024-1-31"_s},
        {u"2024-3-01"_s, "prevMonthButton", u"2024-2-1"_s, u"2024-2-29"_s},
        {u"2023-11-5"_s, "nextMonthButton", u"2023-12-1"_s, u"2023-12-31"_s},
    };
    for (const Step& s : steps) {
        edit(dlg, 1142)->setText(s.from);
        PressButton(&dlg, QString::fromLatin1(s.button));
        EXPECT_EQ(edit(dlg, 1142)->text(), s.newFrom);
        EXPECT_EQ(edit(dlg, 1143)->text(), s.newTo);
    }
    EXPECT_EQ(listedKeys(dlg), QStringList{QString::number(march)}); // no query ran

    const struct
    {
        QString typed;
        QString message;
    } refused[] = {{u"x"_s, u"请键入一个整数。"_s},
                   {u"0"_s, u"请填入一个在1和365之间的整数。"_s},
                   {u"366"_s, u"请填入一个在1和365之间的整数。"_s}};
    // The date query checks the days box too, even with the recent days unticked. 0 and 366 are
    // the first values outside 1 to 365.
    for (const auto& r : refused) {
        MessageBox::clear();
        edit(dlg, 1090)->setText(r.typed);
        PressButton(&dlg, u"dateQueryButton"_s);
        ASSERT_EQ(MessageBox::shownTexts(), QStringList{r.message}) << r.typed.toStdString();
    }
}

TEST_P(DocumentQueryDlgTest, RecentDaysCreditAndPartnerQueries)
{
    // One minute before the 7-day window: with today at 2024-3-7 it opens at 2024-3-1 00:00, which
    // the next sale meets exactly.
    const qint64 old = addSale(u"2024-2-29 23:59:00"_s, 10, 0);
    const qint64 sixDaysAgo = addSale(u"2024-3-1"_s, 30, 30);
    addLine(sixDaysAgo, 1, 30, u"现金"_s);
    const qint64 quoted = addSale(u"2024-3-6"_s, 40, 0, {{u"客户名"_s, u"木'工坊"_s}});
    addLine(quoted, 1, 40, u"赊帐"_s, {{u"客户名"_s, u"木'工坊"_s}, {u"日期"_s, u"2024-3-6"_s}});
    const QString oldKey = QString::number(old);
    const QString recentKey = QString::number(sixDaysAgo);
    const QString quotedKey = QString::number(quoted);

    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    // Both clicks enable their commands first, so finding them disabled after the query shows that
    // the query did it.
    clickDocument(dlg, quoted);
    clickLine(dlg, 1);
    ASSERT_TRUE(button(dlg, 1092)->isEnabled());
    ASSERT_TRUE(button(dlg, 1088)->isEnabled());

    // 只显示 7 天: from six days ago at midnight, whatever the range boxes say; the lines of
    // the first listed document.
    edit(dlg, 1142)->setText(u"2030-1-1"_s);
    // The days are typed before the box is ticked, because the press runs the query at once. If
    // the 2030 in the range box counted, nothing would be listed.
    edit(dlg, 1090)->setText(u"7"_s);
    PressButton(&dlg, u"recentCheck"_s);
    EXPECT_EQ(listedKeys(dlg), (QStringList{recentKey, quotedKey}));
    EXPECT_EQ(lineSlot(dlg, 2), QStringList{recentKey});
    // The clicked document and line are no longer what the lists show.
    EXPECT_FALSE(button(dlg, 1092)->isEnabled());
    EXPECT_FALSE(button(dlg, 1088)->isEnabled());
    // Key 0 stands for no selected line, so a command cannot act on a line clicked before the
    // refill.
    EXPECT_EQ(dlg.SelectedLineKey(), 0);
    edit(dlg, 1090)->setText(u"8"_s);
    PressButton(&dlg, u"recentCheck"_s); // unchecks: every date again
    EXPECT_EQ(listedKeys(dlg), (QStringList{oldKey, recentKey, quotedKey}));

    // 赊帐 alone: the documents still owing.
    PressButton(&dlg, u"creditCheck"_s);
    // The sale of 3-1 is paid in full, 30 of 30, and drops out; the other two owe 10 and 40.
    EXPECT_EQ(listedKeys(dlg), (QStringList{oldKey, quotedKey}));
    EXPECT_EQ(lineSlot(dlg, 2), QStringList{}); // the old sale has no lines
    // Unticks 赊帐 again, so the partner query below is not narrowed by it.
    PressButton(&dlg, u"creditCheck"_s);

    // 客户查询 for a name with a quote, in the range.
    edit(dlg, 1142)->setText(u"2024-3-1"_s);
    // The quote belongs to the name and would end a text written straight into the statement; the
    // empty message list below shows that the query ran without an error.
    edit(dlg, 1098)->setText(u"木'工坊"_s);
    PressButton(&dlg, u"partnerButton"_s);
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(listedKeys(dlg), QStringList{quotedKey});
    EXPECT_EQ(lineSlot(dlg, 2), QStringList{quotedKey});
}

TEST_P(DocumentQueryDlgTest, ContentSearchKeepsMatchingRowsOfBothLists)
{
    // The first sale has 橡木 in its remark and in one of its two lines. The search keeps the desk,
    // 2 × 30, so the balance becomes 60 and the quantity 2.
    const qint64 oak = addSale(u"2024-3-2"_s, 100, 0, {{u"备注"_s, u"橡木"_s}});
    addLine(oak, 2, 30, u"赊帐"_s, {{u"产品"_s, u"橡木桌"_s}});
    addLine(oak, 1, 40, u"现金"_s, {{u"产品"_s, u"松木椅"_s}});
    const qint64 voided = addSale(u"2024-3-3"_s, 5, 0, {{u"备注"_s, u"无效"_s}});
    addSale(u"2024-3-4"_s, 7, 0);

    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    clickDocument(dlg, oak);
    // Taken after the click on the sale: the search renews the balance and the quantity but must
    // leave the amount total at this value.
    const double amountBefore = dlg.m_dAmountTotal;

    edit(dlg, 1098)->setText(u"橡木"_s);
    PressButton(&dlg, u"searchButton"_s);
    EXPECT_EQ(listedKeys(dlg), QStringList{QString::number(oak)});
    EXPECT_EQ(lineSlot(dlg, 5), QStringList{u"橡木桌"_s});
    EXPECT_DOUBLE_EQ(dlg.m_dBalance, 60); // the 金额 of the kept lines
    EXPECT_DOUBLE_EQ(dlg.m_dQuantityTotal, 2);
    EXPECT_DOUBLE_EQ(dlg.m_dAmountTotal, amountBefore);
    EXPECT_EQ(dlg.m_gridLines.m_crBack, kLight);
    // The search refills both lists, so the earlier click no longer counts.
    EXPECT_FALSE(button(dlg, 1092)->isEnabled());
    EXPECT_TRUE(button(dlg, 1088)->isHidden());

    // Void documents are searched too; with 赊帐 the 现金 lines drop out.
    edit(dlg, 1098)->setText(u"无效"_s);
    PressButton(&dlg, u"searchButton"_s);
    EXPECT_EQ(listedKeys(dlg), QStringList{QString::number(voided)});
    // 木 is in both 橡木桌 and 松木椅; with 赊帐 ticked the chair, sold for 现金, is left out.
    edit(dlg, 1098)->setText(u"木"_s);
    dlg.findChild<QCheckBox*>(u"creditCheck"_s)->setChecked(true);
    PressButton(&dlg, u"searchButton"_s);
    EXPECT_EQ(lineSlot(dlg, 5), QStringList{u"橡木桌"_s});
}

TEST_P(DocumentQueryDlgTest, SettlingFromTheDialogTouchesOnlyTheClickedDocument)
{
    // Two open credit sales, so that settling one can be seen to leave the other's header and line
    // alone.
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    addLine(sale, 1, 100, u"赊帐"_s);
    const qint64 other = addSale(u"2024-3-3"_s, 50, 0);
    const qint64 otherLine = addLine(other, 1, 50, u"赊帐"_s);

    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    clickDocument(dlg, sale);
    // A query refills the lists: 结帐 no longer stands for a listed document.
    PressButton(&dlg, u"dateQueryButton"_s);
    EXPECT_FALSE(button(dlg, 1092)->isEnabled());
    EXPECT_FALSE(button(dlg, 1093)->isEnabled());
    ASSERT_EQ(dlg.m_nLineRowCount, 3); // every line of the period is listed now

    // The sale is clicked anew, because the query has disabled the button.
    clickDocument(dlg, sale);
    // Queued before the press, as the question is asked and answered while the press runs.
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"settleButton"_s);
    // The amount is right-aligned in eight characters: two spaces before 100.00, three before the
    // 30.00 and 99.99 of the tests below.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入  100.00元吗？"_s});
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT 已收金额 FROM 销货单 WHERE 销货单编码=%1"_s.arg(sale)).toDouble(), 100);
    EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 销货明细 WHERE 序号=%1"_s.arg(otherLine)).toString(),
              u"赊帐"_s);
    // scalar takes the first row. In rising order that is the balance row, 500 + 100 = 600; in
    // falling order it is the entry just written.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 现金 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 600);
    EXPECT_EQ(scalar(u"SELECT 收支名称 FROM 收支明细表 ORDER BY 序号 DESC"_s).toString(),
              u"销售单[%1](结帐收款)"_s.arg(sale));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作内容='结帐'"_s).toInt(), 1);
    // Both lists are shown again from their statements.
    EXPECT_EQ(lineSlot(dlg, 11), QStringList{u"现金"_s});
    // The row is looked up again by its key, since settling lists the documents anew. Column 4 is
    // the amount paid.
    EXPECT_EQ(dlg.m_gridHeaders.GetItemText(rowOfKey(dlg, sale), 4), u"100"_s);
    EXPECT_FALSE(button(dlg, 1092)->isEnabled());

    // "No" stores nothing.
    clickDocument(dlg, other);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDNO);
    PressButton(&dlg, u"settleButton"_s);
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT 已收金额 FROM 销货单 WHERE 销货单编码=%1"_s.arg(other)).toDouble(), 0);
}

TEST_P(DocumentQueryDlgTest, ReceiptsAndOutsourcedPurchasesArePaidFromTheirQuery)
{
    struct Case
    {
        QString title;
        QString header;
        QString key;
        QString lines;
        // 单价 is slot 9 of 进货明细 but slot 8 of 外购明细, so the slot belongs to the case.
        int priceSlot;
        QString ledgerName; // <k>: the key
    } cases[] = {
        {u"进货单查询"_s, u"进货单"_s, u"进货单编码"_s, u"进货明细"_s, 9,
         u"进货单[<k>](结帐付款)"_s},
        {u"外购单查询"_s, u"外购单"_s, u"外购单编码"_s, u"外购明细"_s, 8, u"林木(结帐付款)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        MessageBox::clear();
        // Both cases run on the same shop and ledger, so their payments add up and the cash is
        // checked once after the loop: 500 - 30 - 30 = 440.
        const qint64 key = addRow(db(), c.header, c.key,
                                  {{u"进货日期"_s, u"2024-3-4"_s},
                                   {u"应付金额"_s, 30},
                                   {u"已付金额"_s, 0},
                                   {u"供应商"_s, u"林木"_s},
                                   {u"仓库代号"_s, u"001"_s}});
        addRow(db(), c.lines, u"序号"_s,
               {{c.key, key},
                {u"日期"_s, u"2024-3-4"_s},
                {u"数量"_s, 3},
                {u"单价"_s, 10},
                {u"金额"_s, 30},
                {u"结帐情况"_s, u"赊帐"_s},
                {u"供应商"_s, u"林木"_s},
                {u"仓库代号"_s, u"001"_s}});
        CDocumentQueryDlg dlg;
        openQuery(dlg, c.title, c.header);
        EXPECT_EQ(button(dlg, 5)->text(), u"供应商查询"_s);
        clickDocument(dlg, key);
        EXPECT_TRUE(button(dlg, 1089)->isHidden()); // 退部分货 is the sales' only
        EXPECT_TRUE(button(dlg, 1178)->isHidden());
        EXPECT_EQ(lineSlot(dlg, c.priceSlot), QStringList{u"10.00"_s});
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"settleButton"_s);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实支付   30.00元吗？"_s});
        // The newest entry names a receipt by its key but an outsourced purchase by its supplier.
        // <k> is filled in here because the key is known only after the row is added.
        EXPECT_EQ(scalar(u"SELECT 收支名称 FROM 收支明细表 ORDER BY 序号 DESC"_s).toString(),
                  QString(c.ledgerName).replace(u"<k>"_s, QString::number(key)));
        EXPECT_EQ(lineSlot(dlg, 11), QStringList{u"现金"_s});
        EXPECT_DOUBLE_EQ(dlg.m_dBalance, 0);
    }
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 现金 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 440);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 债务 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 60);
}

TEST_P(DocumentQueryDlgTest, PartialSettleTakesTheTypedAmountFromThePlainAmountBox)
{
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    addLine(sale, 1, 100, u"赊帐"_s);
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    clickDocument(dlg, sale);

    int mode = -1;
    // 100 is all the sale owes, so the partial command refuses it and points to full settlement.
    // The button stays enabled for another try.
    answerAmountBox(u"100"_s, &mode);
    PressButton(&dlg, u"settlePartButton"_s);
    EXPECT_EQ(mode, AMOUNTDLG_AMOUNT);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择全额结帐!"_s});
    EXPECT_TRUE(button(dlg, 1093)->isEnabled());

    MessageBox::clear();
    // One cent less than the whole is taken: 0.01 stays owing, so the line keeps 赊帐.
    answerAmountBox(u"99.99"_s);
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"settlePartButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实收入   99.99元吗？"_s});
    // Compared within 1e-9, since neither 99.99 nor what is left of 100 has an exact binary value.
    EXPECT_NEAR(scalar(u"SELECT 已收金额 FROM 销货单 WHERE 销货单编码=%1"_s.arg(sale)).toDouble(),
                99.99, 1e-9);
    EXPECT_EQ(lineSlot(dlg, 11), QStringList{u"赊帐"_s});
    EXPECT_NEAR(dlg.m_dBalance, 0.01, 1e-9);
    // The sale still owes, but it has to be clicked again before the next payment.
    EXPECT_FALSE(button(dlg, 1093)->isEnabled());
}

// A sale listed open and settled meanwhile on another workstation: 结部分帐 and 结帐 say it is
// settled before the amount box or any question, and write nothing.
TEST_P(DocumentQueryDlgTest, ASaleSettledElsewhereIsRefusedBeforeAnyQuestion)
{
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 0);
    addLine(sale, 1, 100, u"赊帐"_s);
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    clickDocument(dlg, sale);
    // The dialog still takes the sale for open, so the refusal has to come from reading the
    // database again at the press.
    ASSERT_TRUE(button(dlg, 1092)->isEnabled());
    db().execute(u"UPDATE 销货单 SET 已收金额=100"_s);
    // Both counts are taken before the presses, because a refused command may add neither a ledger
    // entry nor a log row.
    const int rows = scalar(u"SELECT COUNT(*) FROM 收支明细表"_s).toInt();
    const int logged = scalar(u"SELECT COUNT(*) FROM 操作记录"_s).toInt();

    int boxes = 0;
    // Counts each dialog that opens. The settled sale must be noticed before the amount box, so
    // the count stays 0.
    ui::Dialog::setModalHandler([&boxes](ui::Dialog&) {
        ++boxes;
        return int(ui::IDCANCEL);
    });
    PressButton(&dlg, u"settlePartButton"_s);
    PressButton(&dlg, u"settleButton"_s);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(MessageBox::shownTexts(), (QStringList{u"这张单据已经结帐，请重新查询!"_s,
                                                     u"这张单据已经结帐，请重新查询!"_s}));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 收支明细表"_s).toInt(), rows);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录"_s).toInt(), logged);
}

// 退部分货 after a part payment: each line keeps 金额 = 数量 × 单价, the sale owes its lines less
// what was paid, and the ledger, the customer's 算应收款 and the account list say the same.
TEST_P(DocumentQueryDlgTest, PartialReturnsAfterAPartPaymentKeepTheBooksTogether)
{
    // 书桌 3 × 120 and 椅子 4 × 35 on credit; the ledger's 债权 holds the sale's 500.
    db().execute(u"UPDATE 收支明细表 SET 债权=500"_s);
    // Both lines carry this product's code, though the second is named 椅子, so both returns go into
    // its stock: 7 + 1 + 3 = 11.
    const qint64 desk =
        addProduct(db(), u"书桌"_s, {{u"仓库数"_s, 7.0}, {u"库存数"_s, 7.0}, {u"出库数"_s, 7.0}});
    // 3 × 120 + 4 × 35 = 360 + 140 = 500, the figure put into 债权 above.
    const qint64 sale = addSale(u"2024-3-2"_s, 500, 0);
    const qint64 first =
        addLine(sale, 3, 120, u"赊帐"_s,
                {{u"产品编码"_s, desk}, {u"产品"_s, u"书桌"_s}, {u"单位"_s, u"张"_s}});
    const qint64 second =
        addLine(sale, 4, 35, u"赊帐"_s,
                {{u"产品编码"_s, desk}, {u"产品"_s, u"椅子"_s}, {u"单位"_s, u"把"_s}});
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    clickDocument(dlg, sale);
    answerAmountBox(u"100"_s);
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"settlePartButton"_s);

    // One of 3 desks goes back, then 3 of 4 chairs. Each round clicks its own line and prepares
    // its own answers before the press.
    for (const auto& [row, typed] : {std::pair{1, u"1"_s}, std::pair{2, u"3"_s}}) {
        clickLine(dlg, row);
        answerAmountBox(typed);
        MessageBox::queueAnswer(ui::IDYES);
        PressButton(&dlg, u"partialReturnButton"_s);
    }
    EXPECT_EQ(MessageBox::shownTexts(),
              (QStringList{u"确实收入  100.00元吗？"_s, u"确实要退1张书桌吗？"_s,
                           u"确实要退3把椅子吗？"_s}));
    // Reads by the line's key from the database, so it checks what was stored and not what the
    // grid shows.
    auto lineFigure = [&](qint64 line, const QString& column) {
        return scalar(u"SELECT %1 FROM 销货明细 WHERE 序号=%2"_s.arg(column).arg(line)).toDouble();
    };
    EXPECT_DOUBLE_EQ(lineFigure(first, u"数量"_s), 2);
    EXPECT_DOUBLE_EQ(lineFigure(first, u"金额"_s), 240);
    // The line list shows what each line keeps.
    EXPECT_EQ(lineSlot(dlg, 7), (QStringList{u"2"_s, u"1"_s}));
    EXPECT_EQ(lineSlot(dlg, 20), (QStringList{u"240.00"_s, u"35.00"_s}));
    EXPECT_DOUBLE_EQ(lineFigure(second, u"数量"_s), 1);
    EXPECT_DOUBLE_EQ(lineFigure(second, u"金额"_s), 35);
    auto header = [&](const QString& column) {
        return scalar(u"SELECT %1 FROM 销货单 WHERE 销货单编码=%2"_s.arg(column).arg(sale))
            .toDouble();
    };
    // The returned goods are worth 120 + 3 × 35 = 225, so the sale comes to 500 - 225 = 275. With
    // 100 paid it owes 175, and 债权 falls to the same figure: 500 - 100 - 225.
    EXPECT_DOUBLE_EQ(header(u"应收金额"_s), 275);
    EXPECT_DOUBLE_EQ(header(u"已收金额"_s), 100);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 现金 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 600);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 债权 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 175);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 仓库数 FROM 产品"_s).toDouble(), 11);
    EXPECT_EQ(PartnerCreditBalance(db(), u"客户"_s, u"木工坊"_s, u"2024-3-1"_s, u"2024-3-31"_s),
              u"175.00"_s);
    // Builds a row as the account list takes it, in texts, from the stored quantity and price. The
    // open total is then 2 × 120 + 1 × 35 less the 100 paid, 175.
    const auto listed = [&](qint64 line) {
        return CCreditLine{QString::number(line),
                           QString::number(sale),
                           QString::number(desk),
                           QString(),
                           QString::number(lineFigure(line, u"数量"_s)),
                           QString::number(lineFigure(line, u"单价"_s))};
    };
    EXPECT_DOUBLE_EQ(
        CreditOpenTotal(db(), CTradeMode::Receivables, {listed(first), listed(second)}), 175);
}

TEST_P(DocumentQueryDlgTest, PriceChangeAndApprovalOfCreditLines)
{
    // The finance right is set because the price and approval buttons stay disabled without it.
    g_nUserRights = RIGHT_SALES_QUERY | RIGHT_FINANCE | RIGHT_WAREHOUSE;
    const qint64 sale = addSale(u"2024-3-2"_s, 40, 0);
    // The lines of 30 and 10 make the 40 due. At the new price of 12 this line comes to 36, the
    // sale to 46 and 债权 to 300 + 6 = 306.
    const qint64 line = addLine(sale, 3, 10, u"赊帐"_s);
    addLine(sale, 1, 10, u"赊帐"_s);
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    clickDocument(dlg, sale);
    clickLine(dlg, 1);

    int mode = -1;
    answerAmountBox(u"12"_s, &mode);
    PressButton(&dlg, u"priceButton"_s);
    EXPECT_EQ(mode, AMOUNTDLG_NEWPRICE);
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shownTexts().join(u'|').toStdString();
    // After the change the cells hold plain texts, 12 and 36.000000, where a freshly listed line
    // shows two decimals.
    EXPECT_EQ(dlg.LineText(1, 9), u"12"_s);
    EXPECT_EQ(dlg.LineText(1, 20), u"36.000000"_s);
    EXPECT_EQ(dlg.LineText(1, 22), u"张三"_s);
    EXPECT_EQ(dlg.m_gridHeaders.GetItemText(1, 3), u"46.000000"_s);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 金额 FROM 销货明细 WHERE 序号=%1"_s.arg(line)).toDouble(), 36);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 债权 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 306);
    // The change disables the button, so the line must be clicked again before the next one.
    EXPECT_FALSE(button(dlg, 1178)->isEnabled());

    // Not a number: refused before anything is written.
    clickLine(dlg, 1, 3);
    answerAmountBox(u"abc"_s);
    PressButton(&dlg, u"priceButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"单价:abc数据中有非法字符!"_s});
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 单价 FROM 销货明细 WHERE 序号=%1"_s.arg(line)).toDouble(), 12);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 债权 FROM 收支明细表 ORDER BY 序号"_s).toDouble(), 306);
    EXPECT_EQ(dlg.LineText(1, 9), u"12"_s);

    // Approval covers both lines of the sale and not just the clicked one: the operator's name
    // lands in slot 22 of each.
    PressButton(&dlg, u"approveButton"_s);
    EXPECT_EQ(lineSlot(dlg, 22), (QStringList{u"张三"_s, u"张三"_s}));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 审核='张三'"_s).toInt(), 2);
    EXPECT_FALSE(button(dlg, 1179)->isEnabled());
    // The balance row is the one row there: the price change adjusted 债权 in it and added no entry.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 收支明细表"_s).toInt(), 1); // no ledger row
}

TEST_P(DocumentQueryDlgTest, PurchaseOrderLinesAreDeletedAndEditedInPlace)
{
    // A void order ahead of the edited one: it is not listed, and the save must leave its remark
    // alone.
    const qint64 placeholder = addRow(db(), u"采购单"_s, u"采购单编码"_s,
                                      {{u"日期"_s, u"2024-3-1"_s}, {u"备注"_s, u"无效"_s}});
    const qint64 order = addRow(db(), u"采购单"_s, u"采购单编码"_s, {{u"日期"_s, u"2024-3-2"_s}});
    // Both lines start with equal values, so an edit that reached the wrong one would show.
    const QMap<QString, QVariant> line{{u"采购单编码"_s, order},
                                       {u"日期"_s, u"2024-3-2"_s},
                                       {u"需求量"_s, 4},
                                       {u"单价"_s, 2.123456},
                                       {u"金额"_s, 8.49}};
    const qint64 first = addRow(db(), u"采购明细"_s, u"序号"_s, line);
    const qint64 second = addRow(db(), u"采购明细"_s, u"序号"_s, line);

    CDocumentQueryDlg dlg;
    openQuery(dlg, u"采购单查询"_s, u"采购单"_s);
    // For purchase orders the two return buttons are relabelled: below, returnButton deletes and
    // partialReturnButton saves.
    EXPECT_EQ(button(dlg, 1088)->text(), u"删除"_s);
    EXPECT_EQ(button(dlg, 1089)->text(), u"保存"_s);
    EXPECT_TRUE(button(dlg, 1088)->isHidden());
    EXPECT_TRUE(dlg.m_gridLines.m_bEditable);
    EXPECT_EQ(listedKeys(dlg), QStringList{QString::number(order)});

    // A document click shows both, a line click enables 删除, an edit 保存.
    clickDocument(dlg, order);
    EXPECT_FALSE(button(dlg, 1088)->isHidden());
    EXPECT_FALSE(button(dlg, 1089)->isHidden());
    EXPECT_FALSE(button(dlg, 1088)->isEnabled());
    EXPECT_FALSE(button(dlg, 1089)->isEnabled());
    EXPECT_EQ(dlg.m_gridLines.GetItemText(0, 10), u"单价"_s);

    // The end of an edit is reported directly, with no typing in the grid. Row 2 is the second
    // line, and the column is the grid's, which the save has to translate into field 15.
    GRIDITEM typed;
    typed.row = 2;
    typed.col = 10; // shows 单价 (field 15)
    typed.strText = u"2.5"_s;
    dlg.m_gridLines.OnEndInPlaceEdit(typed);
    // The key column is edited as well. 序号 must not take the 999, as the line would then lose the
    // key it is found by.
    GRIDITEM key = typed;
    key.col = 1;
    key.strText = u"999"_s;
    dlg.m_gridLines.OnEndInPlaceEdit(key);
    PressButton(&dlg, u"partialReturnButton"_s);
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 单价 FROM 采购明细 WHERE 序号=%1"_s.arg(second)).toDouble(),
                     2.5);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 单价 FROM 采购明细 WHERE 序号=%1"_s.arg(first)).toDouble(),
                     2.123456); // not edited: not rewritten from its shown text
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 采购明细 WHERE 序号=999"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 采购单 WHERE 采购单编码=%1"_s.arg(placeholder)).toString(),
              u"无效"_s);
    EXPECT_FALSE(button(dlg, 1089)->isEnabled());

    // 删除 with no line focused, then each line: the last one voids the order.
    dlg.m_gridLines.SetFocusCell(-1, -1);
    clickDocument(dlg, order);
    dlg.m_gridLines.SetFocusCell(-1, -1);
    // A document click leaves 删除 disabled, so it is enabled by hand to reach the command's own
    // check for a missing line.
    dlg.control(1088)->setEnabled(true);
    PressButton(&dlg, u"returnButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"请选择要删除的行！"_s});
    MessageBox::clear();
    // Row 1 is clicked both times, because the other line moves up after the first deletion. The
    // count includes the titles, so it is 2 and then 1.
    for (int remaining : {1, 0}) {
        clickLine(dlg, 1);
        PressButton(&dlg, u"returnButton"_s);
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        EXPECT_EQ(dlg.m_nLineRowCount, remaining + 1);
    }
    // With its last line gone the order is not deleted but marked 无效, which takes it off the list.
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 采购单 WHERE 采购单编码=%1"_s.arg(order)).toString(),
              u"无效"_s);
    EXPECT_TRUE(listedKeys(dlg).isEmpty());
    // Each deleted line leaves one log row, and the press without a line left none. The log says
    // 退货 although the button reads 删除.
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作模块='采购单查询' AND 操作内容='退货'"_s)
            .toInt(),
        2);
}

TEST_F(DocumentQueryDlgTest, ADataErrorIsShownAndTheDialogStaysOpen)
{
    addSale(u"2024-3-2"_s, 10, 0);
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    // The query needs both tables, so it fails although 销货单 can still be read.
    db().execute(u"DROP TABLE 销货明细"_s);
    PressButton(&dlg, u"dateQueryButton"_s);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].caption, u"提示"_s);
    EXPECT_FALSE(MessageBox::shown()[0].text.isEmpty());
    EXPECT_FALSE(dlg.isEnded());
    // The title row and the one sale are still counted after the failed query.
    EXPECT_EQ(dlg.m_nHeaderRowCount, 2);
}

TEST_F(DocumentQueryDlgTest, PrintButtonsHandTheListsToThePrintingCommands)
{
    const qint64 sale = addSale(u"2024-3-2"_s, 10, 0);
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    // 0 is the title row and stands for no selection.
    ASSERT_EQ(dlg.m_nSelectedRow, 0);
    // Without a selection the first document prints and then counts as selected.
    PressButton(&dlg, u"printDocumentButton"_s);
    EXPECT_EQ(dlg.m_nSelectedRow, 1);
    PressButton(&dlg, u"printListButton"_s);
    PressButton(&dlg, u"excelButton"_s);
    // Printing and the export must leave the list as it was.
    EXPECT_EQ(listedKeys(dlg), QStringList{QString::number(sale)});
}

TEST_F(DocumentQueryDlgTest, RegisteredForTheNavigationAndThePartnerList)
{
    // Removes an earlier registration, so the assertion below shows that RegisterDocumentDialogs
    // made this one.
    UnregisterDialog(u"CDocumentQueryDlg"_s);
    RegisterDocumentDialogs();
    ASSERT_TRUE(IsDialogRegistered(u"CDocumentQueryDlg"_s));
    addSale(u"2024-3-2"_s, 10, 0, {{u"客户名"_s, u"王家"_s}});
    addSale(u"2024-3-3"_s, 20, 0);
    int listed = -1;
    QString title;
    // Runs in place of the modal loop, once the set-up has filled the list. A dialog of another
    // class gives -1, which cannot be mistaken for an empty list.
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        auto* dlg = qobject_cast<CDocumentQueryDlg*>(&d);
        listed = dlg ? dlg->m_nHeaderRowCount - 1 : -1;
        title = d.windowTitle();
        return int(ui::IDCANCEL);
    });
    DialogMembers members;
    members.strTitle = u"销售单查询"_s;
    members.strTable = u"销货单"_s;
    // For sales the filter is a customer name, so one of the two sales is listed.
    members.strFilter = u"王家"_s;
    RunRegisteredDialog(u"CDocumentQueryDlg"_s, nullptr, members);
    // Taken out again, so later tests in the same process do not find it registered.
    UnregisterDialog(u"CDocumentQueryDlg"_s);
    EXPECT_EQ(title, u"销售单查询"_s);
    EXPECT_EQ(listed, 1);
}

// Supplies the engines to the TEST_P cases; the TEST_F cases run once.
INSTANTIATE_TEST_SUITE_P(Engines, DocumentQueryDlgTest, shopEngines(), ShopEngineName());

// Run by hand to look at the dialog:
//   test_documents --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
// (MERVANTA_SHOTS names the folder, default /tmp).
TEST_F(DocumentQueryDlgTest, DISABLED_Screenshot)
{
    // The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for.
    const QString out = qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u'/';
    // Odd days stay unpaid and get a 赊帐 line, even days are paid in 现金, so the lists show both
    // kinds.
    for (int d = 1; d <= 6; ++d) {
        const qint64 sale = addSale(u"2024-3-%1"_s.arg(d), 100.0 * d, d % 2 ? 0 : 100.0 * d);
        addLine(sale, d, 100, d % 2 ? u"赊帐"_s : u"现金"_s,
                {{u"产品"_s, u"橡木书桌"_s}, {u"单位"_s, u"张"_s}, {u"规格"_s, u"120×60"_s}});
        addLine(sale, 1, 35.5, u"现金"_s, {{u"产品"_s, u"松木椅"_s}, {u"单位"_s, u"把"_s}});
    }
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    dlg.m_gridHeaders.SetFocusCell(1, 2);
    dlg.m_gridLines.SetFocusCell(1, 5);
    dlg.show();
    // Lets Qt handle the pending layout and paint events before the picture is taken.
    QApplication::processEvents();
    dlg.grab().save(out + u"document-query.png"_s);

    const qint64 order = addRow(db(), u"采购单"_s, u"采购单编码"_s, {{u"日期"_s, u"2024-3-2"_s}});
    addRow(db(), u"采购明细"_s, u"序号"_s,
           {{u"采购单编码"_s, order},
            {u"日期"_s, u"2024-3-2"_s},
            {u"产品名称"_s, u"橡木板"_s},
            {u"单位"_s, u"张"_s},
            {u"需求量"_s, 4},
            {u"单价"_s, 120},
            {u"金额"_s, 480}});
    CDocumentQueryDlg orders;
    openQuery(orders, u"采购单查询"_s, u"采购单"_s);
    orders.m_gridHeaders.SetFocusCell(1, 2);
    orders.m_gridLines.SetFocusCell(1, 5);
    orders.show();
    QApplication::processEvents();
    orders.grab().save(out + u"purchase-order-query.png"_s);
}

} // namespace

// 退货 and 退部分货 act on the clicked line of the clicked sale and show the result in the lists.
TEST_F(DocumentQueryDlgTest, ReturnsTakeBackTheClickedLine)
{
    // 3 × 10 and 5 × 10 make 80, paid in full. Taking back the first line removes it from the
    // table and leaves 50 in the header.
    const qint64 sale = addSale(u"2024-3-2"_s, 80, 80);
    const QMap<QString, QVariant> desk{{u"产品"_s, u"桌子"_s}, {u"单位"_s, u"张"_s}};
    const qint64 first = addLine(sale, 3, 10, u"现金"_s, desk);
    const qint64 second = addLine(sale, 5, 10, u"现金"_s, desk);
    CDocumentQueryDlg dlg;
    openQuery(dlg, u"销售单查询"_s, u"销货单"_s);
    clickDocument(dlg, sale);
    clickLine(dlg, 1);

    MessageBox::queueAnswer(ui::IDYES);
    PressButton(&dlg, u"returnButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"确实要退3张桌子吗？"_s});
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 序号=%1"_s.arg(first)).toInt(), 0);
    EXPECT_EQ(lineSlot(dlg, 7), QStringList{u"5"_s});
    EXPECT_DOUBLE_EQ(dlg.m_gridHeaders.GetItemText(rowOfKey(dlg, sale), 3).toDouble(), 50);
    // The returned line is gone, so the command waits for another line to be clicked.
    EXPECT_FALSE(button(dlg, 1088)->isEnabled());

    // A part of the other line: the amount box in its quantity mode, only the quantity cell.
    MessageBox::clear();
    clickLine(dlg, 1);
    int mode = -1;
    // 2 of the 5 go back, so the line stays with a quantity of 3.
    answerAmountBox(u"2"_s, &mode);
    PressButton(&dlg, u"partialReturnButton"_s);
    EXPECT_EQ(mode, AMOUNTDLG_QUANTITY);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 数量 FROM 销货明细 WHERE 序号=%1"_s.arg(second)).toDouble(),
                     3);
    EXPECT_DOUBLE_EQ(dlg.LineText(1, 7).toDouble(), 3);

    // A cancelled box leaves the log row and nothing else.
    const int logRows = scalar(u"SELECT COUNT(*) FROM 操作记录"_s).toInt();
    clickLine(dlg, 1, 3);
    ui::Dialog::setModalHandler([](ui::Dialog&) { return int(ui::IDCANCEL); });
    PressButton(&dlg, u"partialReturnButton"_s);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 数量 FROM 销货明细 WHERE 序号=%1"_s.arg(second)).toDouble(),
                     3);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录"_s).toInt(), logRows + 1);
}

#include "FakeXdgOpen.h"
#include "MachinePace.h"
#include "PgTestServer.h"
#include "PressButton.h"
#include "ResourceWatch.h"
#include "ScopedEnv.h"
#include "ScopedReaderLimit.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "documents/rules/Returns.h"
#include "platform/clock/Clock.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/PgBackend.h"
#include "platform/db/QueryRows.h"
#include "platform/db/Recordset.h"
#include "platform/db/jet/JetTranslator.h"
#include "platform/print/Printer.h"
#include "platform/text/GbkText.h"
#include "platform/ui/DesktopFiles.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Reader.h"
#include "posting/CashLedger.h"
#include "queries/DailyCashDlg.h"
#include "queries/MyQueryDlg.h"
#include "ui/Progress.h"
#include "ui/ShowReport.h"
#include "ui/print/ExportGrid.h"
#include "ui/print/PrintSettingsDlg.h"

#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A TEST_P runs on both engines, a TEST_F on SQLite.
class QueryDlgTest : public ::testing::Test,
                     public ::testing::WithParamInterface<ShopOptions::Engine>
{
protected:
    void SetUp() override
    {
        MessageBox::setTestMode(true);
        MessageBox::clear();
        ShopOptions options;
        options.engine = ::testing::UnitTest::GetInstance()->current_test_info()->value_param()
                             ? GetParam()
                             : ShopOptions::Engine::Sqlite;
        if (options.engine == ShopOptions::Engine::Postgres)
            MERVANTA_REQUIRE_PG_SERVER();
        m_shop = std::make_unique<ShopFixture>(options);
        for (const auto& [name, remark] :
             {std::pair{u"x甲"_s, u"y"_s}, std::pair{u"x乙"_s, u""_s}, std::pair{u"丙"_s, u"y"_s}})
            db().execute(u"INSERT INTO 固定资产 (物品名称, 数量, 备注) VALUES ("_s +
                         db::quote(name) + u", 1, "_s + db::quote(remark) + u")"_s);
    }
    void TearDown() override
    {
        m_shop.reset();
        MessageBox::clear();
    }
    db::Connection& db() { return *theApp.m_pConnection; }
    QStringList texts() const
    {
        QStringList t;
        for (const auto& s : MessageBox::shown())
            t << s.text;
        return t;
    }
    std::unique_ptr<ShopFixture> m_shop;
};

TEST_F(QueryDlgTest, OperatorSearchesButCannotSave)
{
    g_nUserRights = 0x1000;
    CMyQueryDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"deleteButton"_s)->isHidden());
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0); // 编码 hidden in the register
    // A statement typed by an operator is only search text.
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"select"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(dlg.m_nRowCount, 1);
}

TEST_P(QueryDlgTest, MyQueryFileSearchAndClicks)
{
    ASSERT_TRUE(
        text::writeLines(theApp.m_strAppFolder + u"我的查询.txt"_s,
                         {u"SELECT * FROM 固定资产 WHERE 数量 = 1"_s, u"DELETE FROM 固定资产"_s}));
    CMyQueryDlg dlg;
    dlg.m_nMode = 1;
    dlg.initDialog();
    EXPECT_EQ(dlg.windowTitle(), u"我的查询"_s);
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_GT(dlg.m_grid.GetColumnWidth(1), 0);
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());

    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"x，y"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(dlg.m_nRowCount, 2);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 0), u"1"_s);
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"deleteButton"_s)->isHidden());

    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->clear();
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());
    for (int r = 1; r <= 3; ++r)
        dlg.OnGridClick(r, 2);
    EXPECT_EQ(dlg.m_strQueryText, u"x乙,丙"_s);
    EXPECT_EQ(dlg.m_strValue1, u"x乙"_s);

    // A rejected statement: the engine's description, the grid as it was.
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"SELECT nosuch FROM 固定资产"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_TRUE(texts().last().contains(u"nosuch"_s));
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_EQ(db::Recordset(db(), u"SELECT * FROM 固定资产"_s).recordCount(), 3);
}

TEST_P(QueryDlgTest, DailyCashStepsByCalendarDay)
{
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    db().execute(u"INSERT INTO 进货单 (进货日期, 应付金额) VALUES (#2023-3-3#, -50)"_s);
    db().execute(u"INSERT INTO 进货明细 (产品, 日期) VALUES ('甲', #2023-12-31#)"_s);
    CDailyCashDlg dlg;
    dlg.initDialog();
    EXPECT_DOUBLE_EQ(dlg.m_cash.income[61], 50);
    EXPECT_EQ(dlg.m_nPurchaseRows, 1);
    PressButton(&dlg, u"okButton"_s);
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.m_strDate, u"2023-12-31"_s);
    EXPECT_EQ(DayOfYear(dlg.m_time.date()), 364);
    EXPECT_EQ(dlg.m_nPurchaseRows, 2);
    EXPECT_EQ(dlg.m_gridPurchases.GetColumnWidth(2), 0);
    // What is typed into the date box is never read.
    dlg.findChild<QLineEdit*>(u"dateEdit"_s)->setText(u"2020-06-01"_s);
    PressButton(&dlg, u"nextDayButton"_s);
    EXPECT_EQ(dlg.m_strDate, u"2024-01-01"_s);
    EXPECT_EQ(dlg.m_time, QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    platform::Clock::reset();
}

// 今日明细 after partial returns: each sales line's 金额 is what it keeps, so the day's sales
// column adds up to what the chart shows received that day.
TEST_P(QueryDlgTest, DailyCashSalesColumnAgreesWithTheChartAfterPartialReturns)
{
    const QDate day(2024, 3, 5);
    platform::Clock::setFixedNow(QDateTime(day, QTime(9, 0)));
    EnsureLedgerBalanceRow(db(), platform::Clock::now());
    const qint64 sale = addRow(db(), u"销货单"_s, u"销货单编码"_s,
                               {{u"销货日期"_s, u"2024-3-5"_s},
                                {u"应收金额"_s, 500.0},
                                {u"已收金额"_s, 500.0},
                                {u"客户名"_s, u"王五"_s}});
    QVector<qint64> lines;
    for (const auto& [name, q, p] :
         {std::tuple{u"书桌"_s, 3.0, 120.0}, std::tuple{u"椅子"_s, 4.0, 35.0}})
        lines.append(addRow(db(), u"销货明细"_s, u"序号"_s,
                            {{u"销货单编码"_s, sale},
                             {u"产品"_s, name},
                             {u"日期"_s, u"2024-3-5"_s},
                             {u"数量"_s, q},
                             {u"单价"_s, p},
                             {u"金额"_s, q * p},
                             {u"结帐情况"_s, u"现金"_s}}));
    for (const auto& [line, returned] : {std::pair{lines[0], u"1"_s}, std::pair{lines[1], u"3"_s}})
        ASSERT_TRUE(ReturnLine(PostingContextFromApp(),
                               {CDocumentMode::Sales, 0, line, true, returned},
                               [](const QString&) { return true; })
                        .done);
    CDailyCashDlg dlg;
    dlg.initDialog();
    platform::Clock::reset();
    int amountColumn = -1;
    for (int c = 0; c < dlg.m_gridSales.GetColumnCount(); ++c)
        if (dlg.m_gridSales.GetItemText(0, c) == u"金额"_s)
            amountColumn = c;
    ASSERT_GE(amountColumn, 0);
    double column = 0;
    for (int r = 1; r < dlg.m_nSalesRows; ++r)
        column += dlg.m_gridSales.GetItemText(r, amountColumn).toDouble();
    EXPECT_DOUBLE_EQ(column, 275);
    EXPECT_DOUBLE_EQ(dlg.m_cash.income[DayOfYear(day)], column);
}

TEST_F(QueryDlgTest, DailyCashStepsKeepTheDayAcrossSummerTime)
{
    if (!QFile::exists(u"/usr/share/zoneinfo/Europe/Berlin"_s))
        GTEST_SKIP() << "no time zone data";
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // 31 March 2024 is 23 hours long there: 86400 s back from 1 April 00:30 land on the 30th.
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 4, 1), QTime(0, 30)));
    {
        CDailyCashDlg dlg;
        dlg.initDialog();
        PressButton(&dlg, u"okButton"_s);
        EXPECT_EQ(dlg.m_strDate, u"2024-03-31"_s);
        PressButton(&dlg, u"okButton"_s);
        PressButton(&dlg, u"nextDayButton"_s);
        PressButton(&dlg, u"nextDayButton"_s);
        EXPECT_EQ(dlg.m_strDate, u"2024-04-01"_s);
        EXPECT_EQ(dlg.m_time.time(), QTime(0, 30));
    }
    platform::Clock::reset();
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

TEST_F(QueryDlgTest, DailyCashNeedsTheFinanceRight)
{
    g_nUserRights = 0x1;
    CDailyCashDlg dlg;
    dlg.initDialog();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(texts(), QStringList{u"无此操作权限!"_s});
}

// The grid column of a field of the register: 0 is the row number.
int columnOf(const CMyQueryDlg& dlg, const QString& title)
{
    for (int c = 1; c <= dlg.m_nColumnCount; ++c)
        if (dlg.m_grid.GetItemText(0, c) == title)
            return c;
    return -1;
}

QString fieldOf(db::Connection& c, const QString& field, const QString& name)
{
    db::Recordset rs(c, u"SELECT "_s + field + u" FROM 固定资产 WHERE 物品名称 = "_s +
                            db::quote(name));
    return rs.isEOF() ? u"<none>"_s : rs.value(0).toString();
}

TEST_P(QueryDlgTest, SaveWritesTheEditedCellsAndReportsABadOne)
{
    CMyQueryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 4);
    const int price = columnOf(dlg, u"单价"_s);
    const int remark = columnOf(dlg, u"备注"_s);
    const int name = columnOf(dlg, u"物品名称"_s);
    ASSERT_GT(price, 0);
    dlg.m_grid.SetItemText(1, price, u"12a"_s);   // x甲
    dlg.m_grid.SetItemText(1, remark, QString()); // an emptied cell keeps its value
    dlg.m_grid.SetItemText(2, price, u"7.5"_s);   // x乙
    dlg.m_grid.SetItemText(3, name, u"丁"_s);     // 丙
    const QString key = dlg.m_grid.GetItemText(2, 1);
    dlg.m_grid.SetItemText(2, 1, u"99"_s); // the first field is never written
    PressButton(&dlg, u"okButton"_s);
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    EXPECT_EQ(MessageBox::shown().last().text, u"单价 12a失败"_s);
    EXPECT_EQ(MessageBox::shown().last().caption, u"提示"_s);
    EXPECT_EQ(fieldOf(db(), u"单价"_s, u"x乙"_s).toDouble(), 7.5);
    EXPECT_EQ(fieldOf(db(), u"备注"_s, u"x甲"_s).trimmed(), u"y"_s);
    EXPECT_TRUE(fieldOf(db(), u"单价"_s, u"x甲"_s).isEmpty());
    EXPECT_EQ(fieldOf(db(), u"数量"_s, u"丁"_s).toDouble(), 1);
    EXPECT_EQ(fieldOf(db(), u"数量"_s, u"丙"_s), u"<none>"_s);
    EXPECT_EQ(fieldOf(db(), u"编码"_s, u"x乙"_s), key);
    // The grid shows what is stored, 编码 still hidden in the register.
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, price), u"7.5"_s);
}

// 存盘 and 删除 know from the rows' own translation that they are no one table's records: the
// window's thread translates nothing again (its last translation stays the one made here).
TEST_P(QueryDlgTest, SaveAndDeleteOnAJoinWriteNothing)
{
    CMyQueryDlg dlg;
    dlg.initDialog();
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)
        ->setText(u"SELECT a.编码, a.物品名称, b.备注 FROM 固定资产 a, 固定资产 b "
                  "WHERE a.编码 = b.编码"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    ASSERT_EQ(dlg.m_nRowCount, 4);
    db::JetTranslator(db().backend()).translate(u"SELECT 1"_s);
    const qint64 marked = db::JetTranslator::lastWork();
    dlg.m_grid.SetItemText(1, 2, u"改"_s);
    PressButton(&dlg, u"okButton"_s);
    EXPECT_EQ(texts(), QStringList{NotWritableMessage()});
    dlg.m_grid.SetFocusCell(1, 2);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(texts(), QStringList({NotWritableMessage(), NotWritableMessage()}));
    EXPECT_EQ(db::JetTranslator::lastWork(), marked);
    EXPECT_EQ(db::Recordset(db(), u"SELECT * FROM 固定资产"_s).recordCount(), 3);
    EXPECT_EQ(fieldOf(db(), u"数量"_s, u"改"_s), u"<none>"_s);
}

TEST_P(QueryDlgTest, DeleteTakesTheClickedRowWithoutAQuestion)
{
    CMyQueryDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"deleteButton"_s)->isEnabled());
    dlg.m_grid.SetFocusCell(2, columnOf(dlg, u"物品名称"_s));
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_TRUE(texts().isEmpty()) << texts().join(u'|').toStdString();
    EXPECT_EQ(dlg.m_nRowCount, 3);
    EXPECT_EQ(fieldOf(db(), u"数量"_s, u"x乙"_s), u"<none>"_s);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0);
    EXPECT_EQ(db::Recordset(db(), u"SELECT * FROM 固定资产"_s).recordCount(), 2);
    dlg.m_grid.SetFocusCell(-1, -1);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(texts(), QStringList{u"请选择要删除的行！"_s});
    EXPECT_EQ(db::Recordset(db(), u"SELECT * FROM 固定资产"_s).recordCount(), 2);
}

TEST_F(QueryDlgTest, PrintIsUntitledWithTheColumnsShown)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"query.pdf"_s);
    print::Printer::setTestMode(true);
    print::Printer::setTestOutput(pdf);
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    {
        CMyQueryDlg dlg;
        dlg.initDialog();
        PressButton(&dlg, u"printButton"_s);
    }
    ui::Dialog::clearTestSeam();
    print::Printer::setTestMode(false);
    QProcess p;
    p.start(u"pdftotext"_s, {pdf, u"-"_s});
    p.waitForFinished(30000);
    // The PDF writer names some ideographs by the Kangxi radical that shares their glyph.
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() >= 0x2F00 && text[i].unicode() <= 0x2FDF)
            text[i] = QString(text[i]).normalized(QString::NormalizationForm_KC)[0];
    for (const QString& shown : {u"物品名称"_s, u"单价"_s, u"x甲"_s, u"x乙"_s, u"丙"_s})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " in " << text.toStdString();
    // 编码 is hidden on screen, so it is not printed either; the page has no title.
    EXPECT_FALSE(text.contains(u"编码"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"固定资产"_s));
}

// A result longer than a page: 每页行数 offers a page's worth, which the settings take.
TEST_F(QueryDlgTest, PrintOfManyRowsOffersRowsPerPageInRange)
{
    for (int i = 0; i < 120; ++i)
        db().execute(u"INSERT INTO 固定资产 (物品名称, 数量) VALUES (?, 1)"_s, {u"件%1"_s.arg(i)});
    QTemporaryDir dir;
    print::Printer::setTestMode(true);
    print::Printer::setTestOutput(dir.filePath(u"query.pdf"_s));
    std::optional<int> offered;
    ui::Dialog::setModalHandler([&offered](ui::Dialog& d) {
        if (auto* settings = dynamic_cast<CPrintSettingsDlg*>(&d))
            offered = settings->m_nRowsPerPage;
        d.OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    {
        CMyQueryDlg dlg;
        dlg.initDialog();
        ASSERT_EQ(dlg.m_nRowCount, 124);
        PressButton(&dlg, u"printButton"_s);
    }
    ui::Dialog::clearTestSeam();
    print::Printer::setTestMode(false);
    // 123 rows: the dialog offers what a page holds, within the range it accepts.
    EXPECT_GE(offered, 20);
    EXPECT_LT(offered, kPrintRowsRange.second);
    EXPECT_TRUE(texts().isEmpty()) << texts().join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(u"query.pdf"_s)).size() > 0);
}

// A desktop slow to answer (it may yet find no application): the operator is told where the
// worksheet is.
TEST_F(QueryDlgTest, ExcelSaysWhereTheFileIsWhenTheDesktopHasNotAnswered)
{
    QTemporaryDir dir;
    ExportSeam::setFolder(dir.path());
    ExportSeam::setSuppressOpen(false);
    const FakeXdgOpen opener(3, 2);
    ui::DesktopFiles::setHandler(ui::DesktopFiles::openWithDesktop);
    ui::DesktopFiles::setWait(300);
    CMyQueryDlg dlg;
    dlg.initDialog();
    PressButton(&dlg, u"excelButton"_s);
    ui::DesktopFiles::clear();
    ExportSeam::setFolder(QString());
    const QString path = ExportSeam::lastPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    EXPECT_EQ(texts(),
              QStringList{u"工作表已保存在："_s + path +
                          u"\n桌面还没有打开它；如果稍后仍没有打开，请到这个位置找它。"_s});
}

TEST_F(QueryDlgTest, ExcelHasTheShownColumnsAndRows)
{
    QTemporaryDir dir;
    ExportSeam::setFolder(dir.path());
    ExportSeam::setSuppressOpen(true);
    CMyQueryDlg dlg;
    dlg.initDialog();
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"x"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    PressButton(&dlg, u"excelButton"_s);
    ExportSeam::setFolder(QString());
    xlsx::Reader r;
    ASSERT_TRUE(r.open(ExportSeam::lastPath())) << r.errorString().toStdString();
    EXPECT_EQ(r.text(0, 0), u"物品名称"_s); // 编码 stays out of the register's export
    EXPECT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.text(1, 0), u"x甲"_s);
    EXPECT_EQ(r.text(2, 0), u"x乙"_s);
}

TEST_P(QueryDlgTest, ExactQueryThroughTheButtons)
{
    db().execute(u"INSERT INTO 固定资产 (物品名称, 数量) VALUES ('O''Neil椅', 1)"_s);
    db().execute(u"INSERT INTO 固定资产 (物品名称, 数量) VALUES ('柜', 2)"_s);
    const QString base = u"SELECT 编码, 物品名称, 数量 FROM 固定资产 where 数量=1 OR 数量=2"_s;
    ASSERT_TRUE(text::writeLines(theApp.m_strAppFolder + u"我的查询.txt"_s, {base}));
    CMyQueryDlg dlg;
    dlg.m_nMode = 1;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 6);
    auto* field1 = dlg.findChild<QComboBox*>(u"field1Combo"_s);
    auto* value1 = dlg.findChild<QLineEdit*>(u"value1Edit"_s);
    field1->setCurrentText(u"物品名称"_s);
    value1->setText(u"O'Neil椅"_s);
    PressButton(&dlg, u"exactButton"_s);
    ASSERT_EQ(dlg.m_nRowCount, 2) << texts().join(u'|').toStdString();
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 2), u"O'Neil椅"_s);
    EXPECT_EQ(dlg.m_strSQL, base); // kept as written
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());

    // A field typed instead of chosen: its value is compared as text.
    field1->setCurrentText(u"维护情况"_s);
    value1->setText(u"好"_s);
    db().execute(u"UPDATE 固定资产 SET 维护情况 = '好' WHERE 物品名称 = '柜'"_s);
    PressButton(&dlg, u"exactButton"_s);
    ASSERT_EQ(dlg.m_nRowCount, 2) << texts().join(u'|').toStdString();
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 2), u"柜"_s);
    EXPECT_TRUE(texts().isEmpty());
}

// The exact query on the statement of 我的查询.txt: the condition goes into the WHERE of the
// SELECT the rows come from, whatever the statement's names hold; where the rows come from no
// one SELECT (a UNION) the value is searched for in the field's column instead.
TEST_P(QueryDlgTest, ExactQueryFindsTheWhereOnTheStatementsTree)
{
    const struct
    {
        QString statement;
        int nameColumn;
        QString searchText; // what the exact query leaves in the search box
    } cases[] = {
        {u"SELECT 编码, 物品名称, 备注 AS `where` FROM 固定资产 order by 物品名称;"_s, 2,
         QString()},
        {u"SELECT 物品名称 FROM 固定资产 WHERE 备注 = 'y' UNION "
         "SELECT 物品名称 FROM 固定资产 WHERE 物品名称 = 'x乙'"_s,
         1, u"丙"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        ASSERT_TRUE(text::writeLines(theApp.m_strAppFolder + u"我的查询.txt"_s, {c.statement}));
        CMyQueryDlg dlg;
        dlg.m_nMode = 1;
        dlg.initDialog();
        ASSERT_EQ(dlg.m_nRowCount, 4) << texts().join(u'|').toStdString();
        dlg.findChild<QComboBox*>(u"field1Combo"_s)->setCurrentText(u"物品名称"_s);
        dlg.findChild<QLineEdit*>(u"value1Edit"_s)->setText(u"丙"_s);
        PressButton(&dlg, u"exactButton"_s);
        ASSERT_EQ(dlg.m_nRowCount, 2) << texts().join(u'|').toStdString();
        EXPECT_EQ(dlg.m_grid.GetItemText(1, c.nameColumn), u"丙"_s);
        EXPECT_EQ(dlg.findChild<QLineEdit*>(u"searchEdit"_s)->text(), c.searchText);
        EXPECT_EQ(dlg.m_strSQL, c.statement);
        EXPECT_TRUE(texts().isEmpty()) << texts().join(u'|').toStdString();
    }
}

TEST_P(QueryDlgTest, ExactQueryOnAJoinSearchesTheChosenColumns)
{
    CMyQueryDlg dlg;
    dlg.initDialog();
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)
        ->setText(u"SELECT a.物品名称, b.备注 FROM 固定资产 a INNER JOIN 固定资产 b "
                  "ON a.编码 = b.编码"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    ASSERT_EQ(dlg.m_nRowCount, 4);
    dlg.findChild<QComboBox*>(u"field1Combo"_s)->setCurrentText(u"物品名称"_s);
    dlg.findChild<QLineEdit*>(u"value1Edit"_s)->setText(u"x"_s);
    dlg.findChild<QComboBox*>(u"andOrCombo"_s)->setCurrentText(u"AND"_s);
    dlg.findChild<QComboBox*>(u"field2Combo"_s)->setCurrentText(u"备注"_s);
    dlg.findChild<QLineEdit*>(u"value2Edit"_s)->setText(u"y"_s);
    PressButton(&dlg, u"exactButton"_s);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(u"searchEdit"_s)->text(), u"x,y"_s);
    ASSERT_EQ(dlg.m_nRowCount, 2);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 1), u"x甲"_s);
    EXPECT_FALSE(dlg.m_bMatchChosenColumns);
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"deleteButton"_s)->isHidden());
}

// Two tables' columns of one name are headed with their tables' names, and an aggregate of one
// column by both, in the grid and in the exact query's lists, as the old engine headed them.
TEST_P(QueryDlgTest, ColumnsAreHeadedAsTheOldEngineHeadedThem)
{
    CMyQueryDlg dlg;
    dlg.initDialog();
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)
        ->setText(
            u"SELECT a.物品名称, b.物品名称, Count(b.编码) FROM 固定资产 a INNER JOIN 固定资产 b "
            "ON a.编码 = b.编码 GROUP BY a.物品名称, b.物品名称"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    const QStringList headings{u"a.物品名称"_s, u"b.物品名称"_s, u"CountOf编码"_s};
    for (const QString& name : {u"field1Combo"_s, u"field2Combo"_s}) {
        const auto* list = dlg.findChild<QComboBox*>(name);
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        EXPECT_EQ(items, headings) << name.toStdString();
    }
    QStringList titles;
    for (int c = 1; c <= int(headings.size()); ++c)
        titles << dlg.m_grid.GetItemText(0, c);
    EXPECT_EQ(titles, headings);
}

TEST_P(QueryDlgTest, TypedStatementsOfAnyWidthAndNoRows)
{
    CMyQueryDlg dlg;
    dlg.initDialog();
    auto* search = dlg.findChild<QLineEdit*>(u"searchEdit"_s);
    QStringList items;
    for (int i = 1; i <= 40; ++i)
        items << u"数量 + %1 AS f%1"_s.arg(i);
    search->setText(u"SELECT 编码, "_s + items.join(u", "_s) + u" FROM 固定资产 ORDER BY 编码"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    ASSERT_EQ(dlg.m_nColumnCount, 41) << texts().join(u'|').toStdString();
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_EQ(dlg.m_grid.GetItemText(0, 41), u"f40"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(3, 41), u"41"_s);
    EXPECT_GT(dlg.m_grid.GetColumnWidth(1), 0); // a typed statement hides no column

    search->setText(u"SELECT * FROM 固定资产 WHERE 数量 > 5"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(dlg.m_nRowCount, 1);
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 1);
    EXPECT_TRUE(texts().isEmpty());
}

TEST_P(QueryDlgTest, OperatorsQueryFileThatDeletesIsRefused)
{
    g_nUserRights = 0x1000;
    const QString file = theApp.m_strAppFolder + u"清空.Sql"_s;
    ASSERT_TRUE(text::writeLines(file, {u"DELETE FROM 固定资产"_s}));
    CMyQueryDlg dlg;
    dlg.initDialog();
    ui::FileDialog::queueFileName(file);
    PressButton(&dlg, u"openFileButton"_s);
    ui::FileDialog::clear();
    EXPECT_EQ(texts(), QStringList{u"无此操作权限!"_s});
    EXPECT_EQ(db::Recordset(db(), u"SELECT * FROM 固定资产"_s).recordCount(), 3);
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_EQ(dlg.m_strSQL, u"SELECT * FROM 固定资产"_s);
}

TEST_P(QueryDlgTest, LongFillShowsProgressAndStopsOnCancel)
{
    for (int i = 0; i < 7; ++i)
        db().execute(u"INSERT INTO 固定资产 (物品名称, 数量) VALUES ('多', 2)"_s);
    CMyQueryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 11);
    QList<int> progress;
    SetProgressHandler([&progress](int pos) { progress << pos; });
    dlg.m_nFillPortion = 4;
    // 返回 pressed while the first portion is shown: the fill stops, the dialog stays.
    QTimer::singleShot(0, &dlg, [&dlg] { PressButton(&dlg, u"cancelButton"_s); });
    PressButton(&dlg, u"fuzzyButton"_s);
    SetProgressHandler({});
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.m_nRowCount, 5);
    EXPECT_EQ(dlg.m_grid.GetItemText(4, 0), u"4"_s);
    // Only the first portion was read from the database; the whole count was not known then.
    EXPECT_EQ(dlg.m_recordset->recordCount(), 4);
    EXPECT_FALSE(dlg.m_recordset->isReading());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 50);
    EXPECT_EQ(progress.last(), 0);
    // The dialog goes on: the next search fills again, and 返回 then closes it.
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(dlg.m_nRowCount, 11);
    PressButton(&dlg, u"cancelButton"_s);
    EXPECT_TRUE(dlg.isEnded());
}

// On the server an operator's rows come portion by portion: a row the statement cannot compute
// fails a later portion, and the rows before it stay listed under the server's description.
TEST_P(QueryDlgTest, OperatorsLaterPortionThatFailsKeepsTheRowsRead)
{
    if (GetParam() != ShopOptions::Engine::Postgres)
        GTEST_SKIP() << "a server's portions";
    g_nUserRights = 0x1000;
    for (int i = 1; i <= 9; ++i)
        db().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"序%1"_s.arg(i)});
    const QString file = theApp.m_strAppFolder + u"序列.Sql"_s;
    ASSERT_TRUE(text::writeLines(
        file, {u"SELECT Val(Mid(产品名称, 2)) AS g, 1 / (6 - Val(Mid(产品名称, 2))) AS x FROM 产品 "
               u"WHERE 产品名称 LIKE '序#'"_s}));
    CMyQueryDlg dlg;
    dlg.initDialog();
    dlg.m_nFillPortion = 2;
    ui::FileDialog::queueFileName(file);
    PressButton(&dlg, u"openFileButton"_s);
    ui::FileDialog::clear();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().first().contains(u"除数为零"_s)) << texts().first().toStdString();
    EXPECT_EQ(dlg.m_nRowCount, 5);
    EXPECT_EQ(dlg.m_grid.GetItemText(4, 1), u"4"_s);
    EXPECT_FALSE(dlg.isEnded());
}

// An operator's statement that would run for ever ends at the limit with its message: the
// dialog stays with the rows it had and goes on. The wait cursor shows while the rows are read
// and is gone afterwards.
TEST_P(QueryDlgTest, OperatorsEndlessStatementEndsAtTheLimit)
{
    g_nUserRights = 16388;
    for (int i = 1; i <= 51; ++i)
        db().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
    const QString file = theApp.m_strAppFolder + u"交叉.Sql"_s;
    ASSERT_TRUE(text::writeLines(file, {u"SELECT COUNT(*) AS n FROM 产品 a, 产品 b, 产品 c, "
                                        u"产品 d, 产品 e, 产品 f, 产品 g, 产品 h"_s}));
    CMyQueryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 4);
    {
        const ScopedReaderLimit limit(300);
        ui::FileDialog::queueFileName(file);
        PressButton(&dlg, u"openFileButton"_s);
        ui::FileDialog::clear();
    }
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().first().startsWith(db::ReaderTimeoutText(300) + u'\n'))
        << texts().first().toStdString();
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_EQ(dlg.m_strSQL, u"SELECT * FROM 固定资产"_s);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    dlg.m_nFillPortion = 1;
    std::optional<Qt::CursorShape> whileFilling;
    QTimer::singleShot(0, &dlg, [&whileFilling] {
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            whileFilling = cursor->shape();
    });
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(whileFilling, Qt::WaitCursor);
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// An operator's large rows end at the bound as the dialog's process holds them: the rows as read
// and the grid's texts of them together stay within a small multiple of it (a text counted
// once, as read, let the process reach four times the bound).
TEST_F(QueryDlgTest, OperatorsLargeRowsEndAtTheBoundAsTheWindowHoldsThem)
{
    g_nUserRights = 16388;
    constexpr qint64 kBound = 48 * 1024 * 1024;
    const struct Bound
    {
        Bound() { db::SetReaderResultLimit(kBound); }
        ~Bound() { db::SetReaderResultLimit(qint64(512) * 1024 * 1024); }
    } bound;
    for (int i = 1; i <= 60; ++i)
        db().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
    // 61 rows of 2 MB each: 122 MB of text.
    const QString file = theApp.m_strAppFolder + u"大.Sql"_s;
    ASSERT_TRUE(
        text::writeLines(file, {u"SELECT String(2000000, 'x') & 产品编码 AS x FROM 产品"_s}));
    CMyQueryDlg dlg;
    dlg.initDialog();
    ResourceWatch watch;
    ui::FileDialog::queueFileName(file);
    PressButton(&dlg, u"openFileButton"_s);
    ui::FileDialog::clear();
    const ResourceWatch::Figures figures = watch.stop();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(texts().first().section(u'\n', 0, 0), db::ReaderResultTooLargeText(kBound));
    EXPECT_GT(dlg.m_nRowCount, 1);
    EXPECT_LT(dlg.m_nRowCount, 61);
    EXPECT_LT(figures.processPeak, 2 * kBound) << figures.processPeak / (1024 * 1024) << " MB";
}

// An operator's rows that the fill reaches only after his statement's limit are let go: the
// rows read stay listed and he is told. On the server the statement's transaction (and what it
// held) ended at the limit, while the fill stood still.
TEST_P(QueryDlgTest, OperatorsRowsReachedAfterTheLimitAreLetGo)
{
    g_nUserRights = 0x1000;
    for (int i = 0; i < 7; ++i)
        db().execute(u"INSERT INTO 固定资产 (物品名称, 数量) VALUES ('多', 2)"_s);
    const QByteArray application = "mv_let_go_" + QByteArray::number(getpid());
    const ScopedEnv named("PGAPPNAME", application);
    const ScopedReaderLimit limit(1000);
    CMyQueryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 11);
    dlg.m_nFillPortion = 2;
    const bool server = GetParam() == ShopOptions::Engine::Postgres;
    qint64 sessions = -1;
    // The fill stands still after its first portion (the workstation busy) past the limit.
    QTimer::singleShot(0, &dlg, [&] {
        QElapsedTimer still;
        still.start();
        QThread::msleep(1800);
        // The server ends the session by itself, however late a busy machine lets it.
        const qint64 gone = MachinePace().bound(1000);
        while (server && sessions != 0 && !still.hasExpired(gone)) {
            sessions = db::QueryWholeNumber(
                db().backend(),
                u"SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = ? AND "
                u"usename = ?"_s,
                {QString::fromLatin1(application), db::PgBackend::readerRoleName()});
            if (sessions != 0)
                QThread::msleep(50);
        }
    });
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(texts(), QStringList{db::ReaderLetGoText(1000)});
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    EXPECT_EQ(MessageBox::shown().last().caption, u"提示"_s);
    EXPECT_EQ(dlg.m_nRowCount, 3);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 0), u"2"_s);
    EXPECT_FALSE(dlg.m_recordset->isReading());
    if (server) {
        EXPECT_EQ(sessions, 0);
    }
    EXPECT_FALSE(dlg.isEnded());
}

class DailyCashChartTest : public QueryDlgTest
{
protected:
    QImage chart(CDailyCashDlg& dlg)
    {
        dlg.initDialog();
        return dlg.findChild<QFrame*>(u"chartFrame"_s)->grab().toImage();
    }
    static bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
    static bool isBlack(QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; }
    // Whether a pixel of the colour lies in the rectangle.
    static bool has(const QImage& img, QRect r, bool (*colour)(QRgb))
    {
        r &= img.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (colour(img.pixel(x, y)))
                    return true;
        return false;
    }
};

TEST_P(DailyCashChartTest, IncomeUpInRedExpenseDownInBlackMarkerAtTheDay)
{
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 7, 1), QTime(9, 0)));             // day 182
    db().execute(u"INSERT INTO 进货单 (进货日期, 应付金额) VALUES (#2024-3-1#, 100)"_s); // day 60
    db().execute(u"INSERT INTO 销货单 (销货日期, 应收金额) VALUES (#2024-5-1#, 200)"_s); // day 121
    CDailyCashDlg dlg;
    const QImage img = chart(dlg);
    platform::Clock::reset();
    const int h = img.height();
    const int w = img.width();
    ASSERT_GT(w, 800);
    // Income reaches the top at x = 242 and comes back: red, above the axis only.
    EXPECT_TRUE(has(img, QRect(238, h / 4, 8, 1), isRed));
    EXPECT_FALSE(has(img, QRect(0, h / 2 + 2, 740, h / 2 - 20), isRed));
    // Expense goes halfway down at x = 120, in black.
    EXPECT_TRUE(has(img, QRect(116, h * 5 / 8, 8, 1), isBlack));
    EXPECT_FALSE(has(img, QRect(116, h / 4, 8, 1), isBlack));
    // The day's marker at 2 × 182, the axis beyond the curves, the legends' lines.
    EXPECT_TRUE(isBlack(img.pixel(364, h / 8)));
    EXPECT_FALSE(has(img, QRect(366, h / 8, 30, 1), isBlack));
    EXPECT_TRUE(isBlack(img.pixel(800, h / 2)));
    EXPECT_TRUE(isRed(img.pixel(w - 60, 20)));
    EXPECT_TRUE(isBlack(img.pixel(w - 60, 40)));
    // The day's text starts 5 pixels right of the marker, a quarter down.
    EXPECT_TRUE(has(img, QRect(369, h / 4, 60, 14), isBlack));
}

TEST_P(DailyCashChartTest, NoDocumentsNoCurves)
{
    platform::Clock::setFixedNow(QDateTime(QDate(2023, 1, 1), QTime(9, 0)));
    CDailyCashDlg dlg;
    const QImage img = chart(dlg);
    platform::Clock::reset();
    const int h = img.height();
    const int w = img.width();
    EXPECT_TRUE(isBlack(img.pixel(100, h / 2))); // the axis
    EXPECT_TRUE(isBlack(img.pixel(0, h / 8)));   // the marker of 1 January
    EXPECT_TRUE(isRed(img.pixel(w - 60, 20)));   // the legend line
    // Nothing red but the legend line: no income curve.
    EXPECT_FALSE(has(img, QRect(0, 25, w, h - 25), isRed));
    EXPECT_FALSE(has(img, QRect(0, 0, w - 80, h), isRed));
}

// A year total wider than the 70 pixels left of the right edge moves left and shows whole;
// its characters are not cut at the bottom.
TEST_P(DailyCashChartTest, YearTotalShowsWhole)
{
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
    db().execute(u"INSERT INTO 销货单 (销货日期, 应收金额) VALUES (#2024-5-1#, 12345678.5)"_s);
    CDailyCashDlg dlg;
    const QImage img = chart(dlg);
    platform::Clock::reset();
    const int h = img.height();
    const int w = img.width();
    // "12345678.50元" is 8 + 1 + 2 digits and 元: 78 pixels, from w - 78 on.
    const QRect band(w - 80, h / 2 - 20, 80, 14);
    EXPECT_TRUE(has(img, QRect(band.left(), band.top(), 8, band.height()), isBlack));
    EXPECT_TRUE(has(img, QRect(w - 12, band.top(), 12, band.height()), isBlack));
    // 元 reaches down to its last row of pixels: the bottom stroke lies on the 11th or 12th row.
    EXPECT_TRUE(has(img, QRect(w - 12, band.top() + 10, 12, 3), isBlack));
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryDlgTest, shopEngines(), ShopEngineName());
INSTANTIATE_TEST_SUITE_P(Engines, DailyCashChartTest, shopEngines(), ShopEngineName());

} // namespace

// Takes the manual's pictures from the running program: a new program folder with a small demo
// shop, the login, the main window, then each dialog the manual shows, opened the way the
// navigation bar or the menu opens it and saved as PNG. Run through tools/manual-screenshots.sh.
//   manual_screenshots <picture folder>

#include "app/ProgramDialogs.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ProgramFont.h"
#include "platform/ui/TestMode.h"
#include "production/ProductionOrderQueryDlg.h"
#include "shell/LoginDlg.h"
#include "shell/Startup.h"
#include "ui/DispatchRegistry.h"
#include "ui/DispatchTable.h"
#include "ui/DocumentEntryDlg.h"
#include "ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString g_pictures;     // ends in "/"
QString g_shot;         // the picture the next dialog becomes; empty: none
bool g_addLine = false; // a document dialog gets one line, from its first product
QString g_lineShot;     // the picture of that line's form; empty: none
int g_depth = 0;

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool save(QWidget* widget, const QString& name)
{
    settle();
    const QString file = g_pictures + name + u".png"_s;
    if (!widget->grab().save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// Only the outermost dialog of a shot is pictured, and in a document dialog the line form a
// click on the first product opens (accepted, so the document shows its line and is saved when
// the dialog closes); whatever else a dialog opens on its own is cancelled.
int onModal(ui::Dialog& dlg)
{
    if (auto* login = qobject_cast<CLoginDlg*>(&dlg)) {
        login->show();
        login->userCombo()->setEditText(u"管理员"_s);
        save(login, u"login"_s);
        login->passwordEdit()->setText(u"381946"_s);
        login->hide();
        login->OnOK();
        return login->isEnded() ? login->endResult() : int(ui::IDCANCEL);
    }
    if (g_depth == 0 && !g_shot.isEmpty()) {
        ++g_depth;
        dlg.show();
        settle();
        auto* entry = dynamic_cast<CDocumentEntryDlg*>(&dlg);
        const bool withLine = entry && g_addLine;
        if (withLine)
            entry->OnCatalogueClick(1);
        save(&dlg, g_shot);
        // Closed as 返回 closes it: a document with lines is saved (its questions answered yes).
        if (withLine)
            dlg.reject();
        dlg.hide();
        g_shot.clear();
        --g_depth;
    } else if (g_depth == 1 && g_addLine) {
        if (!g_lineShot.isEmpty()) {
            dlg.show();
            save(&dlg, g_lineShot);
            dlg.hide();
            g_lineShot.clear();
        }
        dlg.OnOK();
    }
    return dlg.isEnded() ? dlg.endResult() : int(ui::IDCANCEL);
}

void add(db::Connection& connection, const QString& table, const QMap<QString, QVariant>& row)
{
    db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    rs.addNew();
    for (auto it = row.begin(); it != row.end(); ++it)
        rs.setValue(it.key(), it.value());
    rs.update();
}

// A furniture workshop's company title and product categories, before the program starts.
bool prepareDemoFolder(const QString& folder)
{
    QString error;
    if (CProgramFolder::Prepare(folder, &error) == CProgramFolder::State::Failed) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return text::writeLines(folder + u"产品类别.txt"_s,
                            {u"全部"_s, u" 客厅"_s, u"  沙发"_s, u"  茶几"_s, u" 卧室"_s, u"  床"_s,
                             u"  衣柜"_s, u" 原材料"_s, u"  板材"_s, u"  五金"_s}) &&
           text::writeValue(folder + u"Info.txt"_s, u"明达家具厂生产管理系统"_s);
}

// Its first products, partners and staff, once the database is open.
void fillDemoShop(db::Connection& connection)
{
    struct Product
    {
        const char16_t* category;
        const char16_t* name;
        const char16_t* model;
        const char16_t* unit;
        double cost, retail, stock;
    };
    const Product products[] = {
        {u"客厅沙发", u"布艺沙发", u"三人位 2.1米", u"套", 1850, 3280, 6},
        {u"客厅沙发", u"真皮沙发", u"转角 3.2米", u"套", 5200, 8800, 2},
        {u"客厅茶几", u"实木茶几", u"1.2米 胡桃色", u"张", 620, 1180, 9},
        {u"卧室床", u"实木双人床", u"1.8米", u"张", 2100, 3980, 4},
        {u"卧室衣柜", u"三门衣柜", u"1.6米 白色", u"组", 1650, 2990, 3},
        {u"原材料板材", u"多层板", u"18mm 1220×2440", u"张", 135, 0, 120},
        {u"原材料五金", u"液压铰链", u"35mm 杯", u"个", 4.5, 0, 800},
    };
    for (const Product& p : products) {
        add(connection, u"产品"_s,
            {{u"产品类别"_s, QString::fromUtf16(p.category)},
             {u"产品名称"_s, QString::fromUtf16(p.name)},
             {u"规格型号"_s, QString::fromUtf16(p.model)},
             {u"单位"_s, QString::fromUtf16(p.unit)},
             {u"最后进价"_s, p.cost},
             {u"零售价"_s, p.retail},
             {u"批发价"_s, p.retail * 0.85},
             {u"库存数"_s, p.stock},
             {u"门店数"_s, p.stock},
             {u"仓库数"_s, 0.0}});
    }
    for (const auto& [name, phone] :
         {std::pair{u"恒林木业"_s, u"0571-8800123"_s}, std::pair{u"东方五金"_s, u"0571-8612345"_s}})
        add(connection, u"供应商"_s, {{u"供应商"_s, name}, {u"电话"_s, phone}});
    for (const auto& [name, phone] :
         {std::pair{u"王先生"_s, u"13900001111"_s}, std::pair{u"李女士"_s, u"13800002222"_s},
          std::pair{u"新居装饰公司"_s, u"0571-8700456"_s}})
        add(connection, u"客户"_s, {{u"客户名"_s, name}, {u"手机"_s, phone}});
    for (const QString& name : {u"张师傅"_s, u"刘师傅"_s, u"陈会计"_s})
        add(connection, u"员工"_s, {{u"姓名"_s, name}});
}

struct Shot
{
    QString picture;
    QString item; // a navigation item's text, or empty for a menu command
    int command = 0;
    bool addLine = false; // one line from the first product, saved when the dialog closes
    QString line = {};    // the picture of the line form a product click opens
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("MERVANTA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Mervanta"_s);
    ui::ApplyProgramFont();
    if (argc < 2) {
        std::fprintf(stderr, "usage: manual_screenshots <picture folder>\n");
        return 2;
    }
    g_pictures = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
    QDir().mkpath(g_pictures);
    InstallStandardTexts();

    // Nothing waits for a hand: every dialog is answered by onModal, message boxes by their
    // first button.
    ui::setTestMode(true);
    ui::Dialog::setModalHandler(onModal);
    RegisterProgramDialogs();
    startup::SetMainWindowFactory(
        [] { return new CMainFrame(FrameEnvFromApp([] { QCoreApplication::quit(); })); });
    if (!prepareDemoFolder(QDir(home.path()).absolutePath() + u'/'))
        return 1;
    if (!theApp.InitInstance()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    fillDemoShop(*theApp.m_pConnection);

    auto* frame = CMainFrame::Instance();
    frame->showNormal();
    frame->resize(1180, 760);
    bool ok = save(frame, u"main"_s);

    const QList<Shot> shots = {
        {u"catalogue"_s, u"物品名称"_s},
        {u"customers"_s, u"客户"_s},
        {u"warehouses"_s, u"仓库"_s},
        {u"purchase"_s, u"进货"_s, 0, true, u"purchase-line"_s},
        {u"sales"_s, u"销售"_s, 0, true, u"sales-line"_s},
        {u"stock-in"_s, u"入库"_s},
        {u"stock-query"_s, u"出入库查询"_s},
        {u"inventory"_s, u"库存"_s},
        {u"payables"_s, u"应付帐款"_s},
        {u"sales-documents"_s, u"销售结单/退货"_s},
        {u"cash-ledger"_s, u"消费明细"_s},
        {u"today"_s, u"今日明细"_s},
        {u"production-order"_s, u"订单/生产单"_s, 0, true},
        {u"production-plan"_s, u"生产计划日表"_s},
        {u"purchase-plan"_s, u"生成采购计划"_s},
        {u"dispatch"_s, u"派工"_s},
        {u"process-wages"_s, u"工序-工资"_s},
        {u"costing"_s, u"成本核算"_s},
        {u"my-query"_s, u"我的查询"_s},
        {u"rights"_s, {}, ID_SYS_RIGHTS},
        {u"network"_s, {}, ID_SYS_NETWORK},
    };
    for (const Shot& shot : shots) {
        g_shot = shot.picture;
        g_addLine = shot.addLine;
        g_lineShot = shot.line;
        if (shot.command) {
            frame->GetCommandAction(shot.command)->trigger();
        } else if (const NavigationEntry* entry = FindNavigationEntry(shot.item)) {
            DialogMembers members = entry->members;
            RunRegisteredDialog(entry->target, frame, members);
        }
        for (const QString& missing : {g_shot, g_lineShot}) {
            if (!missing.isEmpty()) {
                std::fprintf(stderr, "no dialog opened for %s\n", qPrintable(missing));
                ok = false;
            }
        }
    }
    g_shot.clear();
    theApp.ExitInstance();
    return ok ? 0 : 1;
}

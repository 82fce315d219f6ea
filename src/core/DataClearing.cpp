#include "core/DataClearing.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/SaveTransaction.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DisplayText.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

namespace {

// The tables emptied before the stock is carried over, with their status-bar texts.
struct Step
{
    const char16_t* table;
    const char16_t* status;
};

constexpr Step kBeforeStock[] = {
    {u"产品类别月销售统计", u"月销售统计"},
    {u"进货单", u"进货单"},
    {u"进货明细", u"进货明细"},
    {u"外购单", u"外购单"},
    {u"外购明细", u"外购明细"},
    {u"操作记录", u"操作记录"},
    {u"销货单", u"销货单"},
    {u"销货明细", u"销货明细"},
    {u"采购单", u"采购单"},
    {u"采购明细", u"采购明细"},
    {u"出入库单", u"出入库单"},
    {u"出入库明细", u"出入库明细"},
};

constexpr Step kAfterStock[] = {
    {u"工作记录", u"工作记录"},
    {u"产品仓库分布", u"仓库分布"},
};

double decimalValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Ends the progress display whatever way the clearing ends.
class EndOfRun
{
public:
    explicit EndOfRun(const CDataClearing::Reporter& reporter) : m_reporter(reporter) {}
    ~EndOfRun()
    {
        if (m_reporter.progress)
            m_reporter.progress(0);
        if (m_reporter.paneText) {
            m_reporter.paneText(0, u"就绪"_s);
            m_reporter.paneText(1, u"在线用户"_s);
        }
    }
    EndOfRun(const EndOfRun&) = delete;
    EndOfRun& operator=(const EndOfRun&) = delete;

private:
    const CDataClearing::Reporter& m_reporter;
};

} // namespace

CDataClearing::CDataClearing(CMervantaApp& app, db::Connection& connection, Reporter reporter)
    : m_app(app), m_connection(connection), m_reporter(std::move(reporter))
{
}

void CDataClearing::Run(bool keepProducts)
{
    if (m_reporter.progress)
        m_reporter.progress(0);
    EndOfRun end(m_reporter);

    // The books' lock alone: a save that moves stock or money is either whole before the
    // emptying or comes after it, never split between two of its tables. Run again whole when
    // the server fails it for another workstation's work.
    SaveTransaction(m_connection, CBooks::CarriedForward, [&] {
        m_nCounter = 1;
        // The products' status text shows after either answer.
        if (keepProducts)
            Pane(1, u"产品"_s);
        else
            Empty(u"产品"_s, u"产品"_s);
        for (const Step& step : kBeforeStock)
            Empty(QString::fromUtf16(step.table), QString::fromUtf16(step.status));
        // The program's own record of the prices before each receipt line goes with the lines,
        // unseen in the status bar.
        m_connection.execute(u"DELETE FROM 进价记录"_s);

        // Negative stock counts start the new period at 0.
        Pane(1, u"产品(仓库)"_s);
        Tick(m_connection.execute(u"UPDATE 产品 SET 仓库数=0 WHERE 仓库数<0"_s));
        Pane(1, u"产品(门店)"_s);
        Tick(m_connection.execute(u"UPDATE 产品 SET 门店数=0 WHERE 门店数<0"_s));

        ResetStock();
        for (const Step& step : kAfterStock)
            Empty(QString::fromUtf16(step.table), QString::fromUtf16(step.status));
        ResetLedger();
    });
}

void CDataClearing::Empty(const QString& table, const QString& statusText)
{
    Pane(1, statusText);
    Tick(m_connection.execute(u"DELETE FROM "_s + table));
}

// Each product's stock becomes its opening stock. Only the warehouse stock 仓库数 gets an opening
// movement; the shop stock 门店数 stays on the product and in 库存数.
void CDataClearing::ResetStock()
{
    Pane(1, u"产品(盘存)"_s);
    const QString today = platform::Clock::today().toString(u"yyyy-MM-dd"_s);
    db::Recordset moves(m_connection, u"SELECT * FROM 出入库明细 "_s);
    db::Recordset products(m_connection, u"SELECT * FROM 产品"_s);
    for (products.moveFirst(); !products.isEOF(); products.moveNext()) {
        const QString warehouseText = products.text(u"仓库数"_s);
        const double w = decimalValue(warehouseText);
        const double m = decimalValue(products.text(u"门店数"_s));
        const double s = w + m;
        if (s == 0) {
            for (const QString& column : {u"库存数"_s, u"上期盘存"_s, u"入库数"_s, u"出库数"_s})
                products.setValue(column, u"0"_s);
        } else {
            products.setValue(u"库存数"_s, s);
            const QString code = products.text(u"仓库代号"_s);
            moves.addNew();
            for (const QString& column :
                 {u"产品编码"_s, u"产品类别"_s, u"产品名称"_s, u"单位"_s, u"仓库代号"_s})
                moves.setValue(column, products.text(column));
            moves.setValue(u"仓库名称"_s, WarehouseName(code));
            moves.setValue(u"数量"_s, warehouseText);
            moves.setValue(u"库存余数"_s, warehouseText);
            moves.setValue(u"理由"_s, u"初始化"_s);
            moves.setValue(u"出入库"_s, u"入库"_s);
            moves.setValue(u"内部调整"_s, u"是"_s);
            moves.setValue(u"日期"_s, today);
            moves.update();
            products.setValue(u"上期盘存"_s, warehouseText);
            products.setValue(u"入库数"_s, u"0"_s);
            products.setValue(u"出库数"_s, u"0"_s);
        }
        products.update();
        Tick();
    }
}

// The ledger keeps its first row as the balance row, all balances 0; a ledger without rows
// gets one, since every posting adds to it.
void CDataClearing::ResetLedger()
{
    Pane(1, u"收支明细"_s);
    db::Recordset ledger(m_connection, u"SELECT * FROM 收支明细表 "_s);
    if (ledger.isEmpty()) {
        ledger.addNew();
        ledger.setValue(u"日期"_s, platform::Clock::now());
    } else {
        ledger.moveFirst();
    }
    ledger.setValue(u"收支类别"_s, u"合计项"_s);
    ledger.setValue(u"收支名称"_s, u"初始化"_s);
    ledger.setValue(u"收"_s, u"0"_s);
    ledger.setValue(u"支"_s, u"0"_s);
    ledger.setValue(u"支付方式"_s, u"现金"_s);
    for (const QString& column :
         {u"现金"_s, u"信用卡"_s, u"活期"_s, u"定期"_s, u"债权"_s, u"债务"_s, u"净资产"_s})
        ledger.setValue(column, u"0"_s);
    ledger.setValue(u"备注"_s, u" "_s);
    ledger.update();
    Tick();
    for (ledger.moveNext(); !ledger.isEOF(); ledger.moveNext()) {
        ledger.deleteCurrent();
        Tick();
    }
}

void CDataClearing::Tick(int rows)
{
    for (int i = 0; i < rows; ++i) {
        if (m_reporter.progress)
            m_reporter.progress(m_nCounter);
        m_nCounter = m_nCounter >= 99 ? 1 : m_nCounter + 1;
    }
}

void CDataClearing::Pane(int nPane, const QString& text)
{
    if (m_reporter.paneText)
        m_reporter.paneText(nPane, text);
}

// The warehouse of a code: "000" is the shop; a code of table 仓库 gives its name; an unknown
// code gives the current warehouse's name.
QString CDataClearing::WarehouseName(const QString& code) const
{
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        if (g_strWarehouseCodes[i] == code)
            return g_strWarehouseNames[i];
    }
    if (code == u"000"_s)
        return u"门店"_s;
    return m_app.m_strWarehouseName;
}

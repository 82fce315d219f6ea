#include "SchemaUpgrade.h"

#include "SchemaTables.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

const QString CSchemaUpgrade::kOldProductCodeWarning = u"需要将产品库中的货位号字段改为产品代号!"_s;
const QString CSchemaUpgrade::kOldStockBalanceWarning =
    u"需要将出入库明细表中的货位号字段改为:库存余数(双精度)!"_s;
const QString CSchemaUpgrade::kOldPurchaseKeyMessage =
    u"需要将采购明细中的“生产单编码”字段改为“采购单编码”!"_s;

namespace {

const QString kOldName = u"货位号"_s;
const QString kFirstOperator =
    u"insert into  用户密码(用户名,密码,权限) values('管理员','381946',99)"_s;

} // namespace

CSchemaUpgrade::CSchemaUpgrade(db::Connection& connection) : m_connection(connection) {}

CSchemaUpgrade::~CSchemaUpgrade() = default;

CSchemaUpgrade::Result CSchemaUpgrade::run()
{
    m_executed.clear();
    m_warnings.clear();
    m_result = Result::Completed;

    // First a read-only pass: on an up-to-date database it is the whole upgrade.
    m_dryRun = true;
    bool upToDate = true;
    try {
        runSteps();
    } catch (const NeedsChange&) {
        upToDate = false;
    } catch (...) {
        // A database that cannot even be read gives its error alone.
        m_warnings.clear();
        throw;
    }
    if (upToDate) {
        // The warehouse tables come after every step that could have changed something.
        if (m_result == Result::Completed && m_warehouseLoader)
            m_warehouseLoader();
        return m_result;
    }

    // Something must change: run every step again under the write lock, so that what another
    // workstation did meanwhile is seen and nothing interleaves.
    m_dryRun = false;
    m_warnings.clear();
    m_result = Result::Completed;
    beginExclusive();
    try {
        // Another workstation may have changed the tables since they were last read.
        m_connection.backend().schemaChanged();
        runSteps();
    } catch (...) {
        endExclusive(false);
        throw;
    }
    endExclusive(true);
    return m_result;
}

void CSchemaUpgrade::runSteps()
{
    countStep(u"销货单"_s);
    countStep(u"员工"_s);
    countStep(u"进货单"_s);
    // The stock-slip tables come with the delivered database; one that lacks them gets them here,
    // before the first step that reads them.
    createStep(u"出入库单"_s);
    countStep(u"出入库单"_s);
    createStep(u"生产单"_s);
    createStep(u"生产明细"_s);
    countStep(u"生产单"_s);
    createStep(u"采购明细"_s);
    countStep(u"采购明细"_s);
    defaultStep(u"采购明细"_s, u"进货单编码"_s, u"0"_s);
    countStep(u"生产明细"_s);
    {
        // The production screens keep the done-steps mask of a line in 工序; it goes after the
        // other columns, whatever position they ended at.
        if (!columnNames(u"生产明细"_s).contains(u"工序"_s)) {
            change(u"ALTER   TABLE   生产明细   ADD   COLUMN   工序 int"_s);
        }
    }
    countStep(u"销货明细"_s);
    countStep(u"产品类别月销售统计"_s);
    countStep(u"进货明细"_s);
    countStep(u"客户"_s);
    countStep(u"供应商"_s);
    countStep(u"产品"_s, 3, kOldName, kOldProductCodeWarning);
    if (tableExists(u"出入库单"_s)) {
        createStep(u"出入库明细"_s);
        countStep(u"出入库明细"_s, 13, kOldName, kOldStockBalanceWarning);
        defaultStep(u"出入库明细"_s, u"出入库单编码"_s, u"0"_s);
    }
    createStep(u"固定资产"_s);
    createStep(u"仓库"_s);
    createStep(u"产品仓库分布"_s);
    createStep(u"用户密码"_s);
    countStep(u"用户密码"_s);
    createStep(u"操作记录"_s);
    createStep(u"采购单"_s);
    {
        const QStringList names = columnNames(u"采购明细"_s);
        if (names.size() > 1 && names.at(1) == u"生产单编码"_s) {
            m_warnings.append(kOldPurchaseKeyMessage);
            m_result = Result::StartupEnded;
            return;
        }
    }
    createStep(u"工作记录"_s);
    createStep(u"外购单"_s);
    createStep(u"外购明细"_s);
    createStep(u"工序"_s);
    countStep(u"工序"_s);
    createStep(u"产品工序工资"_s);
    createStep(u"生产计划表"_s);
    createStep(u"生产计划月表"_s);
    countStep(u"工作记录"_s);
    if (!m_dryRun && m_warehouseLoader)
        m_warehouseLoader();
    createStep(u"产品拆分表"_s);
    createStep(u"进价记录"_s);
}

void CSchemaUpgrade::change(const QString& statement)
{
    if (m_dryRun)
        throw NeedsChange{};
    execute(statement);
    m_executed.append(statement);
}

bool CSchemaUpgrade::tableExists(const QString& table)
{
    return m_connection.tableExists(table);
}

QStringList CSchemaUpgrade::columnNames(const QString& table)
{
    // Read from the catalogue: counting the columns sends no statement to the database.
    if (!tableExists(table))
        throw db::DbError(u"数据库中没有表“%1”。"_s.arg(table));
    QStringList names;
    const QVector<db::ColumnMeta> columns = m_connection.backend().tableColumns(table);
    for (const db::ColumnMeta& column : columns)
        names.append(column.name);
    return names;
}

void CSchemaUpgrade::createStep(const QString& table)
{
    if (tableExists(table))
        return;
    if (m_dryRun)
        throw NeedsChange{};
    // One statement with every column, in its own transaction: a failure leaves no half-made
    // table behind (and an automatic key can only be made with the table).
    const CSchemaTable& definition = CreatedTable(table);
    db::Transaction transaction(m_connection);
    change(CreateTableStatement(definition));
    if (table == u"用户密码"_s)
        change(kFirstOperator);
    QStringList columns;
    for (const CSchemaColumn& column : definition.columns)
        columns.append(column.name);
    createIndexes(table, columns);
    transaction.commit();
}

void CSchemaUpgrade::countStep(const QString& table, int checkPosition, const QString& oldName,
                               const QString& warning)
{
    const QStringList names = columnNames(table);
    if (checkPosition >= 0) {
        if (checkPosition >= names.size()) {
            throw db::DbError(u"表“%1”只有%2列，没有第%3列。"_s.arg(table)
                                  .arg(names.size())
                                  .arg(checkPosition + 1));
        }
        if (names.at(checkPosition) == oldName)
            m_warnings.append(warning);
    }
    // The count is taken once: a table of n columns receives every addition whose threshold is
    // at least n, so a table made in this start receives all of them.
    const int count = int(names.size());
    QStringList added;
    for (const CSchemaAddition& addition : TableAdditions(table)) {
        if (count <= addition.threshold) {
            change(u"ALTER   TABLE   "_s + table + u"   ADD   COLUMN   "_s + addition.name + u' ' +
                   addition.type);
            added.append(addition.name);
        }
    }
    createIndexes(table, added);
}

void CSchemaUpgrade::defaultStep(const QString& table, const QString& column, const QString& value)
{
    if (!tableExists(table))
        throw db::DbError(u"数据库中没有表“%1”。"_s.arg(table));
    const QVector<db::ColumnMeta> columns = m_connection.backend().tableColumns(table);
    for (const db::ColumnMeta& meta : columns) {
        if (meta.name != column)
            continue;
        if (meta.defaultValue.trimmed() != value)
            change(u"ALTER TABLE "_s + table + u" ALTER COLUMN "_s + column + u" SET DEFAULT "_s +
                   value);
        return;
    }
}

void CSchemaUpgrade::createIndexes(const QString& table, const QStringList& columns)
{
    for (const QString& statement : IndexStatements(table, columns))
        change(statement);
}

void CSchemaUpgrade::beginExclusive()
{
    // On the server the write transaction alone does not keep two workstations apart (each
    // would create the same table in its own transaction): the server's upgrade lock does.
    db::Backend& backend = m_connection.backend();
    backend.lockForUpgrade();
    try {
        m_lock = std::make_unique<db::Transaction>(m_connection);
    } catch (...) {
        backend.unlockForUpgrade();
        throw;
    }
}

void CSchemaUpgrade::endExclusive(bool commit)
{
    // The server drops the lock with a lost connection, so a failed unlock changes nothing; it
    // must not hide the upgrade's own error either.
    auto unlock = [this] {
        try {
            m_connection.backend().unlockForUpgrade();
        } catch (const db::DbError&) {
        }
    };
    try {
        if (m_lock && commit)
            m_lock->commit();
    } catch (...) {
        m_lock.reset();
        unlock();
        throw;
    }
    m_lock.reset();
    unlock();
}

void CSchemaUpgrade::execute(const QString& statement)
{
    m_connection.execute(statement);
}

CSchemaUpgrade::Result UpgradeDatabase(db::Connection& connection,
                                       std::function<void()> warehouseLoader, QStringList* warnings)
{
    CSchemaUpgrade upgrade(connection);
    upgrade.setWarehouseLoader(std::move(warehouseLoader));
    try {
        const CSchemaUpgrade::Result result = upgrade.run();
        if (warnings)
            *warnings += upgrade.warnings();
        return result;
    } catch (...) {
        if (warnings)
            *warnings += upgrade.warnings();
        throw;
    }
}

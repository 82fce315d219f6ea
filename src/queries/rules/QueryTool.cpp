#include "queries/rules/QueryTool.h"

#include "core/Rights.h"
#include "core/SaveTransaction.h"
#include "core/SchemaTables.h"
#include "platform/db/Backend.h" // the reader's refusals and limit
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/jet/JetFailure.h"
#include "platform/db/jet/JetRowsSelect.h"
#include "platform/db/jet/JetTranslator.h"
#include "platform/db/jet/JetWork.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/PostingContext.h"
#include "posting/StaleScreen.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

QString DefaultQueryStatement()
{
    return u"SELECT * FROM 固定资产"_s;
}

QString MyQueryFileName()
{
    return u"我的查询.txt"_s;
}

std::optional<QString> QueryFileStatement(const QString& path)
{
    bool ok = false;
    const QString line = text::readFirstLine(path, &ok);
    if (!ok)
        return std::nullopt;
    return line;
}

int QueryColumnWidth(const db::FieldInfo& field)
{
    // The sizes the old data layer reported for the fields that are not text.
    int size = field.definedSize;
    switch (field.type) {
    case db::FieldType::SmallInt:
    case db::FieldType::Boolean:
        size = 2;
        break;
    case db::FieldType::Integer:
    case db::FieldType::Single:
        size = 4;
        break;
    case db::FieldType::Double:
    case db::FieldType::Date:
        size = 8;
        break;
    case db::FieldType::Binary:
        size = 15;
        break;
    case db::FieldType::FixedText:
    case db::FieldType::Text:
        if (size <= 0) // unbounded text
            size = 15;
        break;
    }
    return 10 * qMin(15, qMax(size, text::gbkLength(field.name)));
}

QVector<CQueryColumn> QueryColumns(const db::Recordset& rs)
{
    QVector<CQueryColumn> columns;
    columns.append({u"序号"_s, 40, db::FieldType::Integer});
    for (int k = 0; k < rs.fieldCount(); ++k) {
        const db::FieldInfo& field = rs.fieldInfo(k);
        columns.append({field.name, QueryColumnWidth(field), field.type});
    }
    return columns;
}

CStatementRun RunUserStatement(const CPostingContext& context, const QString& statement,
                               int portionRows)
{
    // Rows read in portions come from a session of their own, the administrator's too.
    CUserStatement user(context, statement, portionRows > 0);
    CStatementRun run = user.Run(portionRows);
    user.Ended();
    return run;
}

CUserStatement::CUserStatement(const CPostingContext& context, const QString& statement,
                               bool ownSession)
    : m_own(context.Db()), m_statement(statement), m_administrator(context.rights == RIGHTS_ADMIN)
{
    try {
        // Any other operator reads alone (a statement of his that would change data is refused
        // once it is read).
        m_reader = !m_administrator;
        if (m_reader)
            m_session = m_own.openReader(ProgramTableNames());
        else if (ownSession)
            m_session = m_own.openSession();
        m_runsOn = m_session ? m_session.get() : &m_own;
    } catch (const db::DbError& error) {
        throw UserStatementFailure(error, statement);
    }
}

void CUserStatement::Read()
{
    // Read on the session it runs on (the window's thread keeps the program's connection), and
    // stopped like the statement: at 取消, and at an operator's limit.
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = m_reader ? m_runsOn->backend().readerStatementLimit() : 0;
    const db::jet::JetWatch watch([&] {
        if (m_cancelled)
            throw db::DbError(db::InterruptedText());
        if (limit > 0 && clock.elapsed() > limit)
            throw db::DbError(db::ReaderTimeoutText(limit));
    });
    // The checks come with the statement's one translation, which is what runs (a query with
    // its table's key, as a recordset reads it).
    db::TranslatedStatement& translated = m_translated;
    translated = db::JetTranslator(m_runsOn->backend())
                     .translate(m_statement, true, db::JetTranslator::Author::Operator);
    if (translated.holdsMoreThanOneStatement)
        throw db::DbError(u"一次只能执行一条语句。"_s, QString(), m_statement);
    if (!m_administrator && translated.namesPasswordTable)
        throw CRefusal(PasswordTableRefusal());
    if (!translated.refusal.isEmpty())
        throw db::DbError(translated.refusal);
    m_query = translated.kind == db::TranslatedStatement::Kind::Select && !translated.selectsInto;
    if (!m_query && !m_administrator)
        throw CRefusal(u"无此操作权限!"_s);
    // A crosstab's columns are the values its rows hold now (a crosstab that makes a table too).
    if (!translated.pivotValuesSql.isEmpty())
        m_runsOn->backend().readPivotValues(translated, m_statement);
}

void CUserStatement::Cancel()
{
    m_cancelled = true;
    m_runsOn->backend().interrupt();
}

CUserStatement::~CUserStatement() = default;

db::Connection& CUserStatement::Session() const
{
    return *m_runsOn;
}

void CUserStatement::Ended()
{
    if (m_runsOn != &m_own && !m_query && !m_reader)
        m_own.backend().schemaChanged();
}

CStatementRun CUserStatement::Run(int portionRows)
{
    db::Connection& connection = *m_runsOn;
    CStatementRun run;
    run.statement = m_statement;
    try {
        Read();
        if (m_query) {
            run.rows = std::make_unique<db::Recordset>();
            run.isQuery = true;
            if (portionRows > 0) {
                // Read as the walk goes on, on a session of their own: on the server in a
                // transaction of their own that ends with them (Connection::openSession), never
                // built whole before the first row. An operator's rows not reached within his
                // statement's limit are let go. The grid shows a binary value as an empty cell:
                // its bytes are not kept.
                run.rows->openTranslated(connection, m_translated, m_statement, portionRows,
                                         db::Recordset::Binary::Length);
                if (m_reader)
                    run.rows->letGoAfter(connection.backend().readerStatementLimit());
            } else {
                // Read inside a transaction that is never committed: whatever a query might
                // change on its way is undone.
                db::Transaction readOnly(connection);
                run.rows->openTranslated(connection, m_translated, m_statement);
            }
        } else {
            // An operator's statement may change any table, stock and money among them.
            run.changed = SaveTransaction(connection, CBooks::Moved,
                                          [&] { return connection.execute(m_translated); });
        }
    } catch (const db::DbError& error) {
        throw UserStatementFailure(error, m_statement);
    }
    if (m_query && m_translated.updatable)
        run.writableTable = m_translated.table;
    run.session = std::move(m_session);
    return run;
}

db::DbError UserStatementFailure(const db::DbError& error, const QString& statement)
{
    return db::OperatorStatementFailure(error, statement);
}

bool NamesPasswordTable(const QString& statement)
{
    return db::JetTranslator::checksOf(statement).namesPasswordTable;
}

QString PasswordTableRefusal()
{
    return db::ReaderPasswordRefusal();
}

QString RowsLetGoMessage(db::Connection& session)
{
    return db::ReaderLetGoText(session.backend().readerStatementLimit());
}

QString NotWritableMessage()
{
    return u"查询结果不是一个表的记录，不能存盘或删除！"_s;
}

bool IsTypedStatement(const QString& text)
{
    return text.startsWith(u"select"_s) || text.startsWith(u"SELECT"_s);
}

bool SearchKeepsRow(const CLedgerSearch& search, CSearchColumns columns, const QStringList& cells,
                    const QVector<CQueryColumn>& titles, const QString& field1,
                    const QString& field2)
{
    auto inColumns = [&](const QString& term, const QString& field) {
        if (term.isEmpty())
            return true;
        for (qsizetype c = 1; c < cells.size(); ++c) {
            if (columns == CSearchColumns::Chosen &&
                (c >= titles.size() || titles[c].title != field))
                continue;
            if (cells[c].contains(term))
                return true;
        }
        return false;
    };
    bool hit1 = inColumns(search.term1, field1);
    bool hit2 = false;
    if (columns == CSearchColumns::AnyOne)
        hit2 = hit1;
    else if (search.mode != CLedgerSearch::Mode::One)
        hit2 = inColumns(search.term2, field2);
    switch (search.mode) {
    case CLedgerSearch::Mode::One:
        return hit1;
    case CLedgerSearch::Mode::All:
        return hit1 && hit2;
    case CLedgerSearch::Mode::Any:
        return hit1 || hit2;
    }
    return false;
}

CValueClass ValueClassOf(db::FieldType type)
{
    switch (type) {
    case db::FieldType::FixedText:
    case db::FieldType::Text:
        return CValueClass::Text;
    case db::FieldType::Date:
        return CValueClass::Date;
    default:
        return CValueClass::Bare;
    }
}

QString FieldCondition(const QString& field, const QString& value, CValueClass valueClass)
{
    QString literal;
    switch (valueClass) {
    case CValueClass::Date:
        literal =
            fieldtext::IsDateText(value) ? db::dateLiteral(value.trimmed()) : db::quote(value);
        break;
    case CValueClass::Bare:
        literal = !value.trimmed().isEmpty() && fieldtext::IsNumericText(value) ? value.trimmed()
                                                                                : db::quote(value);
        break;
    case CValueClass::Text:
        literal = db::quote(value);
        break;
    }
    return u" (["_s + field + u"]="_s + literal + u") "_s;
}

bool HasJoin(const QString& statement)
{
    const db::JetRowsSelect rows(statement);
    return rows.joins();
}

QString JoinSearchText(const QString& value1, const QString& andOr, const QString& value2,
                       CSearchColumns* columns)
{
    if (value1.isEmpty()) {
        *columns = CSearchColumns::AnyOne;
        return value2;
    }
    *columns = CSearchColumns::Chosen;
    QString text = value1;
    if (!value2.isEmpty()) {
        if (andOr == u"AND"_s)
            text += u',';
        else if (andOr == u"OR"_s)
            text += u';';
        text += value2;
    }
    return text;
}

std::optional<QString> AddCondition(const QString& statement, const QString& condition)
{
    const db::JetRowsSelect rows(statement);
    if (!rows.found())
        return std::nullopt;
    return rows.withCondition(condition);
}

std::optional<QString> ExactCondition(const CExactQuery& query)
{
    if (query.value1.isEmpty() && query.value2.isEmpty())
        return std::nullopt;
    if (query.value1.isEmpty())
        return FieldCondition(query.field2, query.value2, query.class2);
    QString w = FieldCondition(query.field1, query.value1, query.class1);
    if (!query.value2.isEmpty()) {
        const QString op =
            query.andOr.compare(u"OR"_s, Qt::CaseInsensitive) == 0 ? u"OR"_s : u"AND"_s;
        w += op + FieldCondition(query.field2, query.value2, query.class2);
    }
    return w;
}

namespace {

// The table of a statement whose rows are one table's records with its key; empty for any other.
QString WritableTable(db::Connection& connection, const QString& statement)
{
    const db::TranslatedStatement st =
        db::JetTranslator(connection.backend())
            .translate(statement, true, db::JetTranslator::Author::Operator);
    return st.updatable ? st.table : QString();
}

// Whether the current record still holds what the grid read of it (a binary value was read as
// its length alone and is not compared).
bool HoldsWhatWasRead(const db::Recordset& rs, const QVector<QVariant>& shown)
{
    for (int f = 0; f < rs.fieldCount() && f < shown.size(); ++f) {
        if (rs.fieldInfo(f).type != db::FieldType::Binary && !SameValue(rs.value(f), shown[f]))
            return false;
    }
    return true;
}

// Opens rs on the record of a grid row, read by its key alone: the table's records whose first
// field holds what the grid read, the one still holding every value read where several share
// the key. false when none is left.
bool OpenRecord(db::Recordset& rs, db::Connection& session, const QString& table,
                const QString& keyField, const QVector<QVariant>& shown)
{
    if (shown.isEmpty())
        return false;
    rs.open(session, u"SELECT * FROM ["_s + table + u"] WHERE ["_s + keyField + u"]=?"_s,
            {shown[0]});
    int found = -1;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        if (found < 0)
            found = rs.position();
        if (HoldsWhatWasRead(rs, shown)) {
            found = rs.position();
            break;
        }
    }
    if (found < 0)
        return false;
    rs.moveTo(found);
    return true;
}

// The current record's values as the grid reads them: a binary value as its length.
QVector<QVariant> ValuesAsRead(const db::Recordset& rs)
{
    QVector<QVariant> values = RecordValues(rs);
    for (QVariant& value : values) {
        if (value.typeId() == QMetaType::QByteArray)
            value = QVariant::fromValue(db::ByteCount{value.toByteArray().size()});
    }
    return values;
}

} // namespace

std::optional<CQueryRowEdit> QueryRowEdit(int row, const QStringList& cells,
                                          const QVector<QVariant>& shown,
                                          const QVector<CQueryColumn>& columns)
{
    if (shown.isEmpty() || shown[0].isNull())
        return std::nullopt;
    CQueryRowEdit edit;
    bool differs = false;
    for (int k = 1; k < columns.size(); ++k) {
        const QString t = cells.value(k);
        if (t == fieldtext::DisplayText(columns[k].type, shown.value(k - 1)))
            continue;
        differs = true;
        if (k >= 2 && !t.isEmpty() && columns[k].title != u"图片"_s)
            edit.cells.append({k, t});
    }
    if (!differs)
        return std::nullopt;
    edit.row = row;
    edit.shown = shown;
    return edit;
}

CQueryWrite WriteQueryRows(db::Connection& session, const QString& statement,
                           const QVector<CQueryColumn>& columns,
                           const QVector<CQueryRowEdit>& edits, const ProgressFn& progress)
{
    return WriteTableRows(session, WritableTable(session, statement), columns, edits, progress);
}

CQueryWrite WriteTableRows(db::Connection& session, const QString& table,
                           const QVector<CQueryColumn>& columns,
                           const QVector<CQueryRowEdit>& edits, const ProgressFn& progress)
{
    CQueryWrite result;
    if (table.isEmpty()) {
        result.report.Refuse(NotWritableMessage());
        return result;
    }
    QVariantList keys;
    for (const CQueryRowEdit& edit : edits) {
        if (!edit.cells.isEmpty() && !edit.shown.isEmpty())
            keys << edit.shown[0];
    }
    if (keys.isEmpty() || columns.size() < 2)
        return result;
    const QString keyField = columns[1].title;
    CReport& report = result.report;
    const CReport before = report;
    // The rows of any table: stock and money among them. Run again whole after a conflict.
    SaveTransaction(session, CBooks::Moved, [&] {
        report = before;
        result.stored.clear();
        // Other workstations wait for these few rows, and for nothing else, until the write ends.
        session.backend().lockRowsForWrites(table, keyField, keys);
        for (const CQueryRowEdit& edit : edits) {
            if (edit.cells.isEmpty())
                continue;
            if (progress)
                progress(edit.row);
            db::Recordset rs;
            if (!OpenRecord(rs, session, table, keyField, edit.shown))
                throw CRefusal(
                    u"第%1行的记录已被其他工作站删除，本次存盘没有写入任何数据。"_s.arg(edit.row));
            for (const auto& [k, t] : edit.cells) {
                const QString& title = columns[k].title;
                const int field = rs.fieldIndex(title);
                if (field < 0)
                    continue;
                if (!SameValue(rs.value(field), edit.shown.value(k - 1)))
                    RefuseChangedElsewhere(
                        RowCellName(edit.row, title, fieldtext::FieldText(rs, field)));
                fieldtext::CFieldRefusal refusal;
                if (!fieldtext::PutFieldText(rs, title, t, &refusal)) {
                    for (const QString& message : refusal.messages)
                        report.Notice(message, CReport::Style::Application);
                    report.Notice(title + u' ' + t + u"失败"_s, CReport::Style::PlainPrompt);
                }
            }
            if (rs.isEditing())
                rs.update();
            result.stored.append({edit.row, ValuesAsRead(rs)});
        }
    });
    return result;
}

CReport DeleteQueryRow(db::Connection& session, const QString& statement,
                       const QVector<CQueryColumn>& columns, const QVector<QVariant>& shown)
{
    return DeleteTableRow(session, WritableTable(session, statement), columns, shown);
}

CReport DeleteTableRow(db::Connection& session, const QString& table,
                       const QVector<CQueryColumn>& columns, const QVector<QVariant>& shown)
{
    CReport report;
    if (table.isEmpty()) {
        report.Refuse(NotWritableMessage());
        return report;
    }
    const QString deleted = u"该记录已被其他工作站删除。"_s;
    if (shown.isEmpty() || columns.size() < 2) {
        report.Refuse(deleted);
        return report;
    }
    const QString keyField = columns[1].title;
    const bool found = SaveTransaction(session, CBooks::Moved, [&] {
        session.backend().lockRowsForWrites(table, keyField, {shown[0]});
        db::Recordset rs;
        if (!OpenRecord(rs, session, table, keyField, shown))
            return false;
        rs.deleteCurrent();
        return true;
    });
    if (!found)
        report.Refuse(deleted);
    return report;
}

#include "queries/rules/QueryTool.h"

#include "core/Rights.h"
#include "core/SchemaTables.h"
#include "platform/db/Backend.h" // the reader's refusals and limit
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/jet/JetTranslator.h"
#include "platform/text/GbkText.h"
#include "platform/text/UserText.h"
#include "posting/FieldText.h"
#include "posting/PostingContext.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A word of a statement outside its texts, bracketed names and date literals, with its place
// and its depth in parentheses.
struct CStatementWord
{
    qsizetype from = 0;
    qsizetype to = 0;
    int depth = 0;
    QString upper;
};

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.unicode() > 0x7f;
}

QVector<CStatementWord> StatementWords(const QString& s)
{
    QVector<CStatementWord> words;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto skipTo = [&s, n](qsizetype from, QChar close, bool doubled) {
        qsizetype j = from + 1;
        while (j < n) {
            if (s[j] == close) {
                if (doubled && j + 1 < n && s[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            i = skipTo(i, c, true);
        } else if (c == u'[') {
            i = skipTo(i, u']', false);
        } else if (c == u'#') {
            i = skipTo(i, u'#', false);
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            --depth;
            ++i;
        } else if (IsWordChar(c)) {
            qsizetype j = i;
            while (j < n && IsWordChar(s[j]))
                ++j;
            words.append({i, j, depth, s.mid(i, j - i).toUpper()});
            i = j;
        } else {
            ++i;
        }
    }
    return words;
}

bool IsClauseAfterWhere(const QString& word)
{
    return word == u"GROUP"_s || word == u"ORDER"_s || word == u"HAVING"_s || word == u"UNION"_s ||
           word == u"LIMIT"_s;
}

// The statement without the blanks and semicolons at its end.
QString WithoutEnd(const QString& statement)
{
    qsizetype end = statement.size();
    while (end > 0 && (statement[end - 1].isSpace() || statement[end - 1] == u';'))
        --end;
    return statement.left(end);
}


} // namespace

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
    const QString line = text::readFirstLineGbkOrUtf8(path, &ok);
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
    return CUserStatement(context, statement, false).Run(portionRows);
}

CUserStatement::CUserStatement(const CPostingContext& context, const QString& statement,
                               bool ownSession)
    : m_own(context.Db()), m_statement(statement)
{
    try {
        db::Connection& own = m_own;
        // The checks come with the statement's one translation.
        const db::TranslatedStatement translated =
            db::JetTranslator(own.backend()).translate(statement);
        if (translated.holdsMoreThanOneStatement)
            throw db::DbError(u"一次只能执行一条语句：\n"_s + statement);
        const bool administrator = context.rights == RIGHTS_ADMIN;
        if (!administrator && translated.namesPasswordTable)
            throw CRefusal(PasswordTableRefusal());
        if (!translated.refusal.isEmpty())
            throw db::DbError(translated.refusal);
        m_query =
            translated.kind == db::TranslatedStatement::Kind::Select && !translated.selectsInto;
        if (m_query) {
            m_reader = !administrator;
            if (!administrator)
                m_session = own.openReader(ProgramTableNames());
        } else if (!administrator) {
            throw CRefusal(u"无此操作权限!"_s);
        }
        if (!m_session && ownSession)
            m_session = own.openSession();
        m_runsOn = m_session ? m_session.get() : &own;
    } catch (const db::DbError& error) {
        throw UserStatementFailure(error, statement);
    }
}

CUserStatement::~CUserStatement() = default;

db::Connection& CUserStatement::Session() const
{
    return *m_runsOn;
}

void CUserStatement::Ended()
{
    if (m_runsOn != &m_own && !m_query)
        m_own.backend().schemaChanged();
}

CStatementRun CUserStatement::Run(int portionRows)
{
    db::Connection& connection = *m_runsOn;
    CStatementRun run;
    run.statement = m_statement;
    try {
        if (m_query) {
            run.rows = std::make_unique<db::Recordset>();
            run.isQuery = true;
            if (portionRows > 0) {
                // Read as the walk goes on; a transaction would end before the walk does. An
                // operator's rows not reached within his statement's limit are let go.
                // The grid shows a binary value as an empty cell: its bytes are not kept.
                run.rows->openInPortions(connection, m_statement, portionRows, {},
                                         db::Recordset::Binary::Length);
                if (m_reader)
                    run.rows->letGoAfter(connection.backend().readerStatementLimit());
            } else {
                // Read inside a transaction that is never committed: whatever a query might
                // change on its way is undone.
                db::Transaction readOnly(connection);
                run.rows->open(connection, m_statement);
            }
        } else {
            db::Transaction guard(connection);
            run.changed = connection.execute(m_statement);
            guard.commit();
        }
    } catch (const db::DbError& error) {
        throw UserStatementFailure(error, m_statement);
    }
    run.session = std::move(m_session);
    return run;
}

db::DbError UserStatementFailure(const db::DbError& error, const QString& statement)
{
    return error.withStatement(statement);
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

bool IsWritableQuery(db::Connection& connection, const QString& statement)
{
    return db::JetTranslator(connection.backend()).translate(statement, true).updatable;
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
    const QVector<CStatementWord> words = StatementWords(statement);
    for (const CStatementWord& word : words) {
        if (word.upper == u"JOIN"_s && word.from > 0)
            return true;
    }
    return false;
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

QString AddCondition(const QString& statement, const QString& condition)
{
    const QString s = WithoutEnd(statement);
    const QString addedCondition = condition.trimmed();
    const QVector<CStatementWord> words = StatementWords(s);
    int where = -1;
    for (int i = 0; i < words.size(); ++i) {
        if (words[i].depth == 0 && words[i].upper == u"WHERE"_s) {
            where = i;
            break;
        }
    }
    auto clauseEnd = [&](int from) {
        for (int i = from; i < words.size(); ++i) {
            if (words[i].depth == 0 && IsClauseAfterWhere(words[i].upper))
                return words[i].from;
        }
        return s.size();
    };
    if (where >= 0) {
        const qsizetype from = words[where].to;
        const qsizetype to = clauseEnd(where + 1);
        const QString ownCondition = s.mid(from, to - from).trimmed();
        QString result = s.left(words[where].from) + u"WHERE ("_s + addedCondition + u") AND ("_s +
                         ownCondition + u")"_s;
        if (to < s.size())
            result += u' ' + s.mid(to);
        return result;
    }
    int fromWord = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (words[i].depth == 0 && words[i].upper == u"FROM"_s) {
            fromWord = i + 1;
            break;
        }
    }
    const qsizetype to = clauseEnd(fromWord);
    QString result = s.left(to).trimmed() + u" WHERE "_s + addedCondition;
    if (to < s.size())
        result += u' ' + s.mid(to);
    return result;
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

QHash<QString, int> PositionsByKey(db::Recordset& rs)
{
    QHash<QString, int> positions;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext())
        positions.insert(CFilledRecords::KeyOf(rs), rs.position());
    return positions;
}

} // namespace

CReport WriteBackQuery(const CPostingContext& context, const QString& statement,
                       const GridRows& rows, const QStringList& keys,
                       const QVector<CQueryColumn>& columns, const CFilledRecords& filled,
                       const ProgressFn& progress)
{
    CReport report;
    db::Connection& connection = context.Db();
    if (!IsWritableQuery(connection, statement)) {
        report.Refuse(NotWritableMessage());
        return report;
    }
    db::Transaction guard(connection);
    db::Recordset rs(connection, statement);
    const QHash<QString, int> positions = PositionsByKey(rs);
    for (int r = 0; r < rows.size() && r < keys.size(); ++r) {
        if (progress)
            progress(r + 1);
        const QVector<QVariant>* shown = filled.Find(keys[r]);
        const auto at = positions.find(keys[r]);
        if (!shown)
            continue;
        if (at == positions.end())
            throw CRefusal(
                u"第%1行的记录已被其他工作站删除，本次存盘没有写入任何数据。"_s.arg(r + 1));
        rs.moveTo(*at);
        const QStringList& cells = rows[r];
        for (int k = 2; k < columns.size(); ++k) {
            const QString& title = columns[k].title;
            const QString t = k < cells.size() ? cells[k] : QString();
            if (t.isEmpty() || title == u"图片"_s)
                continue;
            const int field = rs.fieldIndex(title);
            if (field < 0 || field >= shown->size())
                continue;
            const db::FieldType type = rs.fieldInfo(field).type;
            if (t == fieldtext::DisplayText(type, shown->at(field)))
                continue;
            if (!SameValue(rs.value(field), shown->at(field)))
                throw CRefusal(
                    u"第%1行的%2已被其他工作站改为“%3”，本次存盘没有写入任何数据。"_s.arg(r + 1)
                        .arg(title, fieldtext::FieldText(rs, field)));
            fieldtext::CFieldRefusal refusal;
            if (!fieldtext::PutFieldText(rs, title, t, &refusal)) {
                for (const QString& message : refusal.messages)
                    report.Notice(message, CReport::Style::Application);
                report.Notice(title + u' ' + t + u"失败"_s, CReport::Style::PlainPrompt);
            }
        }
        if (rs.isEditing())
            rs.update();
    }
    guard.commit();
    return report;
}

CReport DeleteQueryRecord(const CPostingContext& context, const QString& statement,
                          const QString& key)
{
    CReport report;
    db::Connection& connection = context.Db();
    if (!IsWritableQuery(connection, statement)) {
        report.Refuse(NotWritableMessage());
        return report;
    }
    db::Transaction guard(connection);
    db::Recordset rs(connection, statement);
    const QHash<QString, int> positions = PositionsByKey(rs);
    const auto at = positions.find(key);
    if (at == positions.end()) {
        report.Refuse(u"该记录已被其他工作站删除。"_s);
        return report;
    }
    rs.moveTo(*at);
    rs.deleteCurrent();
    guard.commit();
    return report;
}

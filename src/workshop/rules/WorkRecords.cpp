/*
 * Builds the rows of 工作记录, works out their wages, and reads, saves, deletes and accepts them. New
 * rows start without a key; SaveWorkRows checks the figures of the open rows and stores them
 * through WriteKeyedRows. Acceptance keeps a fixed order: check the figures, decide each row and
 * ask the questions, then stamp, mark steps, write and book stock in one transaction. ReadWorkRows
 * fills the CFilledRecords that the saving functions take along with the rows, so the two belong
 * together.
 */
#include "WorkRecords.h"

#include "KeyedRows.h"
#include "WorkshopQueries.h"

#include "core/OperationLog.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"
#include "posting/TextRules.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Pads to at least six characters: 5 gives two blanks and "5.00", 1234.5 gives "1234.50".
QString fixed62(double value)
{
    return QString::asprintf("%6.2f", value);
}

// value() yields an empty text for a column the row does not have, so short rows can be read too.
double number(const QStringList& row, int column)
{
    return fieldtext::LeadingNumber(row.value(column));
}

QStringList emptyRow()
{
    QStringList row;
    for (int c = 0; c < workcol::Count; ++c)
        row.append(QString());
    return row;
}

// The product columns take the semi-finished product of the process, not the product of the order
// line, which fillLine puts into the finished columns. bookSemiFinished later books stock under
// this code.
void fillProcess(QStringList& row, const CProcessCells& process)
{
    row[workcol::ProcessCode] = process.code;
    row[workcol::ProcessName] = process.name;
    row[workcol::Warehouse] = process.warehouse;
    row[workcol::ProductCode] = process.semiCode;
    row[workcol::ProductName] = process.semiName;
}

void fillLine(QStringList& row, const COrderLineCells& line)
{
    row[workcol::OrderLine] = line.key;
    row[workcol::FinishedName] = line.productName;
    row[workcol::FinishedModel] = line.model;
}

const QVector<int>& composedColumns()
{
    static const QVector<int> columns = {
        workcol::Name,         workcol::ProcessName,   workcol::ProductName, workcol::Remark,
        workcol::FinishedName, workcol::FinishedModel, workcol::Responsible};
    return columns;
}

} // namespace

QStringList DispatchRow(const CEmployeeCells& employee, const CProcessCells& process,
                        const COrderLineCells* line, const QDateTime& now)
{
    QStringList row = emptyRow();
    row[workcol::StaffNo] = employee.staffNo;
    row[workcol::Name] = employee.name;
    row[workcol::DispatchTime] = now.toString(u"yyyy-MM-dd hh:mm:ss"_s);
    fillProcess(row, process);
    row[workcol::WagePerPiece] = process.semiWage;
    row[workcol::Responsible] = process.group;
    row[workcol::WagePerHour] = process.perHour;
    row[workcol::Hours] = u"0"_s;
    // With an order line the row starts as one piece made, passed and consumed, so a piece rate of
    // 2.5 gives a wage of 2.50. Without one the quantities and the wage are 0.
    const QString quantity = line ? u"1"_s : u"0"_s;
    row[workcol::TotalQty] = quantity;
    row[workcol::PassedQty] = quantity;
    row[workcol::PassRate] = line ? u"100"_s : u"0"_s;
    row[workcol::ConsumedQty] = quantity;
    if (line)
        fillLine(row, *line);
    else
        row[workcol::OrderLine] = u"0"_s;
    // The hours are 0, so the wage is the piece rate's.
    row[workcol::Wage] =
        fixed62(number(row, workcol::WagePerPiece) * number(row, workcol::PassedQty));
    return row;
}

QStringList IssueRow(const CProcessCells& process, const COrderLineCells& line,
                     const QDateTime& now)
{
    QStringList row = emptyRow();
    fillLine(row, line);
    row[workcol::DispatchTime] = now.toString(u"yyyy-MM-dd hh:mm:ss"_s);
    fillProcess(row, process);
    // The total stays 0 because an issue makes nothing; checkAcceptedFigures therefore lets the
    // consumed quantity of such a row exceed its total.
    for (int c : {workcol::TotalQty, workcol::PassedQty, workcol::PassRate, workcol::ConsumedQty})
        row[c] = u"0"_s;
    // This name is the only mark of an issue row: decideRows and checkAcceptedFigures recognise
    // the row by it.
    row[workcol::Name] = IssueRowName();
    row[workcol::Remark] = process.semiName + u"出库"_s;
    return row;
}

std::optional<CWageStandard>
FindWageStandard(db::Connection& connection, const QString& productCode, const QString& processCode)
{
    const std::optional<qint64> product = KeyNumber(productCode);
    const std::optional<qint64> process = KeyNumber(processCode);
    // Both codes must be numbers before the table is asked, since they are bound as integers.
    if (!product || !process)
        return std::nullopt;
    db::Recordset rs(connection, u"select * from 产品工序工资 where 产品编码=? AND 工序编码=?"_s,
                     {*product, *process});
    // Only the first record is used if the table holds several for the same product and step.
    if (rs.isEOF())
        return std::nullopt;
    return CWageStandard{fieldtext::FieldText(rs, u"工时工资"_s),
                         fieldtext::FieldText(rs, u"计件工资"_s)};
}

void ApplyWageStandard(QStringList& row, const CWageStandard& standard)
{
    SetGridCell(row, workcol::WagePerHour, standard.perHour);
    SetGridCell(row, workcol::WagePerPiece, standard.perPiece);
}

CRowWages RecalculateWorkRow(QStringList& row)
{
    // Short rows are filled up first, because the assignments below index the columns directly.
    while (row.size() < workcol::Count)
        row.append(QString());
    CRowWages wages;
    wages.hourly = number(row, workcol::Hours) * number(row, workcol::WagePerHour);
    wages.piece = number(row, workcol::WagePerPiece) * number(row, workcol::PassedQty);
    // The hourly wage is written first and replaced below only if it is 0. With 3 hours at 12 and
    // 10 pieces at 2 the wage is 36.00; with 0 hours it is 20.00. Both amounts are returned, so
    // that decideRows can see whether either one is not 0.
    row[workcol::Wage] = fixed62(wages.hourly);
    const double total = number(row, workcol::TotalQty);
    // 45 passed of 50 gives 90.00. With a total of 0 there is nothing to divide by and the cell
    // keeps its text.
    if (total > 0)
        row[workcol::PassRate] = fixed62(number(row, workcol::PassedQty) * 100 / total);
    if (wages.hourly == 0)
        row[workcol::Wage] = fixed62(wages.piece);
    return wages;
}

QString FormWage(const QString& hours, const QString& perHour, const QString& perPiece,
                 const QString& passed)
{
    // Same choice as in RecalculateWorkRow but without padding: 0 hours, 1.5 per piece and 4
    // passed give "6.00".
    double wage = fieldtext::LeadingNumber(hours) * fieldtext::LeadingNumber(perHour);
    if (wage == 0)
        wage = fieldtext::LeadingNumber(perPiece) * fieldtext::LeadingNumber(passed);
    return QString::asprintf("%.2f", wage);
}

GridRows ReadWorkRows(db::Connection& connection, const db::BoundStatement& statement,
                      CFilledRecords& filled)
{
    // Cleared first, so that it holds the records of this statement and none of an earlier one.
    filled.Clear();
    GridRows rows;
    db::Recordset rs(connection, statement.sql, statement.values);
    for (int n = 1; !rs.isEOF(); rs.moveNext(), ++n) {
        // Cell 0 is the running number from 1, which moves field i to column i + 1. The workcol
        // numbers fit only if the statement returns the fields in table order, as SELECT * does.
        QStringList row{QString::number(n)};
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.append(fieldtext::FieldText(rs, i));
        // The record must be remembered before moveNext leaves it.
        filled.Remember(rs);
        rows.append(row);
    }
    return rows;
}

namespace {

bool accepted(const QStringList& row)
{
    // A time of blanks alone counts as not accepted.
    return !row.value(workcol::AcceptTime).trimmed().isEmpty();
}

QString rowName(const QStringList& row)
{
    return row.value(workcol::Name).trimmed() + u"“"_s + row.value(workcol::ProcessName).trimmed() +
           u"”"_s;
}

// The first figure below 0 of the rows not yet accepted, named by its row.
void checkNegativeFigures(db::Connection& connection, const GridRows& rows, CReport& report)
{
    const QVector<db::FieldInfo> fields = TableFields(connection, u"工作记录"_s);
    for (const QStringList& row : rows) {
        // Rows accepted earlier are not checked, so a figure already stored in one of them does
        // not stop the others from being saved.
        if (accepted(row))
            continue;
        if (const QString refusal = RowFigureRefusal(u"工作记录"_s, fields, row);
            !refusal.isEmpty()) {
            report.Refuse(rowName(row) + u" "_s + refusal);
            return;
        }
    }
}

} // namespace

bool SaveWorkRows(const CPostingContext& context, GridRows& rows, CFilledRecords& filled,
                  CReport& report, const QString& logModule)
{
    checkNegativeFigures(context.Db(), rows, report);
    // The check reports through the report alone, so its outcome has to be read there before
    // anything is written.
    if (report.Refused())
        return false;
    // The log row is written inside the transaction of the rows, so the two are stored together or
    // not at all.
    return WriteKeyedRows(context, u"工作记录"_s, composedColumns(), rows, filled, report, [&] {
        if (!logModule.isEmpty())
            AppendOperationLog(context.Db(), context.now, context.operatorName, logModule, {});
    });
}

std::optional<QString> WorkRecordName(db::Connection& connection, const QString& key)
{
    const std::optional<qint64> number = KeyNumber(key.trimmed());
    if (!number)
        return std::nullopt;
    db::Recordset rs(connection, u"SELECT * FROM 工作记录 WHERE 序号=?"_s, {*number});
    if (rs.isEOF())
        return std::nullopt;
    // A record that exists gives its name even when that is empty; only a missing record or a key
    // that is no number gives none.
    return fieldtext::FieldText(rs, u"姓名"_s);
}

bool DeleteWorkRecord(db::Connection& connection, const QString& key)
{
    const std::optional<qint64> number = KeyNumber(key.trimmed());
    return number && connection.execute(u"DELETE FROM 工作记录 WHERE 序号=?"_s, {*number}) > 0;
}

qint32 StepBit(int step)
{
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, so other steps
    // end here with an empty mask.
    if (step < 1 || step > 32)
        return 0;
    // The shift is done unsigned so that step 32 can reach the top bit. Step 1 gives 1, step 3
    // gives 4, step 32 gives -2147483648.
    return qint32(quint32(1) << (step - 1));
}

namespace {

// Pass 1 of an acceptance: which rows are accepted now. Every question is answered here, before
// anything is written.
QVector<bool> decideRows(GridRows& rows, const AskFn& ask, CReport& notices)
{
    QVector<bool> accept(rows.size(), false);
    for (int r = 0; r < rows.size(); ++r) {
        QStringList& row = rows[r];
        // Besides the wages this fills the row up to its full width, which the direct indexing
        // below relies on.
        const CRowWages wages = RecalculateWorkRow(row);
        const bool stamped = !row[workcol::AcceptTime].trimmed().isEmpty();
        // Either wage being other than 0 is enough to accept the row without a question.
        bool candidate = wages.hourly != 0 || wages.piece != 0;
        if (!candidate) {
            const QString name = row[workcol::Name].trimmed();
            const QString process = row[workcol::ProcessName].trimmed();
            // A named employee with no wage is accepted only on a yes. A row already stamped
            // raises no question, and without an ask function the answer is no.
            if (!name.isEmpty() && name != IssueRowName()) {
                candidate =
                    !stamped &&
                    (ask ? ask(name + u"“"_s + process + u"” 工资数为0,要验收吗?"_s) : false);
            } else if (!stamped) {
                // Issue rows, and rows without a name, earn no wage here, so the consumed quantity
                // decides: 5 is accepted without a question, 0 gives a notice and the row is left
                // out.
                if (number(row, workcol::ConsumedQty) == 0)
                    notices.Notice(u"“"_s + process + u"”消耗数为0不能验收！"_s,
                                   CReport::Style::PlainPrompt);
                else
                    candidate = true;
            }
        }
        // A stamped row with a wage is a candidate too; this keeps it from being stamped and
        // booked a second time.
        accept[r] = candidate && !stamped;
    }
    return accept;
}

bool orderLineExists(db::Connection& connection, qint64 key)
{
    db::Recordset rs(connection, u"SELECT 序号 FROM 生产明细 WHERE 序号=?"_s, {key});
    return !rs.isEOF();
}

void markStep(db::Connection& connection, qint64 line, qint32 bit)
{
    // One statement ORs the bit in, so that two workstations marking steps of one line at once
    // both keep theirs.
    db::Backend& b = connection.backend();
    // COALESCE is needed because NULL | bit stays NULL in SQL. A stored 5 with bit 2 becomes 7,
    // and marking the same step again changes nothing.
    b.execute(u"UPDATE "_s + b.quoteIdentifier(u"生产明细"_s) + u" SET "_s +
                  b.quoteIdentifier(u"工序"_s) + u"=COALESCE("_s + b.quoteIdentifier(u"工序"_s) +
                  u",0) | ? WHERE "_s + b.quoteIdentifier(u"序号"_s) + u"=?"_s,
              {QVariant(bit), QVariant(line)});
}

void bookSemiFinished(const CPostingContext& context, const QStringList& row, CReport& notices)
{
    // 10 passed and 4 consumed bring 6 into stock; an issue row with 0 passed and 5 consumed takes
    // 5 out. The stock change keeps its sign, while the journal below holds the bare amount with
    // its direction in words.
    const double d = number(row, workcol::PassedQty) - number(row, workcol::ConsumedQty);
    const QString codeText = row[workcol::ProductCode].trimmed();
    if (d == 0 || codeText.isEmpty())
        return;
    const std::optional<qint64> code = ProductCodeOf(codeText);
    CProductPosting posting;
    posting.code = code.value_or(0);
    posting.warehouseDelta = d;
    if (!code || !PostProductFigures(context.Db(), posting)) {
        notices.Notice(u"产品库中无产品编码为:“"_s + codeText + u"”的半成品。"_s,
                       CReport::Style::PlainPrompt);
        return;
    }
    CStockJournalRow journal;
    journal.productCode = *code;
    journal.name = row[workcol::ProductName].trimmed();
    journal.warehouseCode = row[workcol::Warehouse].trimmed();
    journal.warehouseName = context.WarehouseName(journal.warehouseCode);
    journal.quantity = d > 0 ? d : -d;
    journal.reason = d > 0 ? u"半成品入库"_s : u"半成品出库"_s;
    journal.direction = d > 0 ? u"入库"_s : u"出库"_s;
    journal.date = context.now.toString(u"yyyy-MM-dd"_s);
    AppendStockJournalRow(context.Db(), journal);
}

// The figures of the rows an acceptance takes, checked before any question: numbers in the
// number cells, none below 0 (a wage is paid from them), and no more pieces passed or consumed
// than were made (an issue row consumes what it issues: it made nothing).
void checkAcceptedFigures(db::Connection& connection, const GridRows& rows, CReport& report)
{
    const QVector<db::FieldInfo> fields = TableFields(connection, u"工作记录"_s);
    for (const QStringList& row : rows) {
        if (accepted(row))
            continue;
        const QString who = rowName(row);
        // Column 0 is the running number, so the field of a column is found one place earlier in
        // the list.
        for (int column = 1; column <= fields.size(); ++column) {
            const QString& caption = fields[column - 1].name;
            if (!IsNonNegativeFigure(u"工作记录"_s, caption))
                continue;
            const QString text = row.value(column).trimmed();
            // An empty cell passes, but a text needs at least one digit: a lone "." or "-" is
            // refused.
            if (!fieldtext::IsNumericText(text) ||
                (!text.isEmpty() && !text.contains(QRegularExpression(u"[0-9]"_s)))) {
                report.Refuse(who + u" "_s + caption + u":"_s + text + u"数据中有非法字符!"_s);
                return;
            }
        }
    }
    // Runs after the character check, so that the figures compared with 0 and with the totals are
    // known to be numbers.
    checkNegativeFigures(connection, rows, report);
    if (report.Refused())
        return;
    for (const QStringList& row : rows) {
        if (accepted(row))
            continue;
        const QString who = rowName(row);
        const double made = number(row, workcol::TotalQty);
        const bool issue = row.value(workcol::Name).trimmed() == IssueRowName();
        const QVector<QPair<int, QString>> counted = {{workcol::PassedQty, u"合格数"_s},
                                                      {workcol::ConsumedQty, u"消耗数"_s}};
        for (const auto& [column, caption] : counted) {
            const double value = number(row, column);
            const QString shown = fieldtext::DecimalText(value);
            // 12 passed of 10 made is refused. An issue row with total 0 may consume 5, yet its
            // passed quantity is still held to the total.
            if (value > made && !(issue && column == workcol::ConsumedQty)) {
                report.Refuse(who + u" "_s + caption + shown + u"不能大于产品总数"_s +
                              fieldtext::DecimalText(made) + u"！"_s);
                return;
            }
        }
    }
}

} // namespace

bool AcceptWorkRows(const CPostingContext& context, GridRows& rows, CFilledRecords& filled,
                    int step, const AskFn& ask, CReport& report)
{
    checkAcceptedFigures(context.Db(), rows, report);
    if (report.Refused())
        return false;
    // All changes go into this copy, including the wages decideRows recalculates. If the
    // acceptance fails, the caller's rows are as they were.
    GridRows stored = rows;
    CReport decisions;
    // accept is matched to the rows by position, so the row order and count must stay the same
    // until the booking loop is done.
    const QVector<bool> accept = decideRows(stored, ask, decisions);
    const QString moment = context.now.toString(u"yyyy-MM-dd hh:mm:ss"_s);
    const qint32 bit = StepBit(step);

    const GridRows decided = stored;
    CReport notices;
    CGridWriteBack writer(context.Db(), KeyedRowsStatement(u"工作记录"_s, stored));
    // These notices come from the decisions and hold whether or not the write succeeds, so they
    // are reported before it.
    report.Append(decisions);
    // Accepting a step's work puts the products it finished into stock.
    const bool written = WriteBackInTransaction(
        context.Db(), CBooks::Moved, report,
        [&] {
            // A write run again starts from the decided rows and tells only its own notices.
            stored = decided;
            notices = CReport();
            for (int r = 0; r < stored.size(); ++r) {
                if (!accept[r])
                    continue;
                QStringList& row = stored[r];
                row[workcol::AcceptTime] = moment;
                const std::optional<qint64> line = KeyNumber(row[workcol::OrderLine]);
                // A row without an existing order line skips only the step mark; its stamp stays
                // and its stock is booked below. The same goes for an empty process code.
                if (!line || *line == 0 || !orderLineExists(context.Db(), *line))
                    continue;
                if (row[workcol::ProcessCode].trimmed().isEmpty()) {
                    notices.Notice(u"工序编码为空,忽略"_s, CReport::Style::PlainPrompt);
                    continue;
                }
                // A step outside 1..32 has no bit, so the line is left unmarked.
                if (bit != 0)
                    markStep(context.Db(), *line, bit);
            }
            // The texts must be cut before Write stores them; the journal rows booked afterwards
            // then carry the cut product name as well.
            CutComposedTexts(context.Db(), u"工作记录"_s, stored, composedColumns());
            writer.Write(stored, filled);
            for (int r = 0; r < stored.size(); ++r) {
                if (accept[r])
                    bookSemiFinished(context, stored[r], notices);
            }
            AppendOperationLog(context.Db(), context.now, context.operatorName, u"验收"_s, {});
        },
        [&] {
            // The caller's rows take over the result here and not in the write step, since that
            // step may run more than once.
            writer.Apply(stored, filled);
            rows = stored;
        });
    // What a failed write had to say about its rows is dropped, because nothing of it was stored.
    if (written)
        report.Append(notices);
    return written;
}

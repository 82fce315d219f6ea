#pragma once

#include "BooksLock.h"
#include "Report.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldInfo.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What a save hands back to its dialog.
struct CSaveResult
{
    bool saved = false; // stored, or set aside for want of lines: the dialog may go on
    CReport report;     // notices and refusals in order, to be shown now
};

// Runs step with a report of its own. A CRefusal thrown inside (after the transactions it was in
// rolled back) comes back as its entries, a data-layer error as a refusal with its description.
template <typename Step> CReport Guarded(Step&& step)
{
    CReport report;
    try {
        step(report);
    } catch (const CRefusal& refusal) {
        report.Append(refusal.Report());
    } catch (const db::DbError& error) {
        report.Refuse(error.description());
    }
    return report;
}

// A clerk's save in a transaction of its own, run again as SaveTransaction runs it. A refusal
// thrown inside rolls it back, ends it and goes into report: false. A data-layer error goes on to
// the caller (a list's own save shows it).
template <typename Write>
bool RefusableTransaction(db::Connection& connection, CBooks books, CReport& report, Write&& write)
{
    try {
        SaveTransaction(connection, books, write);
    } catch (const CRefusal& refusal) {
        report.Append(refusal.Report());
        return false;
    }
    return true;
}

// The three phases of a save, each written by its saver. RunSave calls them in order; no message
// box can open in between, since the rules below never show one.
class CSavePhases
{
public:
    virtual ~CSavePhases() = default;
    // What the write phase does to the books: a save that moves stock or money says Moved.
    virtual CBooks Books() const = 0;
    // Refusals only: nothing is asked, nothing written. A dialog may run it alone (CheckSave)
    // before it asks anything of its own.
    virtual void Check(CReport& report) = 0;
    // Every question, through ask, before anything of the save is written: false when the
    // operator declines (the save ends quietly). A refusal that follows from an answer goes into
    // report. The number file, and a partner the operator agrees to add, are written here, as
    // the operator sees them written before the document.
    virtual bool Ask(const AskFn& ask, CReport& report) = 0;
    // Every write, inside the save's one transaction; notices go into notices, shown after the
    // commit. A CRefusal thrown here rolls the whole save back. Runs again whole when the server
    // failed the transaction for another workstation's work (SaveTransaction): it keeps nothing
    // of an attempt that rolled back and reads the rows again.
    virtual void Write(CReport& notices) = 0;
    // After the commit: hands the dialog what the save stored.
    virtual void Committed() {}
};

// Check, ask, write in one transaction, then the report: the checks' entries, the answers'
// refusals, then the write's notices. A refusal or a data-layer error in any phase ends the save
// there; in the write phase it rolls the transaction back whole.
CSaveResult RunSave(db::Connection& connection, CSavePhases& phases, const AskFn& ask);
// The check phase alone.
CReport CheckSave(CSavePhases& phases);

// The text cells of lines (a line's cell k is its table's field k, counted from 1; cells 2 on)
// that are too long for their column, each read through trim: for each, "<text>\r\n\r\n <field>
// 字段太长了!多了n个字符。是否自动丢弃多余部分？" and, on yes, the cell cut to the column. False as
// soon as the operator declines one.
bool AskLineCuts(const QVector<db::FieldInfo>& fields, QVector<QStringList>& lines,
                 const AskFn& ask, QString (*trim)(const QString&));
// The fields of a table in order, read from an empty statement.
QVector<db::FieldInfo> TableFields(db::Connection& connection, const QString& table);

/*
 * Drives a save through its phases and turns a refusal or data-layer error thrown in them into
 * report entries. The checks and questions come before the transaction and can end the save early;
 * only the write runs inside it. The helpers below fit texts to their columns and read a table's
 * fields for that.
 */
#include "SaveRunner.h"

#include "TextRules.h"

#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

CSaveResult RunSave(db::Connection& connection, CSavePhases& phases, const AskFn& ask)
{
    CSaveResult result;
    result.report = Guarded([&](CReport& report) {
        phases.Check(report);
        if (report.Refused())
            return;
        if (!phases.Ask(ask, report) || report.Refused())
            return;
        CReport notices;
        SaveTransaction(connection, phases.Books(), [&] {
            // SaveTransaction may run this block again, so each attempt starts with an empty
            // report; otherwise the notices of a rolled-back attempt would be shown too.
            notices = CReport();
            phases.Write(notices);
        });
        report.Append(notices);
        result.saved = true;
    });
    // Outside Guarded: the save is already stored, so nothing thrown here may turn it into a
    // refusal.
    if (result.saved)
        phases.Committed();
    return result;
}

CReport CheckSave(CSavePhases& phases)
{
    return Guarded([&](CReport& report) { phases.Check(report); });
}

bool AskLineCuts(const QVector<db::FieldInfo>& fields, QVector<QStringList>& lines,
                 const AskFn& ask, QString (*trim)(const QString&))
{
    for (QStringList& line : lines) {
        for (int k = 2; k <= fields.size(); ++k) {
            const db::FieldInfo& field = fields[k - 1];
            if (field.type != db::FieldType::FixedText && field.type != db::FieldType::Text)
                continue;
            const QString text = trim(line.value(k));
            const int excess = text.isEmpty() ? 0 : textrules::Excess(field, text);
            if (excess == 0)
                continue;
            const QString question = text + u"\r\n\r\n "_s + field.name + u"字段太长了!"_s +
                                     u"多了%1个字符。"_s.arg(excess) + u"是否自动丢弃多余部分？"_s;
            // A missing ask counts as a no. Cells cut before the no stay cut in lines.
            if (!ask || !ask(question))
                return false;
            while (line.size() <= k)
                line.append(QString());
            line[k] = textrules::CutToColumn(field, text);
        }
    }
    return true;
}

QVector<db::FieldInfo> TableFields(db::Connection& connection, const QString& table)
{
    const db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    QVector<db::FieldInfo> fields;
    for (int i = 0; i < rs.fieldCount(); ++i)
        fields.append(rs.fieldInfo(i));
    return fields;
}

#pragma once

#include "DbFixture.h"

#include "platform/db/Recordset.h"
#include "platform/db/jet/JetFailure.h"
#include "platform/db/jet/JetTranslator.h"

// A statement run as the query tool runs an operator's: translated under the old engine's bounds
// first (a refusal, or a statement the old grammar does not read, ends it), then read on the
// connection; a failure told as the operator is told it. The grid's texts of every row, cells
// joined by "|", rows by "\n", with the column headings first when headings is set; or "!" and the
// failure's description.
inline QString operatorGridOf(db::Connection& c, const QString& statement, bool headings = false)
{
    try {
        const QString refusal =
            db::JetTranslator(c.backend())
                .translate(statement, false, db::JetTranslator::Author::Operator)
                .refusal;
        if (!refusal.isEmpty())
            throw db::DbError(refusal);
        db::Recordset rs(c, statement);
        QStringList rows;
        if (headings) {
            QStringList names;
            for (int i = 0; i < rs.fieldCount(); ++i)
                names << rs.fieldInfo(i).name;
            rows << names.join(u'|');
        }
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << rs.text(i);
            rows << cells.join(u'|');
        }
        return rows.join(u'\n');
    } catch (const db::DbError& e) {
        return u'!' + db::OperatorStatementFailure(e, statement).description();
    }
}

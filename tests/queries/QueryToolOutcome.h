#pragma once

#include "queries/rules/QueryTool.h"

#include "platform/db/DbError.h"
#include "posting/Report.h"

#include <QString>

// An operator with the rights of a shop clerk: 销货 and the first warehouse.
constexpr int kClerkRights = 16388;

// What the query tool tells of a statement: empty when it ran and its rows were walked; else the
// refusal, or the failure as the operator is told it.
inline QString StatementOutcome(const CPostingContext& context, const QString& statement,
                                int portionRows)
{
    try {
        CStatementRun run = RunUserStatement(context, statement, portionRows);
        if (run.rows) {
            try {
                for (run.rows->moveFirst(); !run.rows->isEOF(); run.rows->moveNext()) {
                }
            } catch (const db::DbError& error) {
                return UserStatementFailure(error, run.statement).description();
            }
        }
        return {};
    } catch (const CRefusal& refusal) {
        return refusal.Report().RefusalText();
    } catch (const db::DbError& error) {
        return error.description();
    }
}

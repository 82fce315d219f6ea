#pragma once

#include "platform/db/DbError.h"

namespace db {

// The failure of an operator's statement told in his words: a first line in Chinese that names
// what he wrote (the function, the operator, the clause, as he spelled them), the engine's own
// text below it when there is one, and the statement as he wrote it, on either engine.
DbError OperatorStatementFailure(const DbError& error, const QString& statement);

// A statement that groups the rows and selects "*".
QString GroupedStarText();

} // namespace db

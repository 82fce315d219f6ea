#pragma once

#include "platform/db/BoundStatement.h"
#include "platform/db/FieldInfo.h"

#include <QString>

// Lengths of texts for their columns, and texts as bound patterns.
namespace textrules {

// The text without the white space at its end (leading blanks stay).
QString TrimmedRight(const QString& text);

// The length a text has for a column's limit: GBK bytes in a fixed-width char(n) column, as the
// shop's old files counted them, characters in a varchar(n) column.
int ColumnLength(const db::FieldInfo& field, const QString& text);
// How much a text is over its column's limit (0 when it fits or the column has none).
int Excess(const db::FieldInfo& field, const QString& text);
// A text the program composes, cut to its column on a character boundary.
QString CutToColumn(const db::FieldInfo& field, const QString& text);

// "column LIKE ? ESCAPE '!'" with the rows' pattern bound: the rows whose column begins with
// prefix, the prefix taken literally (a category named "a_b" matches only itself and what lies
// below it). The text is the same whatever the prefix, so one prepared statement serves them all.
db::BoundStatement LikePrefix(const QString& column, const QString& prefix);
// The same for the rows whose column holds text anywhere.
db::BoundStatement LikeContaining(const QString& column, const QString& text);

} // namespace textrules

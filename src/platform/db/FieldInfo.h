#pragma once

#include <QString>

namespace db {

// The type class of a column, numbered as the original's data-access layer numbered them,
// because the value helpers branch on these numbers.
enum class FieldType : int {
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Date = 7,
    Boolean = 11,
    FixedText = 130, // char(n)
    Text = 202,      // varchar(n) / text
    Binary = 205,    // pictures
};

struct FieldInfo
{
    QString name;
    FieldType type = FieldType::Text;
    int definedSize = 0; // characters for text columns (0 = unbounded); 0 otherwise
    bool autoIncrement = false;
};

// A column as a statement defines it (CREATE TABLE, ALTER TABLE ADD).
struct ColumnDefinition
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters of a sized text
    bool autoKey = false;
    QString constraints; // what follows the type (" NOT NULL", " DEFAULT 0"), in engine SQL
};

} // namespace db

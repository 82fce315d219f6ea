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

} // namespace db

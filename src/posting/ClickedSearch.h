#pragma once

#include <QString>

// The search box after a click on a list cell: it keeps the last two clicked texts, ready for a
// search for both ("a" then "b" gives "a,b"; then "c" gives "b,c"). An empty box takes the cell.
QString SearchWithClickedText(const QString& search, const QString& cell);

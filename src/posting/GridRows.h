#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// Rows of a list dialog's grid handed to the rules that write them: rows[k] is grid row k + 1,
// rows[k][c] the text of grid column c (0 the row number, 1 the table's key, c the table's c-th
// column).
using GridRows = QVector<QStringList>;
using ProgressFn = std::function<void(int row)>;

// One grid row read by column number the way every document reads its lines: a missing cell is
// "", a trimmed cell has no blanks around it, a number is what the text begins with.
class CGridRowReader
{
public:
    explicit CGridRowReader(const QStringList& row) : m_row(row) {}

    QString Text(int column) const;
    QString Trimmed(int column) const;
    double Number(int column) const;

private:
    const QStringList& m_row;
};

// Sets a cell, growing the row as needed.
void SetGridCell(QStringList& row, int column, const QString& text);

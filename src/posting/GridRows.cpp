/*
 * Reads and sets one grid row's cells; Trimmed and Number both go through Text, whose bounds check
 * also covers short rows and negative columns.
 */
#include "GridRows.h"

#include "FieldText.h"

QString CGridRowReader::Text(int column) const
{
    return column >= 0 && column < m_row.size() ? m_row[column] : QString();
}

QString CGridRowReader::Trimmed(int column) const
{
    return Text(column).trimmed();
}

double CGridRowReader::Number(int column) const
{
    return fieldtext::LeadingNumber(Text(column));
}

void SetGridCell(QStringList& row, int column, const QString& text)
{
    while (row.size() <= column)
        row.append(QString());
    row[column] = text;
}

#pragma once

#include "platform/db/FieldInfo.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace db {
class Recordset;
}

// The one conversion between stored values and the texts the dialogs show and the operator types,
// and the checks of typed numbers and dates. Nothing here shows anything: a refusal comes back as
// texts for the caller to show once its transaction has ended.
namespace fieldtext {

// Why a value was refused for a field: the texts the operator gets, in order (a lone "-" gets
// two). Each is an application box.
struct CFieldRefusal
{
    QString field;
    QString text;
    QStringList messages;
    bool IsEmpty() const { return messages.isEmpty(); }
};

// Display text of a value of that type: numbers with at most four decimals and no trailing zeros,
// booleans "是"/"否", dates "2008-1-5" or "2008-1-5 9:05:03", NULL and pictures "", trailing
// blanks cut.
QString DisplayText(db::FieldType type, const QVariant& value);
// The display text of a field of the current row; throws db::DbError for an unknown field.
QString FieldText(const db::Recordset& rs, const QString& field);
QString FieldText(const db::Recordset& rs, int index);

// Digits, one "." and a leading "-", blanks around; "" is numeric. A lone "-" is not, and its
// message goes to *message.
bool IsNumericText(const QString& text, QString* message = nullptr);
// The date prefix "yyyy-m-d" ("-" or "/"), month and day not range-checked.
bool IsDateText(const QString& text);
// A whole date typed into a range box ("2024-1-5", "2024/1/5"): none for anything else, so
// "2024-1-01#) OR (1=1" is refused where a prefix check would pass it.
std::optional<QDate> WholeDate(const QString& text);
// A date the clerk typed that names a day of the calendar, with or without its time: "2024-2-30"
// has the shape of a date but is none.
bool IsCalendarDate(const QString& text);
// The refusal of a typed date that is no day of the calendar, named by the caption the clerk sees
// (its trailing colon dropped); "" for an empty text or a real date. It is told before any
// question, so that a save never stops on the date half-way.
QString DateRefusal(const QString& caption, const QString& text);
// The words of that refusal, for a box that has rules of its own on what a date may be.
QString BadDateText(const QString& caption, const QString& text);

// The figures the books hold: quantities, prices and amounts of at most fifteen digits before the
// point, which the columns keep, the boxes show and the totals add digit for digit. One bound for
// every figure, told by the forms where it is typed and by the saves' checks before any question.
constexpr double kLargestFigure = 999999999999999.0;
bool IsBookedFigure(double value);
// A form's refusal of a figure outside [low, high]: "请填入一个在0和10之间的数。".
QString RangeText(double low, double high);
// That refusal for a figure past what the books hold.
QString FigureRangeText();
// The refusal of a number text past what the books hold, as a save's check tells it
// ("数量:1e300不是一个在-999999999999999和999999999999999之间的数!"); empty for any other text.
QString FigureRefusal(const QString& field, const QString& text);

// The refusal a text would get as a field of that type ("" text and other types pass), a date
// that is no day of the calendar and a figure past what the books hold included.
CFieldRefusal CheckFieldText(const db::FieldInfo& field, const QString& text);

// Checked assignment to a field of the current row; the caller updates. true = assigned or
// nothing to assign; false = refused (*refusal holds the texts) or a NULL value given (no texts).
bool PutFieldText(db::Recordset& rs, const QString& field, const QVariant& value,
                  CFieldRefusal* refusal);

// The assignment of PutFieldText for a text that the save's own checks passed already (the
// check of CheckFieldText, of the same field and text): the field by its position, nothing checked
// twice.
void PutCheckedFieldText(db::Recordset& rs, int index, const QString& text);

// The text a value reads as before it is checked (a date as shown, a boolean "-1"/"0").
QString ValueText(const QVariant& value);

// Four decimals, then the trailing zeros and the point cut (2.5 -> "2.5", 3 -> "3").
QString DecimalText(double value);
// printf's "%f", then its trailing zeros and the point cut (2.5 -> "2.5", 10 -> "10").
QString TrimmedFloatText(double value);
// printf's "%8.<decimals>f": eight characters at least, blanks on the left.
QString FixedText(double value, int decimals);
// The number a "%8.<decimals>f" text reads back as: the value rounded as that text shows it.
double ReadBack(double value, int decimals);
// The number a C program reads from the start of a text (atof): blanks skipped, the longest
// decimal prefix; nothing numeric gives 0.
double LeadingNumber(const QString& text);

} // namespace fieldtext

#include "core/MervantaApp.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"

// The value helpers of the application object: the field-text rules of the posting layer, with
// their refusals shown in the application's box. Declared in MervantaApp.h.

QString CMervantaApp::GetFieldText(db::Recordset& rs, const QString& field)
{
    return fieldtext::FieldText(rs, field);
}

bool CMervantaApp::PutFieldText(db::Recordset& rs, const QString& field, const QVariant& value)
{
    fieldtext::CFieldRefusal refusal;
    if (fieldtext::PutFieldText(rs, field, value, &refusal))
        return true;
    for (const QString& message : std::as_const(refusal.messages))
        ui::MessageBox::app(message);
    return false;
}

bool CMervantaApp::IsNumericText(const QString& text)
{
    QString note;
    const bool numeric = fieldtext::IsNumericText(text, &note);
    if (!note.isEmpty())
        ui::MessageBox::app(note);
    return numeric;
}

bool CMervantaApp::IsDateText(const QString& text)
{
    return fieldtext::IsDateText(text);
}

/*
 * Gives dialogs built in code a button lookup by object name and a permission check, after whose
 * refusal the caller must still return by itself.
 */
#include "CodeBuiltDialog.h"

#include "platform/ui/MessageBox.h"

#include <QPushButton>

CCodeBuiltDialog::CCodeBuiltDialog(QWidget* parent) : CLayoutDialog(parent) {}

CCodeBuiltDialog::~CCodeBuiltDialog() = default;

QPushButton* CCodeBuiltDialog::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

bool CCodeBuiltDialog::openOnlyIf(bool allowed, const QString& refusal)
{
    if (!allowed) {
        ui::MessageBox::info(this, refusal);
        EndDialog(ui::IDCANCEL);
    }
    return allowed;
}

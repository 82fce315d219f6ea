#include "CodeBuiltDialog.h"

#include <QPushButton>

CCodeBuiltDialog::CCodeBuiltDialog(QWidget* parent) : CLayoutDialog(parent) {}

CCodeBuiltDialog::~CCodeBuiltDialog() = default;

QPushButton* CCodeBuiltDialog::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

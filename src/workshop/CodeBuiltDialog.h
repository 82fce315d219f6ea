#pragma once

#include "ui/LayoutDialog.h"

class QPushButton;

// A workshop dialog whose controls are made in code rather than from a template: its buttons
// are found by their object names.
class CCodeBuiltDialog : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CCodeBuiltDialog(QWidget* parent = nullptr);
    ~CCodeBuiltDialog() override;

    // The button named name; null when the dialog has none.
    QPushButton* button(const QString& name) const;

protected:
    // At the start of OnInitDialog: when the operator may not open the dialog, shows refusal and
    // ends it. Returns allowed.
    bool openOnlyIf(bool allowed, const QString& refusal);
};

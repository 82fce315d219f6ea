#pragma once

#include "platform/ui/Dialog.h"
#include "ui/ControlLayout.h"

// Base of the dialogs the operator can resize: a size grip in the bottom-right corner, a minimum
// size equal to the size the dialog opens with, and controls moved and stretched by the derived
// dialog's LAYOUTENTRY table. A derived dialog calls CLayoutDialog::OnInitDialog first in its own
// OnInitDialog and then hands over its table:
//
//     static const LAYOUTENTRY kLayout[] = {{1001, LAYOUT_GROW_XY, 100}, {1, LAYOUT_MOVE_XY, 100}};
//     void CMyDlg::OnInitDialog() { CLayoutDialog::OnInitDialog(); ...; SetControlLayout(kLayout, 2); }
class CLayoutDialog : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CLayoutDialog(QWidget* parent = nullptr);
    ~CLayoutDialog() override;

    // The table must outlive the dialog; false (nothing kept) for no table or count <= 0.
    bool SetControlLayout(const LAYOUTENTRY* table, int count);
    void SetGripVisible(bool visible);

    QSize minimumDialogSize() const { return m_minSize; }

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CControlLayout m_layout;
    QSize m_minSize;
    bool m_bGripVisible = true;
};

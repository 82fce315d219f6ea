#pragma once

#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class CAmountDlg;
}

constexpr int AMOUNTDLG_AMOUNT = 0;
constexpr int AMOUNTDLG_QUANTITY = 2;
constexpr int AMOUNTDLG_NEWPRICE = 3;

// The small box in which the operator types one amount, one quantity or a new price. It does no
// checking: the callers convert and check the text they get back on IDOK.
class CAmountDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CAmountDlg(QWidget* parent = nullptr);
    ~CAmountDlg() override;

    int m_nMode = AMOUNTDLG_AMOUNT;
    QString m_strValue;    // the amount or quantity; the old price in the price mode (read-only)
    QString m_strNewValue; // the new price in the price mode

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CAmountDlg> m_ui;
};

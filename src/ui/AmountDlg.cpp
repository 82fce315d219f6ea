/*
 * Shows one or two edit boxes filled from the public strings and copies their text back in OnOK.
 * Callers set the mode and the strings before the dialog runs, because OnInitDialog reads them
 * once.
 */
#include "ui/AmountDlg.h"

#include "ui_AmountDlg.h"

using namespace Qt::StringLiterals;

CAmountDlg::CAmountDlg(QWidget* parent) : ui::Dialog(parent), m_ui(new Ui::CAmountDlg)
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CAmountDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CAmountDlg::reject);
}

CAmountDlg::~CAmountDlg() = default;

void CAmountDlg::OnInitDialog()
{
    m_ui->valueEdit->setText(m_strValue);
    m_ui->newValueEdit->setText(m_strNewValue);
    if (m_nMode == AMOUNTDLG_QUANTITY) {
        m_ui->valueLabel->setText(u"数量"_s);
        setWindowTitle(u"数量"_s);
    } else if (m_nMode == AMOUNTDLG_NEWPRICE) {
        m_ui->valueLabel->setText(u"原价格"_s);
        m_ui->valueEdit->setEnabled(false);
        setWindowTitle(u"修改价格"_s);
        m_ui->newValueLabel->setText(u"新价格"_s);
        m_ui->newValueLabel->show();
        m_ui->newValueEdit->show();
    }
    // The focus goes to the box that takes typing: in the price mode the first one is disabled and
    // only shows the old price.
    if (m_nMode == AMOUNTDLG_NEWPRICE)
        m_ui->newValueEdit->setFocus();
    else
        m_ui->valueEdit->setFocus();
}

void CAmountDlg::OnOK()
{
    m_strValue = m_ui->valueEdit->text();
    m_strNewValue = m_ui->newValueEdit->text();
    ui::Dialog::OnOK();
}

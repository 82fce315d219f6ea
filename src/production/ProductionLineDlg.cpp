/*
 * Moves sixteen texts between the dialog's members and its widgets, one way when the form opens
 * and the other way at OK. UpdateData pairs widget and member once for both directions, so a field
 * is wired in a single place. OK copies the widgets first and then lets LineFormRefusal judge
 * quantity and delivery date; the dialog ends with IDOK only when no refusal comes back.
 */
#include "production/ProductionLineDlg.h"

#include "platform/ui/MessageBox.h"
#include "production/rules/OrderFigures.h"

#include "ui_ProductionLineDlg.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

CProductionLineDlg::CProductionLineDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(new Ui::CProductionLineDlg)
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CProductionLineDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CProductionLineDlg::reject);
}

CProductionLineDlg::~CProductionLineDlg() = default;

void CProductionLineDlg::UpdateData(bool save)
{
    const std::pair<QLineEdit*, QString*> edits[] = {
        {m_ui->modelEdit, &m_strSpec},
        {m_ui->colorEdit, &m_strColor},
        {m_ui->deliveryDateEdit, &m_strDeliveryDate},
        {m_ui->upholstererEdit, &m_strUpholsterer},
        {m_ui->sewerEdit, &m_strSewer},
        {m_ui->cutterEdit, &m_strCutter},
        {m_ui->foamWorkerEdit, &m_strFoamWorker},
        {m_ui->carpenterEdit, &m_strCarpenter},
        {m_ui->inspectionEdit, &m_strInspection},
        {m_ui->productNameEdit, &m_strProductName},
        {m_ui->quantityEdit, &m_strQuantity},
        {m_ui->statusEdit, &m_strStatus},
        {m_ui->customerEdit, &m_strCustomer},
    };
    const std::pair<QPlainTextEdit*, QString*> texts[] = {
        {m_ui->fabricEdit, &m_strFabric},
        {m_ui->techRequirementsEdit, &m_strTechRequirements},
        {m_ui->remarkEdit, &m_strRemark},
    };
    for (const auto& [edit, member] : edits) {
        if (save)
            *member = edit->text();
        else
            edit->setText(*member);
    }
    for (const auto& [edit, member] : texts) {
        if (save)
            *member = edit->toPlainText();
        else
            edit->setPlainText(*member);
    }
}

void CProductionLineDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    UpdateData(false);
}

void CProductionLineDlg::OnOK()
{
    // The members are overwritten before the check, so a refused OK followed by cancel leaves the
    // typed texts in them; the caller may use them only after IDOK.
    UpdateData(true);
    const QString refusal = LineFormRefusal(m_strQuantity, m_strDeliveryDate);
    if (!refusal.isEmpty()) {
        ui::MessageBox::info(this, refusal);
        // The refusal's opening words choose the box: 交货日期 focuses the delivery date, anything
        // else the quantity. Rewording that message moves the focus.
        QLineEdit* edit =
            refusal.startsWith(u"交货日期"_s) ? m_ui->deliveryDateEdit : m_ui->quantityEdit;
        edit->setFocus();
        edit->selectAll();
        return;
    }
    EndDialog(ui::IDOK);
}

/*
 * Carries one slip line between the dialog's members and its widgets. Opening fills the warehouse
 * and unit lists, sets the defaults and shows the members through UpdateData(false); a radio click
 * and OnOK read the widgets back with UpdateData(true). The quantity goes its own way through
 * m_quantity, so OnOK needs two steps: the number box first, then the texts and their length
 * check. The reason is kept as text, prefilled from a radio's caption.
 */
#include "inventory/StockLineDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "inventory/rules/SlipLines.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "ui_StockLineDlg.h"

#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

CStockLineDlg::CStockLineDlg(QWidget* parent) : ui::Dialog(parent), m_ui(new Ui::CStockLineDlg)
{
    m_ui->setupUi(this);
    m_quantity.Quantity(m_ui->quantityEdit, &m_dQuantity);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CStockLineDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CStockLineDlg::reject);
    connect(m_ui->firstRadio, &QRadioButton::clicked, this, &CStockLineDlg::OnReasonRadio);
    connect(m_ui->secondRadio, &QRadioButton::clicked, this, &CStockLineDlg::OnReasonRadio);
}

CStockLineDlg::~CStockLineDlg() = default;

// Replaces the caller's quantity, stock change and reason with defaults, and the warehouse too
// when there is one to choose. Category, name, unit, serials, location and remark are shown as the
// caller left them.
void CStockLineDlg::OnInitDialog()
{
    QComboBox* warehouses = m_ui->warehouseCombo;
    warehouses->clear();
    int selected = 0;
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        warehouses->addItem(g_strWarehouseNames[i]);
        // The list index equals the array index because no warehouse is skipped. Without a match
        // entry 0 stays chosen.
        if (g_strWarehouseCodes[i] == theApp.m_strWarehouseCode && selected == 0)
            selected = i;
    }
    if (warehouses->count() > 0) {
        warehouses->setCurrentIndex(selected);
        m_strWarehouseName = warehouses->currentText();
    }

    // Any mode but 2 counts as stock in.
    const bool stockIn = m_nMode != 2;
    const bool simple = theApp.m_bSimpleEdition;
    setWindowTitle(stockIn ? u"入库明细"_s : u"出库明细"_s);
    m_ui->reasonGroup->setTitle(stockIn ? u"入库理由"_s : u"出库理由"_s);
    if (stockIn) {
        m_ui->firstRadio->setText(simple ? u"门店->仓库"_s : u"采购入库"_s);
        m_ui->secondRadio->setText(simple ? u"库存数增加"_s : u"生产入库"_s);
    } else {
        m_ui->firstRadio->setText(simple ? u"仓库->门店"_s : u"销售出库"_s);
        m_ui->secondRadio->setText(simple ? u"库存数减少"_s : u"领料出库"_s);
    }

    m_dQuantity = 1;
    QStringList units{m_strBaseUnit};
    for (const QString& unit : {m_strMidUnit, m_strMaxUnit}) {
        if (!unit.isEmpty())
            units.append(unit);
    }
    units.sort(); // the unit list keeps its entries sorted
    m_ui->unitCombo->clear();
    m_ui->unitCombo->addItems(units);
    m_nStockChange = 1;
    // Must follow the setText calls above: the default reason is the caption just given to the
    // second radio, for instance 生产入库 for stock in outside the simple edition.
    m_strReason = m_ui->secondRadio->text();
    UpdateData(false);
    m_ui->quantityEdit->setFocus();
}

void CStockLineDlg::UpdateData(bool save)
{
    if (save) {
        m_strCategory = m_ui->categoryEdit->text();
        m_strProductName = m_ui->nameEdit->text();
        m_strUnit = m_ui->unitCombo->currentText();
        m_strSerialNo = m_ui->serialEdit->text();
        m_strLocation = m_ui->locationEdit->text();
        m_strWarehouseName = m_ui->warehouseCombo->currentText();
        m_strReason = m_ui->reasonEdit->text();
        m_strRemark = m_ui->remarkEdit->text();
        // With neither radio checked the result is -1, the member's initial value.
        m_nStockChange = m_ui->firstRadio->isChecked()    ? 0
                         : m_ui->secondRadio->isChecked() ? 1
                                                          : -1;
        return;
    }
    m_ui->categoryEdit->setText(m_strCategory);
    m_ui->nameEdit->setText(m_strProductName);
    m_quantity.Load();
    // A unit outside the product's own list has no index to select, so it is put in as edit text.
    const int unit = m_ui->unitCombo->findText(m_strUnit);
    if (unit >= 0)
        m_ui->unitCombo->setCurrentIndex(unit);
    else
        m_ui->unitCombo->setEditText(m_strUnit);
    m_ui->serialEdit->setText(m_strSerialNo);
    m_ui->locationEdit->setText(m_strLocation);
    m_ui->reasonEdit->setText(m_strReason);
    m_ui->remarkEdit->setText(m_strRemark);
    m_ui->firstRadio->setChecked(m_nStockChange == 0);
    m_ui->secondRadio->setChecked(m_nStockChange == 1);
}

void CStockLineDlg::OnReasonRadio()
{
    // m_nStockChange is stale until this read brings in the radio just clicked. The caption chosen
    // from it then replaces whatever the reason box held.
    UpdateData(true);
    m_strReason = m_nStockChange == 0 ? m_ui->firstRadio->text() : m_ui->secondRadio->text();
    UpdateData(false);
}

void CStockLineDlg::OnOK()
{
    if (!m_quantity.Save(this))
        return;
    UpdateData(true);
    const QString refusal =
        CheckLineFormLengths(m_strLocation, m_strCategory, m_strProductName, m_strUnit, m_strReason,
                             m_strRemark, m_strSerialNo);
    // An empty text means the lengths fit. On a refusal the form stays open, though the members
    // already hold what was typed.
    if (!refusal.isEmpty()) {
        MessageBox::info(this, refusal);
        return;
    }
    ui::Dialog::OnOK();
}

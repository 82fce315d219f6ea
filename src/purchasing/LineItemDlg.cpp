/*
 * Runs the dialog for one line of a sales or purchase document, with m_bSales choosing the partner
 * table, the captions and the visible boxes. OnInitDialog loads partners and staff and fills the
 * members; from then on each edit reads the boxes into members, has the figures recalculated and
 * writes them back. The m_exchanging flag keeps the handlers quiet during a write. OnOK checks the
 * line and leaves its partner and staff effects in m_pendingWrites for the caller instead of
 * storing them itself.
 */
#include "purchasing/LineItemDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "posting/PostingContext.h"
#include "ui/DataExchange.h"
#include "ui/ShowReport.h"
#include "ui_LineItemDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Selects the entry that begins with the text, or shows the text as typed.
void selectText(QComboBox* box, const QString& text)
{
    // The first entry with the prefix wins, so an empty text selects the first entry of a filled
    // list.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(text)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    if (box->isEditable())
        box->setEditText(text);
}

} // namespace

CLineItemDlg::CLineItemDlg(QWidget* parent) : ui::Dialog(parent), m_ui(new Ui::CLineItemDlg)
{
    m_ui->setupUi(this);
    // Each number box is tied to its member once here; ReadFields and WriteFields then move them
    // all through m_numbers.
    m_numbers.Number(m_ui->pointsEdit, &m_dPoints);
    m_numbers.Number(m_ui->discountEdit, &m_dDiscount);
    m_numbers.Quantity(m_ui->quantityEdit, &m_dQuantity);
    const std::pair<QLineEdit*, double*> numbers[] = {
        {m_ui->priceEdit, &m_dPrice},   {m_ui->amountEdit, &m_dAmount},
        {m_ui->costEdit, &m_dCost},     {m_ui->profitEdit, &m_dProfit},
        {m_ui->weightEdit, &m_dWeight}, {m_ui->weightPriceEdit, &m_dWeightPrice},
    };
    for (const auto& [box, member] : numbers)
        m_numbers.Number(box, member);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CLineItemDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CLineItemDlg::reject);
    // textEdited and activated fire for the user's own input, not for setText or setCurrentIndex,
    // so filling the boxes from code starts no recalculation through them.
    connect(m_ui->quantityEdit, &QLineEdit::textEdited, this, &CLineItemDlg::OnChangeQuantity);
    connect(m_ui->priceEdit, &QLineEdit::textEdited, this, &CLineItemDlg::OnChangePrice);
    connect(m_ui->costEdit, &QLineEdit::textEdited, this, &CLineItemDlg::OnChangeCost);
    connect(m_ui->amountEdit, &QLineEdit::textEdited, this, &CLineItemDlg::OnChangeAmount);
    connect(m_ui->discountEdit, &QLineEdit::textEdited, this, &CLineItemDlg::OnChangeDiscount);
    connect(m_ui->unitCombo, &QComboBox::activated, this, &CLineItemDlg::OnSelchangeUnit);
    connect(m_ui->storeCombo, &QComboBox::activated, this, &CLineItemDlg::OnSelchangeStore);
    connect(m_ui->partnerCombo, &QComboBox::activated, this, &CLineItemDlg::OnEditPartner);
    // lineEdit() is null unless the combo is editable, so the form must keep partnerCombo
    // editable.
    connect(m_ui->partnerCombo->lineEdit(), &QLineEdit::textEdited, this,
            &CLineItemDlg::OnEditPartner);
}

CLineItemDlg::~CLineItemDlg() = default;

CPartnerColumns CLineItemDlg::Partners() const
{
    return m_bSales ? CustomerColumns() : SupplierColumns();
}

CLineUnits CLineItemDlg::Units() const
{
    return {m_strBaseUnit, m_strMidUnit, m_strMaxUnit, m_dFactor1, m_dFactor2};
}

void CLineItemDlg::OnInitDialog()
{
    const bool admin = g_nUserRights == RIGHTS_ADMIN;
    if (!admin) {
        m_ui->costLabel->hide();
        m_ui->costEdit->hide();
        m_ui->profitLabel->hide();
        m_ui->profitEdit->hide();
    }
    if (m_bSales) {
        m_ui->partnerLabel->setText(u"客    户"_s);
        setWindowTitle(u"销货明细"_s);
        m_ui->serialNoEdit->hide();
        m_ui->serialNoCombo->show();
        bool first = true;
        // The caller passes the serial numbers as one comma-separated text: "A1,,A2" gives the
        // entries A1 and A2, with A1 preselected.
        for (const QString& serial : m_strSerialNo.split(u',', Qt::SkipEmptyParts)) {
            if (first)
                m_strSelectedSerialNo = serial;
            first = false;
            m_ui->serialNoCombo->addItem(serial);
        }
    } else {
        m_ui->serialNoEdit->show();
        m_ui->serialNoCombo->hide();
        // On a purchase these stay hidden for the administrator too.
        for (QWidget* w :
             {static_cast<QWidget*>(m_ui->costLabel), static_cast<QWidget*>(m_ui->costEdit),
              static_cast<QWidget*>(m_ui->profitLabel), static_cast<QWidget*>(m_ui->profitEdit),
              static_cast<QWidget*>(m_ui->pointsLabel), static_cast<QWidget*>(m_ui->pointsEdit),
              static_cast<QWidget*>(m_ui->discountLabel),
              static_cast<QWidget*>(m_ui->discountEdit)})
            w->hide();
    }

    // Partners and staff as they will be once the document's accepted lines are saved.
    QStringList staff;
    const bool read = RunGuarded(this, [&] {
        db::Connection& connection = PostingContextFromApp().Db();
        const CPartnerColumns columns = Partners();
        db::Recordset partners(connection, u"SELECT * FROM "_s + columns.table);
        for (; !partners.isEOF(); partners.moveNext()) {
            if (partners.isNull(columns.nameColumn))
                continue;
            m_partners.append(
                {fieldtext::FieldText(partners, columns.nameColumn),
                 fieldtext::LeadingNumber(fieldtext::FieldText(partners, u"积分"_s)),
                 fieldtext::LeadingNumber(fieldtext::FieldText(partners, u"打折"_s))});
        }
        ApplyPendingPartners(m_partners, columns, m_pending);
        db::Recordset rs(connection, u"SELECT * FROM 员工 ORDER by 顺序"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            if (!rs.isNull(u"姓名"_s))
                staff.append(fieldtext::FieldText(rs, u"姓名"_s));
        }
        staff = ApplyPendingStaff(staff, m_pending);
    });
    // Without complete lists the dialog closes as cancelled, before any box is filled.
    if (!read) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    for (const CPartnerEntry& partner : m_partners)
        m_ui->partnerCombo->addItem(partner.name);
    // The first listed partner is the default and replaces what the caller set; with no partners
    // the members stay as they were.
    if (!m_partners.isEmpty()) {
        m_dPoints = m_partners.first().points;
        m_dDiscount = m_partners.first().discount;
        m_strPartner = m_partners.first().name;
    }
    m_ui->staffCombo->addItems(staff);

    // Kept apart from the edited figures because OnSelchangeUnit hands them to ApplyUnit at each
    // change of unit; typing a new price leaves them alone.
    m_dBasePrice = m_dPrice;
    m_dBaseCost = m_dCost;
    // The line opens with one unit, so the amount equals the price: price 12 and cost 9 give
    // amount 12 and profit 3.
    m_dQuantity = 1;
    m_dAmount = m_dPrice;
    m_dProfit = m_dPrice - m_dCost;

    QStringList units{m_strBaseUnit};
    if (!m_strMidUnit.isEmpty())
        units.append(m_strMidUnit);
    if (!m_strMaxUnit.isEmpty())
        units.append(m_strMaxUnit);
    // Sorting may move the base unit from the top; WriteFields selects by the text of m_strUnit,
    // so its position does not matter.
    units.sort();
    m_ui->unitCombo->addItems(units);

    m_ui->paymentCombo->addItems({u"现金"_s, u"赊帐"_s});
    m_ui->storeCombo->addItems({u"仓库"_s, u"门店"_s, u"现进现出"_s});
    const QString wanted = m_bSales ? u"成品库"_s : theApp.m_strWarehouseName;
    // Three fixed entries come before the warehouses, so warehouse i sits at 3 + i: the second one
    // is entry 4. Without a match the choice stays on 仓库.
    int store = 0;
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        m_ui->storeCombo->addItem(g_strWarehouseNames[i]);
        if (g_strWarehouseNames[i] == wanted)
            store = 3 + i;
    }
    WriteFields();
    // WriteFields does not cover payment and store, so they are selected here. The staff choice
    // comes after it because WriteFields selects staff as well.
    m_ui->paymentCombo->setCurrentIndex(m_bCredit ? 1 : 0);
    m_ui->storeCombo->setCurrentIndex(store);
    m_ui->quantityEdit->setFocus();
    m_ui->staffCombo->setCurrentIndex(m_ui->staffCombo->count() > 0 ? 0 : -1);
}

void CLineItemDlg::WriteFields(const QLineEdit* typing)
{
    // While this is set the change handlers return at once, so none of them reads half-written
    // boxes back into the members.
    m_exchanging = true;
    m_numbers.Load({typing});
    m_ui->categoryEdit->setText(m_strCategory);
    m_ui->productNameEdit->setText(m_strProductName);
    m_ui->makerEdit->setText(m_strMaker);
    selectText(m_ui->partnerCombo, m_strPartner);
    m_ui->serialNoEdit->setText(m_strSerialNo);
    selectText(m_ui->serialNoCombo, m_strSelectedSerialNo);
    selectText(m_ui->unitCombo, m_strUnit);
    selectText(m_ui->staffCombo, m_strStaff);
    m_ui->remarkEdit->setText(m_strRemark);
    m_ui->fixedQuantityRadio->setChecked(m_nFixedField == 0);
    m_ui->fixedPriceRadio->setChecked(m_nFixedField == 1);
    m_ui->fixedAmountRadio->setChecked(m_nFixedField == 2);
    m_exchanging = false;
}

bool CLineItemDlg::ReadFields(const QLineEdit* typing)
{
    // Numbers go first: if they are refused, the text members keep their values and the calling
    // handler stops.
    if (!m_numbers.Save(this, typing))
        return false;
    m_strPartner = m_ui->partnerCombo->currentText();
    m_strPayment = m_ui->paymentCombo->currentText();
    m_strStore = m_ui->storeCombo->currentText();
    // On a sale this box is hidden but still holds the comma-separated list WriteFields put there,
    // so reading it back loses nothing.
    m_strSerialNo = m_ui->serialNoEdit->text();
    m_strSelectedSerialNo = m_ui->serialNoCombo->currentText();
    m_strUnit = m_ui->unitCombo->currentText();
    m_strStaff = m_ui->staffCombo->currentText();
    m_strRemark = m_ui->remarkEdit->text();
    // The same codes as in WriteFields: 0 quantity, 1 price, 2 amount; 0 also when no button is
    // checked.
    m_nFixedField = m_ui->fixedAmountRadio->isChecked()  ? 2
                    : m_ui->fixedPriceRadio->isChecked() ? 1
                                                         : 0;
    return true;
}

// The common path of the number handlers. Nothing happens during a write, while LineTextWaits
// holds for the typed text, or when the boxes cannot be read; otherwise RecalcLine works on a copy
// of the figures and the results are written back.
void CLineItemDlg::Recalc(ELineField field, QLineEdit* edit)
{
    if (m_exchanging || LineTextWaits(edit->text()) || !ReadFields(edit))
        return;
    // Filled by position, and the values are all doubles, so a swapped pair would compile and give
    // wrong figures.
    CLineFigures figures{m_dQuantity, m_dPrice, m_dAmount, m_dCost, m_dProfit, m_dDiscount};
    RecalcLine(figures, field, m_nFixedField);
    m_dQuantity = figures.quantity;
    m_dPrice = figures.price;
    m_dAmount = figures.amount;
    m_dCost = figures.cost;
    m_dProfit = figures.profit;
    WriteFields(edit);
}

void CLineItemDlg::OnChangeQuantity()
{
    Recalc(ELineField::Quantity, m_ui->quantityEdit);
}

void CLineItemDlg::OnChangePrice()
{
    Recalc(ELineField::Price, m_ui->priceEdit);
}

void CLineItemDlg::OnChangeCost()
{
    Recalc(ELineField::Cost, m_ui->costEdit);
}

void CLineItemDlg::OnChangeAmount()
{
    Recalc(ELineField::Amount, m_ui->amountEdit);
}

void CLineItemDlg::OnChangeDiscount()
{
    Recalc(ELineField::Discount, m_ui->discountEdit);
}

void CLineItemDlg::OnSelchangeUnit()
{
    if (m_exchanging || !ReadFields())
        return;
    CLineFigures figures{m_dQuantity, m_dPrice, m_dAmount, m_dCost, m_dProfit, m_dDiscount};
    ApplyUnit(figures, Units(), m_strUnit, m_dBasePrice, m_dBaseCost);
    // The quantity is not taken back: a change of unit keeps the number typed.
    m_dPrice = figures.price;
    m_dCost = figures.cost;
    m_dAmount = figures.amount;
    m_dProfit = figures.profit;
    WriteFields();
}

void CLineItemDlg::OnEditPartner()
{
    // An emptied name returns here, before points and discount are cleared.
    if (m_exchanging || !ReadFields() || m_strPartner.isEmpty())
        return;
    // A name of no listed partner has neither points nor discount.
    m_dPoints = 0;
    m_dDiscount = 0;
    for (const CPartnerEntry& partner : m_partners) {
        if (partner.name == m_strPartner) {
            m_dPoints = partner.points;
            m_dDiscount = partner.discount;
            break;
        }
    }
    // Writing the combo can move the cursor to the end; restoring it lets the user go on typing in
    // the middle of a name.
    const int cursor = m_ui->partnerCombo->lineEdit()->cursorPosition();
    WriteFields();
    m_ui->partnerCombo->lineEdit()->setCursorPosition(cursor);
    // Must follow WriteFields, since the recalculation reads the discount from its box.
    OnChangeDiscount();
}

void CLineItemDlg::OnSelchangeStore()
{
    // The administrator keeps the visibility set in OnInitDialog; for others the cost box shows
    // only while 现进现出 is chosen.
    if (m_exchanging || !ReadFields() || g_nUserRights == RIGHTS_ADMIN)
        return;
    const bool cash = m_strStore == u"现进现出"_s;
    m_ui->costLabel->setVisible(cash);
    m_ui->costEdit->setVisible(cash);
}

double CLineItemDlg::ShownUnitPrice() const
{
    // An amount of 30 for 4 units gives 7.5, whatever the price box says; a zero quantity falls
    // back to the price and avoids the division.
    return m_dQuantity != 0 ? m_dAmount / m_dQuantity : m_dPrice;
}

void CLineItemDlg::OnOK()
{
    if (!ReadFields())
        return;
    // 打折 is tenths of the price; the figures are ones the books hold. Told before any question.
    const QString figures = fieldtext::FigureRangeText();
    // Each entry holds the failing condition, its box and the allowed range. The discount counts
    // only on a sale, where 0 and 10 both pass.
    if (!RunChecks(this, {
                             {m_bSales && !(m_dDiscount >= 0 && m_dDiscount <= 10),
                              m_ui->discountEdit, fieldtext::RangeText(0, 10)},
                             {!fieldtext::IsBookedFigure(m_dQuantity), m_ui->quantityEdit, figures},
                             {!fieldtext::IsBookedFigure(m_dPrice), m_ui->priceEdit, figures},
                             {!fieldtext::IsBookedFigure(m_dAmount), m_ui->amountEdit, figures},
                             {!fieldtext::IsBookedFigure(m_dCost), m_ui->costEdit, figures},
                         }))
        return;
    // Asked only when a cost was entered; any answer but yes returns to the open dialog.
    if (m_bSales && m_strStore == u"现进现出"_s && m_dCost != 0 &&
        MessageBox::show(this, CashPurchaseQuestion(m_dQuantity, m_dCost, m_strPayment), u"提示"_s,
                         MessageBox::Buttons::YesNo, MessageBox::Icon::Information) != ui::IDYES)
        return;
    const QString refusal =
        LineLengthRefusal({m_strCategory, m_strProductName, m_strUnit, m_strStore, m_strPayment,
                           m_strPartner, m_strSelectedSerialNo, m_strStaff, m_strRemark});
    if (!refusal.isEmpty()) {
        MessageBox::info(this, refusal);
        return;
    }
    // Starting empty leaves staffName and performance at their defaults on a purchase, where
    // nothing below sets them.
    m_pendingWrites = CPendingLineWrites();
    m_pendingWrites.partner = Partners();
    if (m_bSales) {
        if (m_strStaff.isEmpty() &&
            MessageBox::show(this, u"未选员工，继续吗？"_s, u"提示"_s, MessageBox::Buttons::YesNo,
                             MessageBox::Icon::Information) != ui::IDYES)
            return;
        // Replaces the list by the chosen number only after the last question, so answering no
        // keeps the full list.
        m_strSerialNo = m_strSelectedSerialNo;
        m_pendingWrites.staffName = m_strStaff;
        // Quantity times the margin per unit: 3 units at price 12 and cost 9 count as 9.
        m_pendingWrites.performance = m_dQuantity * (m_dPrice - m_dCost);
    }
    m_pendingWrites.partnerName = m_strPartner;
    // The points recorded are the line's amount, not the partner's balance in m_dPoints.
    m_pendingWrites.points = m_dAmount;
    m_pendingWrites.discount = m_dDiscount;
    ui::Dialog::OnOK();
}

/*
 * Recomputes one price from the other and the discount while the operator types. Typing in 折扣 or
 * 原价 gives 折后价, typing in 折后价 gives 原价 back; both handlers read the boxes, compute on the members,
 * then write the boxes except the one typed in. They hang on textEdited, which setText does not
 * raise, so writing a result does not start the other direction.
 */
#include "sales/DiscountCalcDlg.h"

#include "platform/ui/MessageBox.h"
#include "sales/DialogButtons.h"
#include "sales/rules/SalesLines.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CDiscountCalcDlg::CDiscountCalcDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(u"打折计算器"_s);
    auto* form = new QFormLayout;
    m_originalEdit = new QLineEdit(this);
    m_originalEdit->setObjectName(u"originalPriceEdit"_s);
    m_discountEdit = new QLineEdit(this);
    m_discountEdit->setObjectName(u"discountEdit"_s);
    m_discountedEdit = new QLineEdit(this);
    m_discountedEdit->setObjectName(u"discountedPriceEdit"_s);
    form->addRow(u"原价"_s, m_originalEdit);
    form->addRow(u"折扣"_s, m_discountEdit);
    form->addRow(u"折后价"_s, m_discountedEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(this));
    resize(210, 140);
    m_exchange.Number(m_discountEdit, &m_dDiscount);
    m_exchange.Number(m_originalEdit, &m_dOriginalPrice);
    m_exchange.Number(m_discountedEdit, &m_dDiscountedPrice);

    connect(m_discountEdit, &QLineEdit::textEdited, this,
            &CDiscountCalcDlg::OnChangeDiscountOrPrice);
    connect(m_originalEdit, &QLineEdit::textEdited, this,
            &CDiscountCalcDlg::OnChangeDiscountOrPrice);
    connect(m_discountedEdit, &QLineEdit::textEdited, this,
            &CDiscountCalcDlg::OnChangeDiscountedPrice);
}

// Exchanged in the order 折扣, 原价, 折后价; a box without a number stops the reading there. The
// box being typed in is not rewritten, so that "8." can become "8.5".
bool CDiscountCalcDlg::UpdateData(bool save, const QLineEdit* typing)
{
    if (save)
        return m_exchange.Save(this);
    m_exchange.Load({typing});
    return true;
}

void CDiscountCalcDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    UpdateData(false);
    // 折后价 is worked out at once from the two values the caller set.
    OnChangeDiscountOrPrice();
}

void CDiscountCalcDlg::OnChangeDiscountOrPrice()
{
    UpdateData(true);
    // Without a positive 原价 the 折后价 read from its box stays as it is.
    if (m_dOriginalPrice > 0)
        m_dDiscountedPrice = DiscountedPrice(m_dOriginalPrice, m_dDiscount);
    // A sender that is no line edit casts to null, and then no box is spared.
    UpdateData(false, qobject_cast<const QLineEdit*>(sender()));
}

void CDiscountCalcDlg::OnChangeDiscountedPrice()
{
    UpdateData(true);
    // With a discount of 0 the price before it cannot be known: 原价 stays.
    if (const auto original = UndiscountedPrice(m_dDiscountedPrice, m_dDiscount))
        m_dOriginalPrice = *original;
    UpdateData(false, qobject_cast<const QLineEdit*>(sender()));
}

void CDiscountCalcDlg::OnOK()
{
    // With a positive 原价 the result is derived again from 原价 and 折扣, so it agrees with both even
    // when 折后价 was typed last.
    OnChangeDiscountOrPrice();
    if (!UpdateData(true))
        return;
    EndDialog(ui::IDOK);
}

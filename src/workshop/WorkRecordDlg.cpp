/*
 * Builds a form of nineteen line edits from one table and moves their text to and from the public
 * string members by index. Opening the form copies the members into the boxes; typing in a wage
 * input reads the boxes back, works out the wage and shows it; 确定 reads the boxes, checks dates
 * and figures and closes only if all pass. kFields, m_edits and member() share one index order, so
 * a field added or moved in one must change in the others.
 */
#include "WorkRecordDlg.h"

#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "workshop/rules/WorkRecords.h"
#include "workshop/rules/WorkshopQueries.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct Field
{
    const char16_t* label;
    // Object name of the box. edit() looks boxes up by it, so the names used in the constructor
    // and in OnOK must match this table.
    const char* name;
    bool readOnly;
};

// In reading order: sixteen in two columns (工资 and 责任工序 alone on their lines), then three
// wide ones.
const Field kFields[19] = {
    {u"姓      名", "employeeNameEdit", true},
    {u"工      序", "processEdit", true},
    {u"派工时间", "dispatchTimeEdit", false},
    {u"工    时", "hoursEdit", false},
    {u"半成品名称", "semiProductNameEdit", false},
    {u"工资/工时", "wagePerHourEdit", false},
    {u"产品合格数", "passedQtyEdit", false},
    {u"产品总数", "totalQtyEdit", false},
    {u"工资 /产品", "wagePerPieceEdit", false},
    {u"消耗数量", "consumedQtyEdit", false},
    {u"工      资", "wageEdit", true},
    {u"单 据 编号", "docNoEdit", false},
    {u"入库时间", "stockInTimeEdit", false},
    {u"成 品 名称", "productNameEdit", false},
    {u"成品规格", "productModelEdit", false},
    {u"责 任 工序", "responsibleEdit", false},
    {u"不合格原因", "rejectReasonEdit", false},
    {u"处 理 结果", "dispositionEdit", false},
    {u"备      注", "remarkEdit", false},
};
// Indexes into kFields, to be moved along with its entries.
constexpr int kWage = 10;
constexpr int kResponsible = 15;
constexpr int kFirstWide = 16;

} // namespace

CWorkRecordDlg::CWorkRecordDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(u"工作记录"_s);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int line = 0;
    int side = 0;
    for (int i = 0; i < kFirstWide; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(kFields[i].name));
        edit->setReadOnly(kFields[i].readOnly);
        edit->setMinimumWidth(150);
        m_edits[i] = edit;
        grid->addWidget(new QLabel(QString::fromUtf16(kFields[i].label), this), line, side * 2);
        grid->addWidget(edit, line, side * 2 + 1);
        const bool alone = i == kWage || i == kResponsible;
        if (alone || side == 1) {
            ++line;
            side = 0;
        } else {
            side = 1;
        }
    }
    m_edits[kWage]->setAlignment(Qt::AlignRight);
    for (int i = kFirstWide; i < 19; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(kFields[i].name));
        m_edits[i] = edit;
        grid->addWidget(new QLabel(QString::fromUtf16(kFields[i].label), this), line, 0);
        grid->addWidget(edit, line, 1, 1, 3);
        ++line;
    }
    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CWorkRecordDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CWorkRecordDlg::reject);
    // Connected last because edit() finds only boxes that already exist.
    for (const char* name : {"wagePerHourEdit", "hoursEdit", "wagePerPieceEdit", "passedQtyEdit"})
        connect(edit(QString::fromLatin1(name)), &QLineEdit::textChanged, this,
                &CWorkRecordDlg::OnWageInputChange);
}

// The order must equal that of kFields. index has to be 0 to 18; it is not checked.
QString* CWorkRecordDlg::member(int index)
{
    QString* members[19] = {
        &m_strEmployeeName,    &m_strProcess,     &m_strDispatchTime, &m_strHours,
        &m_strSemiProductName, &m_strWagePerHour, &m_strPassedQty,    &m_strTotalQty,
        &m_strWagePerPiece,    &m_strConsumedQty, &m_strWage,         &m_strDocNo,
        &m_strStockInTime,     &m_strProductName, &m_strProductSpec,  &m_strResponsibleProcess,
        &m_strRejectReason,    &m_strDisposition, &m_strRemark};
    return members[index];
}

QLineEdit* CWorkRecordDlg::edit(const QString& name) const
{
    return findChild<QLineEdit*>(name);
}

// With save the boxes go to the members, otherwise the members go to the boxes. Only boxes whose
// text differs are written, because setText moves the cursor to the end and would disturb typing.
void CWorkRecordDlg::UpdateData(bool save)
{
    for (int i = 0; i < 19; ++i) {
        if (save) {
            *member(i) = m_edits[i]->text();
        } else if (m_edits[i]->text() != *member(i)) {
            const int cursor = m_edits[i]->cursorPosition();
            m_edits[i]->setText(*member(i));
            m_edits[i]->setCursorPosition(cursor);
        }
    }
}

void CWorkRecordDlg::OnInitDialog()
{
    // setText fires textChanged. Without the flag, filling 工时 (index 3) would run
    // OnWageInputChange, which would read the still empty later boxes over the caller's members.
    m_bShowing = true;
    UpdateData(false);
    m_bShowing = false;
}

void CWorkRecordDlg::OnWageInputChange()
{
    if (m_bShowing)
        return;
    // FormWage works on the members, so the text just typed must be in them first.
    UpdateData(true);
    m_strWage = FormWage(m_strHours, m_strWagePerHour, m_strWagePerPiece, m_strPassedQty);
    m_bShowing = true;
    UpdateData(false);
    m_bShowing = false;
}

void CWorkRecordDlg::OnOK()
{
    // The members take the text even if a check below refuses it; the form then stays open and the
    // next 确定 reads the boxes again.
    UpdateData(true);
    // Figures and times the record cannot hold, and figures below 0, are told here, naming the
    // box, before they reach the work grid.
    const struct
    {
        const char* name;
        const char16_t* caption;
        bool date;
    } checked[] = {
        {"dispatchTimeEdit", u"派工时间", true},  {"hoursEdit", u"工时", false},
        {"wagePerHourEdit", u"工资/工时", false}, {"passedQtyEdit", u"产品合格数", false},
        {"totalQtyEdit", u"产品总数", false},     {"wagePerPieceEdit", u"工资 /产品", false},
        {"consumedQtyEdit", u"消耗数量", false},  {"stockInTimeEdit", u"入库时间", true}};
    // Checked in table order, stopping at the first refusal. Empty boxes pass.
    for (const auto& c : checked) {
        QLineEdit* box = edit(QString::fromLatin1(c.name));
        const QString text = box->text().trimmed();
        if (text.isEmpty())
            continue;
        const QString caption = QString::fromUtf16(c.caption);
        QString refusal;
        if (c.date && !ParseDateText(text))
            refusal = fieldtext::BadDateText(caption, text);
        // At least one digit is required, so a lone sign or point is refused whatever
        // IsNumericText says of it.
        if (!c.date &&
            (!fieldtext::IsNumericText(text) || !text.contains(QRegularExpression(u"[0-9]"_s))))
            refusal = caption + u":"_s + text + u"数据中有非法字符!"_s;
        // Tested only once the text is known to be a figure, so the first refusal is not
        // overwritten.
        if (!c.date && refusal.isEmpty())
            refusal = NegativeFigureRefusal(caption, text);
        if (!refusal.isEmpty()) {
            ui::MessageBox::info(this, refusal);
            box->setFocus();
            box->selectAll();
            return;
        }
    }
    EndDialog(ui::IDOK);
}

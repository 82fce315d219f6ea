/*
 * Runs the form for one product: shows its values, keeps dependent fields in step while the
 * operator types, and refuses to close on OK until every check passes. The member strings are the
 * working copy, and UpdateData moves all of them between form and members in one go. Handlers
 * therefore first read the form, change a member, then write back, or typing not yet read would be
 * lost. PresetNewProduct only fills members, which OnInitDialog later shows. OnOK reads the form a
 * last time, and Fields hands out the values as they stand in the members.
 */
#include "masterdata/ProductDetailDlg.h"

#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProductPicture.h"
#include "core/Warehouses.h"
#include "masterdata/rules/CatalogRules.h"
#include "platform/text/GbkText.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "posting/FigureRules.h"
#include "ui/DataExchange.h"
#include "ui/PictureFrame.h"
#include "ui/ShowReport.h"
#include "ui_ProductDetailDlg.h"

#include <QKeyEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// A number field's check; a lone "-" is told as the number check tells it.
bool numberShown(const QString& text)
{
    QString note;
    const bool ok = IsNumberFieldText(text, &note);
    // The note is shown whatever the result, so a text that passes can still bring up a message.
    if (!note.isEmpty())
        ui::MessageBox::app(note);
    return ok;
}

} // namespace

CProductDetailDlg::CProductDetailDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(new Ui::CProductDetailDlg)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    // Must follow setupUi, which gives the form its designed size; that size is then frozen.
    setFixedSize(size());
    // The frame is given the address of m_picture, so OnChangePicture reloads that same object and
    // only has to repaint.
    new CPictureFrame(m_ui->pictureFrame, &m_picture);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CProductDetailDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CProductDetailDlg::reject);
    connect(m_ui->defaultUnitButton, &QPushButton::clicked, this,
            &CProductDetailDlg::OnSetDefaultUnit);
    connect(m_ui->changePictureButton, &QPushButton::clicked, this,
            &CProductDetailDlg::OnChangePicture);
    // textChanged also fires when the program calls setText. The m_bUpdating test keeps
    // UpdateData(false) from starting these handlers, which would otherwise call UpdateData again
    // from inside its own loop. The inner lambda copies the handler pointer because the parameter
    // is gone once onEdit returns.
    auto onEdit = [this](QLineEdit* edit, void (CProductDetailDlg::*handler)()) {
        connect(edit, &QLineEdit::textChanged, this, [this, handler] {
            if (!m_bUpdating)
                (this->*handler)();
        });
    };
    onEdit(m_ui->nameEdit, &CProductDetailDlg::OnChangeProductName);
    onEdit(m_ui->unitEdit, &CProductDetailDlg::OnChangeUnit);
    onEdit(m_ui->midUnitEdit, &CProductDetailDlg::OnChangeMidUnit);
    onEdit(m_ui->factor1Edit, &CProductDetailDlg::OnChangeFactor1);
    // activated fires only on the operator's own choice, so filling the list and setting the index
    // in OnInitDialog leave the warehouse code alone.
    connect(m_ui->warehouseCombo, &QComboBox::activated, this,
            &CProductDetailDlg::OnSelChangeWarehouse);
}

CProductDetailDlg::~CProductDetailDlg() = default;

void CProductDetailDlg::UpdateData(bool save)
{
    // One table serves both directions, so a field added to the form needs a single entry here to
    // be both shown and read.
    const QList<QPair<QLineEdit*, QString*>> fields = {
        {m_ui->categoryEdit, &m_strCategory},
        {m_ui->codeEdit, &m_strProductCode},
        {m_ui->nameEdit, &m_strProductName},
        {m_ui->modelEdit, &m_strSpec},
        {m_ui->aliasEdit, &m_strProductAlias},
        {m_ui->makerEdit, &m_strMaker},
        {m_ui->lastPriceEdit, &m_strLastPrice},
        {m_ui->retailPriceEdit, &m_strRetailPrice},
        {m_ui->warehouseQtyEdit, &m_strWarehouseQty},
        {m_ui->shopQtyEdit, &m_strShopQty},
        {m_ui->supplierEdit, &m_strSupplier},
        {m_ui->serialEdit, &m_strSerialNo},
        {m_ui->colorEdit, &m_strColor},
        {m_ui->costPriceEdit, &m_strCostPrice},
        {m_ui->remarkEdit, &m_strRemark},
        {m_ui->warehouseCodeEdit, &m_strWarehouseCode},
        {m_ui->pinyinEdit, &m_strPinyin},
        {m_ui->maxUnitCountEdit, &m_strMaxUnitCount},
        {m_ui->maxUnitEdit, &m_strMaxUnit},
        {m_ui->factor1Edit, &m_strFactor1},
        {m_ui->midUnitEdit, &m_strMidUnit},
        {m_ui->factor2Edit, &m_strFactor2},
        {m_ui->unitEdit, &m_strUnit},
    };
    m_bUpdating = !save;
    for (const auto& [edit, member] : fields) {
        // Equal text is left untouched because setText moves the cursor to the end. The name box
        // is refreshed on each keystroke, and typing in the middle of a name would otherwise jump.
        if (save)
            *member = edit->text();
        else if (edit->text() != *member)
            edit->setText(*member);
    }
    m_bUpdating = false;
}

void CProductDetailDlg::OnInitDialog()
{
    m_pApp = &theApp;
    // Set to 1 on every opening, whatever the member held before.
    m_strMaxUnitCount = u"1"_s;
    // A code that is already there is kept; it is derived from the name only when empty.
    if (m_strPinyin.isEmpty())
        m_strPinyin = theApp.GetPinyinInitials(m_strProductName);
    UpdateData(false);
    m_ui->nameEdit->setFocus();
    // Set by hand, because OnChangeUnit is held back while UpdateData fills the boxes.
    m_ui->unitLabel->setText(m_strUnit);
    if (m_pApp->m_bSimpleEdition) {
        m_ui->shopQtyLabel->setEnabled(true);
        m_ui->shopQtyEdit->setEnabled(true);
    }
    // This comes after the first UpdateData, so the second one at the end is what brings the
    // default code into its box.
    if (m_strWarehouseCode.isEmpty())
        m_strWarehouseCode = m_pApp->m_strWarehouseCode;

    // The warehouses the operator may use: a product is never put where he has no right.
    m_ui->warehouseCombo->clear();
    int selection = 0;
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        if (!OperatorMayUseWarehouse(i))
            continue;
        // The count before adding is the index the entry will get. If warehouse 1 is barred and
        // warehouse 2 matches, only warehouse 0 is in the list, so the selection is 1, not 2.
        if (g_strWarehouseCodes[i] == m_strWarehouseCode)
            selection = m_ui->warehouseCombo->count();
        m_ui->warehouseCombo->addItem(g_strWarehouseNames[i]);
    }
    // With no permitted warehouse the index is -1, which OnOK tests before it takes a name from
    // the list.
    m_ui->warehouseCombo->setCurrentIndex(m_ui->warehouseCombo->count() > 0 ? selection : -1);
    UpdateData(false);
}

void CProductDetailDlg::OnChangeProductName()
{
    // Each change of the name derives the pinyin code anew and replaces one typed by hand.
    UpdateData(true);
    m_strPinyin = theApp.GetPinyinInitials(m_strProductName);
    UpdateData(false);
}

void CProductDetailDlg::OnChangeUnit()
{
    UpdateData(true);
    m_ui->unitLabel->setText(m_strUnit);
}

void CProductDetailDlg::OnChangeMidUnit()
{
    // The factor boxes open at the first edit of the middle unit and are not closed again if it is
    // emptied.
    m_ui->factor1Edit->setEnabled(true);
    m_ui->factor2Edit->setEnabled(true);
}

void CProductDetailDlg::OnChangeFactor1()
{
    m_ui->maxUnitEdit->setEnabled(true);
}

void CProductDetailDlg::OnSelChangeWarehouse()
{
    UpdateData(true);
    // The list holds names only, so the code is looked up from the chosen name.
    m_strWarehouseCode =
        WarehouseCodeOfName(PostingContextFromApp(), m_ui->warehouseCombo->currentText());
    UpdateData(false);
}

void CProductDetailDlg::OnOK()
{
    UpdateData(true);
    // An empty code box falls back to the warehouse chosen in the list; a code that was typed is
    // kept.
    if (m_strWarehouseCode.isEmpty()) {
        const QString name = m_ui->warehouseCombo->currentIndex() >= 0
                                 ? m_ui->warehouseCombo->currentText()
                                 : QString();
        m_strWarehouseCode = WarehouseCodeOfName(PostingContextFromApp(), name);
    }
    // Trimmed before the checks, so outer spaces do not count towards the length limit.
    m_strProductName = m_strProductName.trimmed();

    // Limits are measured in GBK, where a common Chinese character takes two bytes: a limit of 50
    // holds 25 of them or 50 ASCII letters. Exactly 50 passes.
    auto tooLong = [](const QString& text, int bytes) { return text::gbkLength(text) > bytes; };
    // A price is never below 0 and is a figure the books hold.
    auto priceCheck = [](const QString& caption, const QString& text, QWidget* box) {
        // A negative price keeps its own message; any other figure that is refused gets the
        // general range text.
        QString refusal = NegativeFigureRefusal(caption, text);
        if (refusal.isEmpty() && !fieldtext::FigureRefusal(caption, text).isEmpty())
            refusal = fieldtext::FigureRangeText();
        return CCheck{!refusal.isEmpty(), box, refusal};
    };
    // Each check is evaluated only when every earlier one has passed, in the form's order.
    const QVector<std::function<CCheck()>> checks = {
        [&] {
            // Only the simple edition may go on without a warehouse code.
            return CCheck{m_strWarehouseCode.isEmpty() && !theApp.m_bSimpleEdition,
                          m_ui->warehouseCodeEdit, u"仓库代号不能为空！"_s};
        },
        [&] {
            const QString refused = WarehouseRefusedToOperator(m_strWarehouseCode);
            return CCheck{!refused.isEmpty(), m_ui->warehouseCodeEdit,
                          u"无权使用仓库“%1”！"_s.arg(refused)};
        },
        [&] {
            return CCheck{tooLong(m_strColor, 20), m_ui->colorEdit, u"颜色长度不能大于20！"_s};
        },
        [&] {
            // Stands before the price check, so that one only sees text already accepted as a
            // number.
            return CCheck{!numberShown(m_strCostPrice), m_ui->costPriceEdit,
                          u"成本价中有非数字字符!"_s};
        },
        [&] { return priceCheck(u"成本价"_s, m_strCostPrice, m_ui->costPriceEdit); },
        [&] {
            return CCheck{tooLong(m_strCategory, 50), m_ui->categoryEdit,
                          u"类别长度不能大于50！"_s};
        },
        [&] {
            return CCheck{m_strProductName.contains(u':'), m_ui->nameEdit,
                          u"名称中不能有冒号(:)！"_s};
        },
        [&] {
            return CCheck{tooLong(m_strProductName, 50), m_ui->nameEdit, u"名称长度不能大于50！"_s};
        },
        [&] {
            return CCheck{tooLong(m_strMaxUnit, 6) || tooLong(m_strMidUnit, 6) ||
                              tooLong(m_strUnit, 6),
                          m_ui->unitEdit, u"单位长度不能大于6！"_s};
        },
        [&] {
            return CCheck{tooLong(m_strProductAlias, 10), m_ui->aliasEdit,
                          u"产品代号长度不能大于10！"_s};
        },
        [&] {
            return CCheck{tooLong(m_strSpec, 50), m_ui->modelEdit, u"规格型号长度不能大于50！"_s};
        },
        [&] {
            return CCheck{tooLong(m_strMaker, 50), m_ui->makerEdit, u"生产厂家长度不能大于50！"_s};
        },
        [&] {
            return CCheck{tooLong(m_strPinyin, 30), m_ui->pinyinEdit, u"拼音码长度不能大于30！"_s};
        },
        [&] {
            return CCheck{tooLong(m_strRemark, 50), m_ui->remarkEdit, u"备注长度不能大于50！"_s};
        },
        [&] {
            return CCheck{tooLong(m_strSerialNo, 250), m_ui->serialEdit,
                          u"产品编号长度不能大于250！"_s};
        },
        [&] {
            return CCheck{!numberShown(m_strWarehouseQty), m_ui->warehouseQtyEdit,
                          u"仓库数中有非数字字符!"_s};
        },
        [&] {
            return CCheck{!numberShown(m_strLastPrice), m_ui->lastPriceEdit,
                          u"进价中有非数字字符!"_s};
        },
        [&] {
            return CCheck{!numberShown(m_strRetailPrice), m_ui->retailPriceEdit,
                          u"零售价中有非数字字符!"_s};
        },
        [&] { return priceCheck(u"零售价"_s, m_strRetailPrice, m_ui->retailPriceEdit); },
        [&] {
            return CCheck{!numberShown(m_strShopQty), m_ui->shopQtyEdit,
                          u"门店数中有非数字字符!"_s};
        },
        [&] {
            // 系数1 and 系数2 are whole numbers: a decimal would be rounded on storing.
            return CCheck{!numberShown(m_strFactor1) || !IsWholeNumberText(m_strFactor1),
                          m_ui->factor1Edit, u"系数1中有非数字字符!"_s};
        },
        [&] {
            return CCheck{!numberShown(m_strFactor2) || !IsWholeNumberText(m_strFactor2),
                          m_ui->factor2Edit, u"系数2中有非数字字符!"_s};
        },
        [&] {
            QString column;
            // The message must be fetched first, since this call also fills in the column that
            // picks the box to point at.
            const QString message = ProductFieldTooLong(Fields(), m_columns, &column);
            return CCheck{!message.isEmpty(), fieldOfColumn(column), message};
        },
    };
    if (!RunChecks(this, checks))
        return;
    // Brings the trimmed name back into its box; the pinyin code stays as it is, because the
    // handlers are held back.
    UpdateData(false);
    ui::Dialog::OnOK();
}

QWidget* CProductDetailDlg::fieldOfColumn(const QString& column) const
{
    const QPair<QString, QWidget*> fields[] = {
        {u"产品类别"_s, m_ui->categoryEdit}, {u"产品名称"_s, m_ui->nameEdit},
        {u"产品代号"_s, m_ui->aliasEdit},    {u"拼音码"_s, m_ui->pinyinEdit},
        {u"规格型号"_s, m_ui->modelEdit},    {u"单位"_s, m_ui->unitEdit},
        {u"中间单位"_s, m_ui->midUnitEdit},  {u"最大单位"_s, m_ui->maxUnitEdit},
        {u"生产厂家"_s, m_ui->makerEdit},    {u"供应商"_s, m_ui->supplierEdit},
        {u"备注"_s, m_ui->remarkEdit},       {u"产品编号"_s, m_ui->serialEdit},
        {u"颜色"_s, m_ui->colorEdit},        {u"仓库代号"_s, m_ui->warehouseCodeEdit},
    };
    for (const auto& [name, widget] : fields) {
        if (name == column)
            return widget;
    }
    // Also reached when no column was named, as when the last check of OnOK passes, so the result
    // is never null.
    return m_ui->nameEdit;
}

void CProductDetailDlg::OnSetDefaultUnit()
{
    // Takes effect at once: the next PresetNewProduct uses this unit.
    g_strDefaultUnit = m_ui->unitEdit->text();
    // A read-only program folder leaves the default for this run only; the form goes on.
    text::writeValue(theApp.m_strAppFolder + u"默认单位.txt"_s, g_strDefaultUnit);
}

void CProductDetailDlg::OnChangePicture()
{
    const QString path =
        ui::FileDialog::getOpenFileName(this, QString(), QString(), u"图片(*.jpg)"_s);
    // An empty path means the operator cancelled; the present picture stays.
    if (path.isEmpty())
        return;
    // Tested before anything is changed, so a refused file leaves both path and picture as they
    // were.
    if (const QString refusal = PictureFileRefusal(path); !refusal.isEmpty()) {
        ui::MessageBox::info(this, refusal);
        return;
    }
    m_strPicturePath = path;
    // The old picture's data is released before the same object loads the new file.
    m_picture.FreePictureData();
    m_picture.LoadPictureFile(path);
    m_ui->pictureFrame->update();
}

void CProductDetailDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter in a field neither confirms nor closes the form: only 确定 does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event stops Qt from passing the key on to a parent widget.
        event->accept();
        return;
    }
    ui::Dialog::keyPressEvent(event);
}

CProductFields CProductDetailDlg::Fields() const
{
    // Copies the members, not the boxes, so UpdateData(true) must have run for typed text to be
    // included. The product code, the maximum unit count and the picture path are not part of the
    // result.
    CProductFields f;
    f.category = m_strCategory;
    f.name = m_strProductName;
    f.alias = m_strProductAlias;
    f.pinyin = m_strPinyin;
    f.model = m_strSpec;
    f.unit = m_strUnit;
    f.midUnit = m_strMidUnit;
    f.maxUnit = m_strMaxUnit;
    f.factor1 = m_strFactor1;
    f.factor2 = m_strFactor2;
    f.lastPrice = m_strLastPrice;
    f.retailPrice = m_strRetailPrice;
    f.shopQty = m_strShopQty;
    f.warehouseQty = m_strWarehouseQty;
    f.maker = m_strMaker;
    f.supplier = m_strSupplier;
    f.remark = m_strRemark;
    f.serialNo = m_strSerialNo;
    f.costPrice = m_strCostPrice;
    f.color = m_strColor;
    f.warehouseCode = m_strWarehouseCode;
    return f;
}

void CProductDetailDlg::PresetNewProduct(const QString& category)
{
    m_strCategory = category;
    m_strProductName.clear();
    // With no name yet, the code starts from the category. OnInitDialog keeps it if it is not
    // empty, and the first edit of the name replaces it.
    m_strPinyin = theApp.GetPinyinInitials(category);
    m_strMaxUnitCount = u"1"_s;
    m_strFactor1 = u"1"_s;
    m_strFactor2 = u"1"_s;
    m_strUnit = g_strDefaultUnit;
}

/*
 * Drives the product form without a modal loop. The path is the same throughout: build a
 * CProductDetailDlg, preset its members, call initDialog, put text into boxes fetched by control
 * number, and call a handler such as OnOK directly. The outcome is read from isEnded, from the
 * dialog's members and from the texts that MessageBox has recorded. The members have to be set
 * before initDialog, which fills the controls, and typing has to come after it. The message
 * record, theApp and the g_ globals are shared between dialogs, so the loops over cases clear the
 * record as they go.
 */
#include "masterdata/ProductDetailDlg.h"
#include "CatalogFixture.h"
#include "platform/text/GbkText.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Adds the two helpers to the catalogue fixture. The preset is a form that OnOK accepts, so a test
// that changes one box knows which value caused a refusal.
class ProductDetailTest : public CatalogFixture
{
protected:
    QLineEdit* edit(CProductDetailDlg& dlg, int id)
    {
        // The cast gives null for a control that is not a line edit, and the tests use the result
        // unchecked, so pass the number of a QLineEdit here.
        return qobject_cast<QLineEdit*>(dlg.control(id));
    }
    // A form for a new product, preset as the catalogue presets it.
    void preset(CProductDetailDlg& dlg)
    {
        dlg.m_strCategory = u"一号仓沙发"_s;
        dlg.m_strMaxUnitCount = u"5"_s;
        dlg.m_strFactor1 = u"1"_s;
        dlg.m_strFactor2 = u"1"_s;
        // Read from the global at each call, so a default unit stored by an earlier dialog in the
        // same test shows up in the next preset.
        dlg.m_strUnit = g_strDefaultUnit;
        dlg.m_strProductName = u"沙发"_s;
    }
};

TEST_F(ProductDetailTest, SetUpFillsTheForm)
{
    CProductDetailDlg dlg;
    preset(dlg);
    // The dialog's own code is emptied and the application's is set to 002, so the 002 expected in
    // the box below is the application's.
    dlg.m_strWarehouseCode.clear();
    theApp.m_strWarehouseCode = u"002"_s;
    dlg.initDialog();
    // The preset says 5, but the form holds 1 after initDialog, with both factors preset to 1.
    EXPECT_EQ(dlg.m_strMaxUnitCount, u"1"_s);
    EXPECT_EQ(edit(dlg, 1163)->text(), u"002"_s);
    // The list shows the name that belongs to code 002, so the code box and the chosen warehouse
    // agree from the start.
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg.control(1038))->currentText(), u"二号仓"_s);
    EXPECT_FALSE(edit(dlg, 1057)->isEnabled()); // 门店数 only with the edition flag
}

TEST_F(ProductDetailTest, ConfirmedNameIsTrimmed)
{
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    // A space on each side: both have to be gone from m_strProductName once OnOK has accepted the
    // form.
    edit(dlg, 1052)->setText(u" 沙发 "_s);
    dlg.OnOK();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(dlg.endResult(), ui::IDOK);
    EXPECT_EQ(dlg.m_strProductName, u"沙发"_s);
    EXPECT_EQ(dlg.Fields().warehouseCode, u"001"_s);
}

TEST_F(ProductDetailTest, RefusalsInOrder)
{
    struct Case
    {
        int id;
        QString text;
        QString message; // empty: accepted
    };
    // These length limits count a Chinese character as two and an ASCII one as one. Ten 红 make 20
    // and pass, eleven make 22 and fail; a unit of three characters makes 6 and passes, four make
    // 8 and fail; 26 类 make 52 against 50. Among the numbers, 12.5 passes, while a thousands
    // separator or a point without digits is refused.
    const QList<Case> cases = {
        {1052, u"沙:发"_s, u"名称中不能有冒号(:)！"_s},
        {1136, QString(10, u'红'), u""_s},
        {1136, QString(11, u'红'), u"颜色长度不能大于20！"_s},
        {1049, u"大箱子"_s, u""_s},
        {1049, u"大大箱子"_s, u"单位长度不能大于6！"_s},
        {1065, u"大大箱子"_s, u"单位长度不能大于6！"_s},
        {1064, u"大大箱子"_s, u"单位长度不能大于6！"_s},
        {1058, u"12.5"_s, u""_s},
        {1058, u"1,000"_s, u"仓库数中有非数字字符!"_s},
        {1058, u"."_s, u"仓库数中有非数字字符!"_s},
        {1143, u"1a"_s, u"成本价中有非数字字符!"_s},
        {1055, u"-."_s, u"进价中有非数字字符!"_s},
        {1060, u"12345678901"_s, u"产品代号长度不能大于10！"_s},
        {1050, QString(26, u'类'), u"类别长度不能大于50！"_s},
        {1063, u"x"_s, u"系数2中有非数字字符!"_s},
    };
    for (const Case& c : cases) {
        MessageBox::clear();
        // A new dialog for each case, because an accepted OnOK ends the form and a refused one
        // leaves the bad text in its box.
        CProductDetailDlg dlg;
        preset(dlg);
        dlg.initDialog();
        edit(dlg, c.id)->setText(c.text);
        dlg.OnOK();
        // An empty message has to become an empty list. A list holding one empty string would not
        // equal a record without messages.
        const QStringList expected = c.message.isEmpty() ? QStringList() : QStringList{c.message};
        EXPECT_EQ(MessageBox::shownTexts(), expected) << c.id << c.text.toStdString();
        EXPECT_EQ(dlg.isEnded(), c.message.isEmpty()) << c.id << c.text.toStdString();
    }
}

TEST_F(ProductDetailTest, LoneMinusIsReportedTwice)
{
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    edit(dlg, 1056)->setText(u"-"_s);
    dlg.OnOK();
    // The whole record is compared, so both the number of messages and their order count: first
    // the one about the minus sign, then the one that names the field.
    EXPECT_EQ(MessageBox::shownTexts(),
              (QStringList{u"数字中只有一个'-'号"_s, u"零售价中有非数字字符!"_s}));
}

TEST_F(ProductDetailTest, WarehouseCodeRequiredUnlessEditionFlag)
{
    // With no warehouses and no code in the application, initDialog has nothing to put in the code
    // box, and the outcome depends on the edition flag alone.
    g_nWarehouseCount = 0;
    theApp.m_strWarehouseCode.clear();
    for (int simple : {0, 1}) {
        MessageBox::clear();
        theApp.m_bSimpleEdition = simple;
        CProductDetailDlg dlg;
        preset(dlg);
        dlg.initDialog();
        dlg.OnOK();
        EXPECT_EQ(dlg.isEnded(), simple == 1);
        EXPECT_EQ(MessageBox::shownTexts(),
                  simple ? QStringList() : QStringList{u"仓库代号不能为空！"_s});
    }
}

TEST_F(ProductDetailTest, ChoosingAWarehouseSetsItsCode)
{
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    auto* combo = qobject_cast<QComboBox*>(dlg.control(1038));
    // The index counts from 0, so 2 is the third warehouse, with code 003. The handler is called
    // by hand, which keeps the test independent of the combo signal the form listens to.
    combo->setCurrentIndex(2);
    dlg.OnSelChangeWarehouse();
    EXPECT_EQ(edit(dlg, 1163)->text(), u"003"_s);
}

// An operator with the right of 一号仓 alone: the form offers that warehouse only and refuses a
// product put into another by its code; in the 进销存 edition, which has no warehouse rights,
// every warehouse is offered and taken.
TEST_F(ProductDetailTest, AnOperatorPutsProductsOnlyIntoHisWarehouses)
{
    g_nUserRights = RIGHT_INVENTORY | RIGHT_WAREHOUSE;
    for (int simple : {0, 1}) {
        MessageBox::clear();
        theApp.m_bSimpleEdition = simple;
        CProductDetailDlg dlg;
        preset(dlg);
        dlg.initDialog();
        auto* combo = qobject_cast<QComboBox*>(dlg.control(1038));
        EXPECT_EQ(combo->count(), simple ? 3 : 1);
        EXPECT_EQ(combo->currentText(), u"一号仓"_s);
        // Typing the code goes round the list, which offers 一号仓 alone to this operator. OnOK
        // therefore has to check the right by the code itself, and its message gives the name that
        // belongs to 002.
        edit(dlg, 1163)->setText(u"002"_s);
        dlg.OnOK();
        EXPECT_EQ(dlg.isEnded(), simple == 1);
        EXPECT_EQ(MessageBox::shownTexts(),
                  simple ? QStringList() : QStringList{u"无权使用仓库“二号仓”！"_s});
    }
}

TEST_F(ProductDetailTest, PinyinFollowsTheTypedName)
{
    // Each entry pairs a syllable with its characters, and the form takes the first letter of the
    // syllable: 沙 gives s, 发 gives f, 椅 gives y.
    theApp.m_pinyinTable = {{u"sha"_s, u"沙"_s}, {u"fa"_s, u"发"_s}, {u"yi"_s, u"椅"_s}};
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.m_strPinyin = u"yhcsf"_s;
    dlg.initDialog();
    // A pinyin code that is already there survives initDialog, although the name 沙发 alone would
    // give sf.
    EXPECT_EQ(edit(dlg, 1059)->text(), u"yhcsf"_s);
    edit(dlg, 1052)->setText(u"椅a"_s);
    // A character without a table entry, here the letter a, is carried over as it is: 椅 gives y,
    // and the result is ya.
    EXPECT_EQ(edit(dlg, 1059)->text(), u"ya"_s);

    CProductDetailDlg fresh;
    preset(fresh);
    fresh.initDialog();
    // Without a code of its own the new form derives one from the preset name during initDialog,
    // before anything is typed.
    EXPECT_EQ(fresh.m_strPinyin, u"sf"_s);
    // theApp outlives the test, so the table is emptied lest later tests get derived codes.
    theApp.m_pinyinTable.clear();
}

TEST_F(ProductDetailTest, UnitFieldsEnableAsTheRowIsFilled)
{
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    // The boxes open step by step: text in 1065 enables 1062 and 1063, and a number in 1062 then
    // enables 1064.
    EXPECT_FALSE(edit(dlg, 1062)->isEnabled());
    edit(dlg, 1065)->setText(u"盒"_s);
    EXPECT_TRUE(edit(dlg, 1062)->isEnabled());
    EXPECT_TRUE(edit(dlg, 1063)->isEnabled());
    EXPECT_FALSE(edit(dlg, 1064)->isEnabled());
    // Key events make the line edit emit textEdited as well as textChanged, while setText emits
    // textChanged alone.
    QTest::keyClicks(edit(dlg, 1062), u"10"_s);
    EXPECT_TRUE(edit(dlg, 1064)->isEnabled());
    edit(dlg, 1049)->setText(u"支"_s);
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.control(1083))->text(), u"支"_s);
}

TEST_F(ProductDetailTest, DefaultUnitIsWrittenAsTwoBytes)
{
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    edit(dlg, 1049)->setText(u"箱"_s);
    dlg.OnSetDefaultUnit();
    EXPECT_EQ(g_strDefaultUnit, u"箱"_s);
    QFile file(m_folder.file(u"默认单位.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is the two GBK bytes of 箱 and nothing else, so a line end or a byte order mark
    // would fail here.
    EXPECT_EQ(file.readAll(), QByteArray("\xcf\xe4"));
    EXPECT_FALSE(dlg.isEnded());
}

// The unit 台 is CC A8 in GBK, also the UTF-8 of a combining mark: the login reads back 台.
TEST_F(ProductDetailTest, DefaultUnitReadsBackAsWritten)
{
    // Each round writes the same file, so a unit left over from the round before would be noticed
    // by the comparisons below.
    for (const QString& unit : {u"台"_s, u"只"_s, u"双"_s, u"桶"_s}) {
        CProductDetailDlg dlg;
        preset(dlg);
        dlg.initDialog();
        edit(dlg, 1049)->setText(unit);
        dlg.OnSetDefaultUnit();
        const QString path = m_folder.file(u"默认单位.txt"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), text::toGbk(unit));
        EXPECT_EQ(text::readFirstLine(path), unit);
    }
}

// A price below 0, or past what the books hold, keeps the form open with the focus in its box.
TEST_F(ProductDetailTest, PricesBelowZeroOrPastTheBooksAreRefused)
{
    const QString figure = u"请填入一个在-999999999999999和999999999999999之间的数。"_s;
    // The limit itself is tried from both sides: 999999999999999 is accepted and 1000000000000000,
    // one more, is refused. Zero is accepted as a price.
    const struct
    {
        int id;
        QString text;
        QString message; // empty: accepted
    } cases[] = {
        {1056, u"-5"_s, u"零售价-5不能小于0！"_s},
        {1143, u"-0.5"_s, u"成本价-0.5不能小于0！"_s},
        {1056, u"12345678901234567"_s, figure},
        {1143, u"1000000000000000"_s, figure},
        {1056, u"0"_s, {}},
        {1143, u"999999999999999"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        MessageBox::clear();
        CProductDetailDlg dlg;
        preset(dlg);
        dlg.initDialog();
        dlg.show();
        dlg.activateWindow();
        // QApplication::focusWidget gives null while no window of the application is active, so
        // the focus check below needs the form to be active first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        MessageBox::clear(); // the missing logo, told once at the first showing
        edit(dlg, c.id)->setText(c.text);
        dlg.OnOK();
        const QStringList expected = c.message.isEmpty() ? QStringList() : QStringList{c.message};
        EXPECT_EQ(MessageBox::shownTexts(), expected);
        EXPECT_EQ(dlg.isEnded(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(QApplication::focusWidget(), edit(dlg, c.id));
        }
    }
}

TEST_F(ProductDetailTest, EnterDoesNotCloseTheForm)
{
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    dlg.show();
    // In a plain QDialog, Return in a line edit can press the default button; this form has to
    // stay open.
    QTest::keyClick(edit(dlg, 1052), Qt::Key_Return);
    EXPECT_FALSE(dlg.isEnded());
    dlg.hide();
}

TEST_F(ProductDetailTest, ChangePictureKeepsTheChosenFile)
{
    const QString picture = m_folder.file(u"sofa.jpg"_s);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "JPG"));
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    EXPECT_TRUE(dlg.control(1029)->isEnabled());
    // The name has to be queued before the handler runs, because the handler takes it as the
    // operator's choice.
    ui::FileDialog::queueFileName(picture);
    dlg.OnChangePicture();
    EXPECT_EQ(dlg.m_strPicturePath, picture);
    EXPECT_TRUE(dlg.m_picture.IsLoaded());
}

// A picture over the cap is refused as it is chosen: the form keeps the picture it had.
TEST_F(ProductDetailTest, ChangePictureRefusesAFileOverTheCap)
{
    const QString picture = m_folder.file(u"sofa.jpg"_s);
    {
        // The inner block closes the file before the form looks at it. It is 12.5 times 1024 times
        // 1024 bytes long, which the message gives as 12.5 MB.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(12 * 1024 * 1024 + 1024 * 1024 / 2));
    }
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    MessageBox::clear();
    ui::FileDialog::queueFileName(picture);
    dlg.OnChangePicture();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().text,
              u"图片文件太大（12.5 MB），产品图片不能超过 8 MB，请选用较小的图片。"_s);
    EXPECT_EQ(dlg.m_strPicturePath, QString());
    EXPECT_FALSE(dlg.m_picture.IsLoaded());
}

TEST_F(ProductDetailTest, MissingLogoIsReportedOnce)
{
    CProductDetailDlg dlg;
    preset(dlg);
    dlg.initDialog();
    dlg.show();
    for (int i = 0; i < 3; ++i) {
        dlg.control(1016)->repaint();
        QCoreApplication::processEvents();
    }
    int reports = 0;
    // Counted by caption, so that other messages recorded meanwhile do not disturb the result.
    // Three forced repaints of the picture control may add no second report.
    for (const auto& shown : MessageBox::shown())
        reports += shown.caption == u"CPicture Error"_s;
    EXPECT_EQ(reports, 1);
    dlg.hide();
}

} // namespace

// Whole-number factors and the columns' own limits are checked while the form is still open, so
// nothing typed is lost to a refusal after it closed.
TEST_F(ProductDetailTest, ValuesTheColumnsCannotHoldKeepTheFormOpen)
{
    struct Case
    {
        int id;
        QString text;
        QString message; // empty: accepted
    };
    // With the columns known, a limit in characters applies as well: eleven ASCII letters count
    // 11, within the 20 for 颜色, yet exceed the column's 10. Fifty 商 pass, since here each counts
    // as one. A factor may have decimals if they are zero: 3.00 passes, 1.5 does not.
    const QList<Case> cases = {
        {1062, u"1.5"_s, u"系数1中有非数字字符!"_s},
        {1063, u"2.25"_s, u"系数2中有非数字字符!"_s},
        {1062, u"12"_s, u""_s},
        {1063, u"3.00"_s, u""_s},
        {1136, u"abcdefghij"_s, u""_s},
        {1136, u"abcdefghijk"_s, u"颜色长度不能大于10个字符！"_s},
        {1165, QString(50, u'商'), u""_s},
        {1165, QString(51, u'a'), u"供应商长度不能大于50个字符！"_s},
        {1163, u"00012345678"_s, u"仓库代号长度不能大于10个字符！"_s},
    };
    const QVector<db::FieldInfo> columns = CCatalogSaver(connection()).Columns();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        MessageBox::clear();
        CProductDetailDlg dlg;
        preset(dlg);
        // The columns are handed over before initDialog. The tests above leave m_columns as
        // constructed and so meet just the form's own limits.
        dlg.m_columns = columns;
        dlg.initDialog();
        edit(dlg, c.id)->setText(c.text);
        dlg.OnOK();
        const QStringList expected = c.message.isEmpty() ? QStringList() : QStringList{c.message};
        EXPECT_EQ(MessageBox::shownTexts(), expected);
        EXPECT_EQ(dlg.isEnded(), c.message.isEmpty());
        EXPECT_EQ(edit(dlg, c.id)->text(), c.text); // the typed value is still there
        EXPECT_EQ(edit(dlg, 1052)->text(), u"沙发"_s);
    }
}

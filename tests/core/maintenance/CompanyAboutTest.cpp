/*
 * Checks that the company name dialog stores its text in the data folder, and that the about box
 * fills its three labels from the contact file there. Tests set up that folder first, then call
 * initDialog and read the widgets directly. File contents are compared or prepared as GBK bytes,
 * because the length limit counts bytes, not characters.
 */
#include "MaintenanceFixture.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "shell/AboutDlg.h"
#include "shell/CompanyInfoDlg.h"

#include <QLabel>
#include <QApplication>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

class CompanyAbout : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so nothing it assigns can replace the data folder chosen
        // below.
        MaintenanceFixture::SetUp();
        // The data folder is a share apart from the program folder, as in network mode.
        theApp.m_strDataFolder = m_data.path();
    }
    QString contactFile() const { return m_data.file(u"联系方式.txt"_s); }
    // Takes bytes already in GBK. A failed ASSERT here leaves only this helper, so the calling
    // test records the failure but runs on.
    void writeContacts(const QByteArray& gbk)
    {
        ASSERT_TRUE(text::writeBytes(contactFile(), gbk));
    }

    TestFolder m_data;
};

} // namespace

TEST_F(CompanyAbout, OkWritesInfoTxtInTheDataFolderAsTyped)
{
    CCompanyInfoDlg dlg;
    dlg.m_strCompanyName = u"XX公司生产管理系统"_s;
    dlg.initDialog();
    EXPECT_EQ(dlg.nameEdit()->text(), u"XX公司生产管理系统"_s);
    dlg.nameEdit()->setText(u"木匠铺家具厂  "_s);
    dlg.accept();
    EXPECT_EQ(dlg.endResult(), ui::IDOK);
    EXPECT_EQ(dlg.m_strCompanyName, u"木匠铺家具厂  "_s);
    // Comparing raw bytes rules out trimming, a line end or another encoding: six two-byte
    // characters and two spaces make exactly 14 bytes.
    EXPECT_EQ(fileBytes(m_data.file(u"Info.txt"_s)), text::toGbk(u"木匠铺家具厂  "_s));
    EXPECT_FALSE(QFile::exists(m_shop.file(u"Info.txt"_s)));
}

TEST_F(CompanyAbout, NonAdministratorIsRefusedAtOnce)
{
    g_nUserRights = RIGHT_SALES;
    CCompanyInfoDlg dlg;
    // Preset so that the test can tell a refused dialog from one that cleared or replaced the
    // name.
    dlg.m_strCompanyName = u"旧名称"_s;
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});
    EXPECT_EQ(MessageBox::shown().first().caption, u"提示"_s);
    EXPECT_EQ(dlg.m_strCompanyName, u"旧名称"_s);
    EXPECT_FALSE(QFile::exists(m_data.file(u"Info.txt"_s)));
}

TEST_F(CompanyAbout, AboutMapsLinesTwoOneThree)
{
    writeContacts(text::toGbk(u"中间行\r\n上面一行\r\n下面一行\r\n第四行不用\r\n"_s));
    CAboutDlg dlg;
    dlg.initDialog();
    EXPECT_EQ(dlg.windowTitle(), u"关于QuenloERP"_s);
    EXPECT_EQ(dlg.topText()->text(), u"上面一行"_s);
    EXPECT_EQ(dlg.middleText()->text(), u"中间行"_s);
    EXPECT_EQ(dlg.bottomText()->text(), u"下面一行"_s);
}

TEST_F(CompanyAbout, AboutCutsLineOneAtFortyBytesOnACharacterBoundary)
{
    struct Case
    {
        QString line1;
        QString shown;
    };
    const QString ascii60(60, u'a');
    // Twenty two-byte characters fill the 40 bytes exactly, so the 工 after them is dropped whole.
    // The last case is below the limit and must pass unchanged.
    const Case cases[] = {
        {ascii60, QString(40, u'a')},
        // 39 ASCII bytes, then a two-byte character that would straddle byte 40.
        {QString(39, u'b') + u"家具"_s, QString(39, u'b')},
        {QString(20, QChar(u'木')) + u"工"_s, QString(20, QChar(u'木'))},
        {u"短"_s, u"短"_s},
    };
    for (const Case& c : cases) {
        // Each case rewrites the file before building a new dialog, so no text carries over from
        // the case before.
        writeContacts(text::toGbk(c.line1));
        CAboutDlg dlg;
        dlg.initDialog();
        EXPECT_EQ(dlg.middleText()->text(), c.shown) << c.line1.toStdString();
        // A one-line file leaves the other fields empty.
        EXPECT_EQ(dlg.topText()->text(), QString());
        EXPECT_EQ(dlg.bottomText()->text(), QString());
    }
}

TEST_F(CompanyAbout, AboutWithoutTheFileKeepsTheTemplateTexts)
{
    CAboutDlg dlg;
    dlg.initDialog();
    // A missing file differs from a short one: here the labels keep their texts, while a one-line
    // file blanks two of them.
    EXPECT_FALSE(dlg.topText()->text().isEmpty());
    EXPECT_FALSE(dlg.middleText()->text().isEmpty());
    EXPECT_FALSE(dlg.bottomText()->text().isEmpty());
}

TEST_F(CompanyAbout, TheSeededContactFileFitsTheAboutBox)
{
    const QStringList folders = CProgramFolder::DefaultsFolders();
    ASSERT_FALSE(folders.isEmpty());
    bool ok = false;
    // The name is appended without a separator, so the folder must already end in one.
    const QStringList lines = text::readLines(folders.first() + u"联系方式.txt"_s, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_LE(text::gbkLength(lines.first()), 40);
}

// Run by hand under a display to look at the dialogs:
//   MERVANTA_SHOTS=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a test_core_maintenance
//   --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
TEST_F(CompanyAbout, DISABLED_Screenshots)
{
    const QString out = qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u'/';
    writeContacts(text::toGbk(u"Mervanta 家具作坊生产管理系统\r\n技术支持：请与本店的系统管理员联系\r\n"
                              u"本文件可按各自的联系方式修改"_s));
    CAboutDlg about;
    about.initDialog();
    CCompanyInfoDlg company;
    company.m_strCompanyName = u"XX公司生产管理系统"_s;
    company.initDialog();
    for (auto [dlg, name] : {std::pair<QWidget*, QString>{&about, u"about"_s},
                             {&company, u"company"_s}}) {
        dlg->show();
        // Lets the pending show and layout events run, so that the grab has a finished window.
        QApplication::processEvents();
        dlg->grab().save(out + name + u".png"_s);
    }
}

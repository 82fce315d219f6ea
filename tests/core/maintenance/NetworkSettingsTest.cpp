/*
 * Checks the network settings dialog through the two files it writes in the program folder, the
 * server file and the data link, and through startup::ServerPassword, which reads the server file
 * back. A test typically prepares the server file, calls initDialog to load it, changes the
 * address and ends the dialog with accept or reject. The first line of the server file is the
 * address, and a password may stand on a line after it. The later tests look at the file's
 * permission bits, both after saving and after reading.
 */
#include "MaintenanceFixture.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "shell/NetworkSettingsDlg.h"
#include "core/NetworkMode.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class NetworkSettings : public MaintenanceFixture
{
protected:
    void TearDown() override
    {
        // The editor hook is static and one test installs a lambda that refers to its local list,
        // so it must not outlive that test.
        CNetworkSettingsDlg::SetLayoutEditor({});
        MaintenanceFixture::TearDown();
    }
    QString file(const QString& name) const { return m_shop.file(name); }
};

// The UDL text as the data-link tools expect it, before the UTF-16 encoding.
QByteArray udlUtf16(const QString& server)
{
    const QString text = u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                         u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties="
                         u"\"Driver={Sql Server};Server="_s +
                         server + u";Database=ERPSQL;UID=sa;\"\r\n"_s;
    QByteArray bytes;
    // Each UTF-16 unit is written low byte first, whatever the machine's byte order: 'S' (U+0053)
    // becomes 53 00. The byte order mark is not included here.
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

TEST_F(NetworkSettings, OkWritesTheServerFileWithoutLineEndAndTheDataLink)
{
    // An ASCII address, a Chinese name and an empty one, saved one after another into the same
    // folder: each pass must fully replace the files of the pass before.
    const QStringList servers = {u"192.168.1.10"_s, u"仓库服务器"_s, QString()};
    for (const QString& server : servers) {
        CNetworkSettingsDlg dlg;
        dlg.initDialog();
        dlg.serverEdit()->setText(server);
        dlg.accept();
        EXPECT_EQ(dlg.endResult(), ui::IDOK);
        EXPECT_EQ(dlg.m_strServer, server);
        // Comparing all bytes also rules out a line end: the five Chinese characters of the second
        // name must give exactly ten GBK bytes.
        EXPECT_EQ(fileBytes(file(u"服务器IP.txt"_s)), text::toGbk(server));
        const QByteArray udl = fileBytes(file(u"DataSql.UDL"_s));
        // FF FE is the byte order mark of little-endian UTF-16; it is checked apart because
        // udlUtf16 leaves it out.
        EXPECT_EQ(udl.left(2), QByteArray("\xFF\xFE", 2));
        EXPECT_EQ(udl.mid(2), udlUtf16(server)) << server.toStdString();
    }
}

TEST_F(NetworkSettings, EmptyAddressLeavesNothingBetweenServerAndDatabase)
{
    const QByteArray udl = CNetworkSettingsDlg::DataLinkBytes(QString());
    // Skips the two bytes of the mark and halves the rest, since fromUtf16 counts 16-bit units and
    // not bytes.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(udl.constData() + 2),
                                            (udl.size() - 2) / 2);
    EXPECT_TRUE(text.contains(u"Server=;Database=ERPSQL;UID=sa;\"\r\n"_s));
    EXPECT_TRUE(text.endsWith(u"\r\n"_s));
}

TEST_F(NetworkSettings, InitShowsTheFirstLineOfTheServerFile)
{
    text::writeLines(file(u"服务器IP.txt"_s), {u"10.0.0.5"_s, u"ignored"_s});
    CNetworkSettingsDlg dlg;
    dlg.initDialog();
    EXPECT_EQ(dlg.m_strServer, u"10.0.0.5"_s);
    EXPECT_EQ(dlg.serverEdit()->text(), u"10.0.0.5"_s);
}

TEST_F(NetworkSettings, ThePasswordLineOfTheShopStaysAndIsRead)
{
    text::writeLines(file(u"服务器IP.txt"_s), {u"10.0.0.5"_s, u"密码=店里的密码"_s});
    EXPECT_EQ(startup::ServerPassword(m_shop.path()), u"店里的密码"_s);
    CNetworkSettingsDlg dlg;
    dlg.initDialog();
    dlg.serverEdit()->setText(u"10.0.0.6"_s);
    dlg.accept();
    // Saving replaces the first line only; the password line after it is carried over.
    EXPECT_EQ(text::readLines(file(u"服务器IP.txt"_s)),
              (QStringList{u"10.0.0.6"_s, u"密码=店里的密码"_s}));
    EXPECT_EQ(startup::ServerPassword(m_shop.path()), u"店里的密码"_s);
    // The server's line alone holds no password, even when it looks like one.
    text::writeValue(file(u"服务器IP.txt"_s), u"密码=x"_s);
    // writeValue put the text on the first line, which is read as the address whatever it
    // contains.
    EXPECT_EQ(startup::ServerPassword(m_shop.path()), QString());
}

TEST_F(NetworkSettings, CancelWritesNothing)
{
    CNetworkSettingsDlg dlg;
    dlg.initDialog();
    dlg.serverEdit()->setText(u"1.2.3.4"_s);
    dlg.reject();
    EXPECT_EQ(dlg.endResult(), ui::IDCANCEL);
    // The folder starts without either file, so their absence shows that reject wrote nothing.
    EXPECT_FALSE(QFile::exists(file(u"服务器IP.txt"_s)));
    EXPECT_FALSE(QFile::exists(file(u"DataSql.UDL"_s)));
}

TEST_F(NetworkSettings, LayoutButtonOnlyForTheAdministratorAndEditsConfigTxt)
{
    QStringList edited;
    CNetworkSettingsDlg::SetLayoutEditor(
        [&](QWidget*, const QString& path) { edited << path; });

    g_nUserRights = RIGHT_SALES | RIGHT_FINANCE;
    {
        CNetworkSettingsDlg dlg;
        dlg.initDialog();
        // isHidden tells whether the button itself was hidden. isVisible would not do, as it is
        // also false for a button whose dialog has not been shown.
        EXPECT_TRUE(dlg.layoutButton()->isHidden());
    }
    g_nUserRights = RIGHTS_ADMIN;
    CNetworkSettingsDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.layoutButton()->isHidden());
    dlg.layoutButton()->click();
    EXPECT_EQ(edited, QStringList{file(u"Config.txt"_s)});
    // Editing the layout does not end the settings dialog.
    EXPECT_FALSE(dlg.isEnded());
}

// GoogleTest skips tests with the DISABLED_ prefix unless told to run them; this one only saves a
// picture and checks nothing.
TEST_F(NetworkSettings, DISABLED_Screenshot)
{
    const QString out = qEnvironmentVariable("MERVANTA_SHOTS", u"/tmp"_s) + u'/';
    CNetworkSettingsDlg dlg;
    dlg.initDialog();
    dlg.serverEdit()->setText(u"192.168.1.10"_s);
    dlg.show();
    QApplication::processEvents();
    dlg.grab().save(out + u"network.png"_s);
}

namespace {

// Permission bits without the file type: a regular file's 0100600 gives 0600. A failed stat gives
// 0, which matches none of the expected modes.
mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct ServerFileCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ between cases.
    const char* name;
    QStringList before; // empty: no file
    QStringList after;
};

std::string serverFileCaseName(const ::testing::TestParamInfo<ServerFileCase>& param)
{
    return param.param.name;
}

class ServerFileWritten : public NetworkSettings,
                          public ::testing::WithParamInterface<ServerFileCase>
{
};

} // namespace

// The owner role's password is the owner's alone: the server file is written 0600 in the
// shared program folder, whatever it was before and whatever the umask lets through.
TEST_P(ServerFileWritten, IsTheOwnersAlone)
{
    const QString path = file(u"服务器IP.txt"_s);
    // The umask belongs to the whole process, so the old value is kept to be put back. With 022 a
    // file created with 0666 would end as 0644, readable by others.
    const mode_t mask = ::umask(022);
    if (!GetParam().before.isEmpty()) {
        ASSERT_TRUE(text::writeLines(path, GetParam().before));
        // An existing file starts readable by others, so a save that merely kept the old mode
        // would fail the test.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    }
    CNetworkSettingsDlg dlg;
    dlg.initDialog();
    dlg.serverEdit()->setText(u"10.0.0.6"_s);
    dlg.accept();
    ::umask(mask);
    EXPECT_EQ(text::readLines(path), GetParam().after);
    EXPECT_EQ(modeOf(path), mode_t(0600));
    // The pattern also matches names with something appended, so a helper file left beside the
    // server file would show up here.
    EXPECT_EQ(QDir(m_shop.path()).entryList({u"服务器IP.txt*"_s}, QDir::Files | QDir::Hidden),
              QStringList{u"服务器IP.txt"_s});
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerFileWritten,
                         ::testing::Values(ServerFileCase{"New", {}, {u"10.0.0.6"_s}},
                                           ServerFileCase{
                                               "ServerOnly", {u"10.0.0.5"_s}, {u"10.0.0.6"_s}},
                                           ServerFileCase{"WithPassword",
                                                          {u"10.0.0.5"_s, u"密码=店里的密码"_s},
                                                          {u"10.0.0.6"_s, u"密码=店里的密码"_s}}),
                         serverFileCaseName);

// A server file that others may read is made the owner's alone as soon as its password is read;
// one without a password is left as the shop made it.
TEST_F(NetworkSettings, AServerFileWithAPasswordIsTightenedWhenRead)
{
    const QString path = file(u"服务器IP.txt"_s);
    struct Case
    {
        QStringList lines;
        QString password;
        // The mode expected after reading; each case starts from 0644.
        mode_t mode;
    };
    const Case cases[] = {
        {{u"10.0.0.5"_s, u"密码=店里的密码"_s}, u"店里的密码"_s, 0600},
        {{u"10.0.0.5"_s, u"备注"_s}, QString(), 0644},
        {{u"密码=x"_s}, QString(), 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        ASSERT_TRUE(text::writeLines(path, c.lines));
        // Set again for each case, because reading the first one leaves the file at 0600 and the
        // later cases must start open to show that they stay so.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        const QByteArray before = fileBytes(path);
        EXPECT_EQ(startup::ServerPassword(m_shop.path()), c.password);
        EXPECT_EQ(modeOf(path), c.mode);
        // Tightening changes the mode only; the bytes stay as they were.
        EXPECT_EQ(fileBytes(path), before);
    }
}

#include "MaintenanceFixture.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "shell/NetworkSettingsDlg.h"
#include "core/NetworkMode.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

class NetworkSettings : public MaintenanceFixture
{
protected:
    void TearDown() override
    {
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
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

TEST_F(NetworkSettings, OkWritesTheServerFileWithoutLineEndAndTheDataLink)
{
    const QStringList servers = {u"192.168.1.10"_s, u"仓库服务器"_s, QString()};
    for (const QString& server : servers) {
        CNetworkSettingsDlg dlg;
        dlg.initDialog();
        dlg.serverEdit()->setText(server);
        dlg.accept();
        EXPECT_EQ(dlg.endResult(), ui::IDOK);
        EXPECT_EQ(dlg.m_strServer, server);
        EXPECT_EQ(fileBytes(file(u"服务器IP.txt"_s)), text::toGbk(server));
        const QByteArray udl = fileBytes(file(u"DataSql.UDL"_s));
        EXPECT_EQ(udl.left(2), QByteArray("\xFF\xFE", 2));
        EXPECT_EQ(udl.mid(2), udlUtf16(server)) << server.toStdString();
    }
}

TEST_F(NetworkSettings, EmptyAddressLeavesNothingBetweenServerAndDatabase)
{
    const QByteArray udl = CNetworkSettingsDlg::DataLinkBytes(QString());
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
    EXPECT_EQ(text::readLines(file(u"服务器IP.txt"_s)),
              (QStringList{u"10.0.0.6"_s, u"密码=店里的密码"_s}));
    EXPECT_EQ(startup::ServerPassword(m_shop.path()), u"店里的密码"_s);
    // The server's line alone holds no password, even when it looks like one.
    text::writeValue(file(u"服务器IP.txt"_s), u"密码=x"_s);
    EXPECT_EQ(startup::ServerPassword(m_shop.path()), QString());
}

TEST_F(NetworkSettings, CancelWritesNothing)
{
    CNetworkSettingsDlg dlg;
    dlg.initDialog();
    dlg.serverEdit()->setText(u"1.2.3.4"_s);
    dlg.reject();
    EXPECT_EQ(dlg.endResult(), ui::IDCANCEL);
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
        EXPECT_TRUE(dlg.layoutButton()->isHidden());
    }
    g_nUserRights = RIGHTS_ADMIN;
    CNetworkSettingsDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.layoutButton()->isHidden());
    dlg.layoutButton()->click();
    EXPECT_EQ(edited, QStringList{file(u"Config.txt"_s)});
    EXPECT_FALSE(dlg.isEnded());
}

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

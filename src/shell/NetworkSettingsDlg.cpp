#include "shell/NetworkSettingsDlg.h"

#include "core/MervantaApp.h"
#include "core/NetworkMode.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui_NetworkSettingsDlg.h"

using namespace Qt::StringLiterals;

namespace {

CNetworkSettingsDlg::LayoutEditor& layoutEditor()
{
    static CNetworkSettingsDlg::LayoutEditor editor;
    return editor;
}

} // namespace

CNetworkSettingsDlg::CNetworkSettingsDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(new Ui::CNetworkSettingsDlg)
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CNetworkSettingsDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CNetworkSettingsDlg::reject);
    connect(m_ui->layoutButton, &QPushButton::clicked, this,
            &CNetworkSettingsDlg::OnLayoutSettings);
}

CNetworkSettingsDlg::~CNetworkSettingsDlg() = default;

QLineEdit* CNetworkSettingsDlg::serverEdit() const
{
    return m_ui->serverEdit;
}

QPushButton* CNetworkSettingsDlg::layoutButton() const
{
    return m_ui->layoutButton;
}

void CNetworkSettingsDlg::SetLayoutEditor(LayoutEditor editor)
{
    layoutEditor() = std::move(editor);
}

void CNetworkSettingsDlg::OnInitDialog()
{
    bool ok = false;
    const QString server = text::readFirstLine(theApp.m_strAppFolder + u"服务器IP.txt"_s, &ok);
    if (ok) {
        m_strServer = server;
        m_ui->serverEdit->setText(m_strServer);
    }
    // No operator has logged in during start-up, so the button stays hidden there.
    m_ui->layoutButton->setVisible(g_nUserRights == RIGHTS_ADMIN);
}

QByteArray CNetworkSettingsDlg::DataLinkBytes(const QString& server)
{
    const QString content = u"[oledb]\r\n"
                            u"; Everything after this line is an OLE DB initstring\r\n"
                            u"Provider=MSDASQL.1;Persist Security Info=False;"
                            u"Extended Properties=\"Driver={Sql Server};Server="_s +
                            server + u";Database=ERPSQL;UID=sa;\"\r\n"_s;
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : content) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

void CNetworkSettingsDlg::OnOK()
{
    m_strServer = m_ui->serverEdit->text();
    // Files that cannot be written are not reported: the dialog ends with IDOK all the same.
    // A password line the shop added after the server's line stays.
    startup::WriteServerFile(theApp.m_strAppFolder, m_strServer);
    text::writeBytes(theApp.m_strAppFolder + u"DataSql.UDL"_s, DataLinkBytes(m_strServer));
    EndDialog(ui::IDOK);
}

void CNetworkSettingsDlg::OnLayoutSettings()
{
    // Nothing is reloaded: the navigation bar shows the edited layout from the next start.
    if (layoutEditor())
        layoutEditor()(this, theApp.m_strAppFolder + u"Config.txt"_s);
}

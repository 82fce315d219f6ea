#include "shell/CompanyInfoDlg.h"

#include "core/MervantaApp.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui_CompanyInfoDlg.h"

using namespace Qt::StringLiterals;

CCompanyInfoDlg::CCompanyInfoDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(new Ui::CCompanyInfoDlg)
{
    m_ui->setupUi(this);
    // A fixed template: placed over the main view, never stretched to it.
    setFixedSize(size());
    connect(m_ui->okButton, &QPushButton::clicked, this, &CCompanyInfoDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CCompanyInfoDlg::reject);
}

CCompanyInfoDlg::~CCompanyInfoDlg() = default;

QLineEdit* CCompanyInfoDlg::nameEdit() const
{
    return m_ui->nameEdit;
}

void CCompanyInfoDlg::OnInitDialog()
{
    m_ui->nameEdit->setText(m_strCompanyName);
    m_pApp = &theApp;
    if (g_nUserRights != RIGHTS_ADMIN) {
        ui::MessageBox::show(this, u"无此操作权限!"_s, u"提示"_s, ui::MessageBox::Buttons::Ok,
                             ui::MessageBox::Icon::Information);
        EndDialog(ui::IDCANCEL);
    }
}

void CCompanyInfoDlg::OnOK()
{
    // Kept as typed, trailing blanks included.
    m_strCompanyName = m_ui->nameEdit->text();
    // A file that cannot be written is not reported: the title still changes for this run.
    text::writeValue(m_pApp->m_strDataFolder + u"Info.txt"_s, m_strCompanyName);
    EndDialog(ui::IDOK);
}

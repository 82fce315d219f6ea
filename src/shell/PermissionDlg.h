#pragma once

#include "platform/ui/Dialog.h"

#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;

namespace Ui {
class CPermissionDlg;
}

// "权限设置": the administrator keeps the operators of 用户密码 and their function and warehouse
// rights. The rights take effect at each operator's next login.
class CPermissionDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CPermissionDlg(QWidget* parent = nullptr);
    ~CPermissionDlg() override;

    int m_nRights = 0;
    QString m_strSelectedUser;
    int m_nSelectedIndex = 0;
    QString m_strUser;
    // The check boxes: the function and warehouse bits that are checked, and 管理员.
    int m_nCheckedBits = 0;
    bool m_bAdministrator = false;
    // The warehouses there are (at most eight), counted when the dialog opens.
    int m_nWarehouseCount = 0;

    void PermissionMaskFromChecks();
    void PermissionChecksFromMask();
    void SetAllChecks(bool checked);
    void FillUserList();

    void OnSelChangeUser();
    void OnRightClicked();
    void OnAddUser();
    void OnModifyUser();
    void OnDeleteUser();
    void OnOK() override;

    QComboBox* userCombo() const;
    QCheckBox* adminCheck() const;
    // The box of a function bit or of warehouse bit RIGHT_WAREHOUSE << i; null for another bit.
    QCheckBox* checkOf(int bit) const;

protected:
    void OnInitDialog() override;

private:
    // Data exchange: true = controls to members.
    void UpdateData(bool save);
    // Runs a step that reads or writes the database; a data-layer failure is shown.
    bool guarded(const std::function<void()>& step);
    void tell(const QString& text);

    std::unique_ptr<Ui::CPermissionDlg> m_ui;
};

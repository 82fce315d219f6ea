#pragma once

#include "platform/ui/Dialog.h"

#include <QString>

class QLineEdit;

// 工作记录: one work row in a form. The caller sets the members, runs it and, after 确定, reads
// them back; the wage follows the four wage inputs as they are typed.
class CWorkRecordDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CWorkRecordDlg(QWidget* parent = nullptr);

    QString m_strEmployeeName;
    QString m_strProcess;
    QString m_strDispatchTime;
    QString m_strHours;
    QString m_strSemiProductName;
    QString m_strWagePerHour;
    QString m_strPassedQty;
    QString m_strTotalQty;
    QString m_strWagePerPiece;
    QString m_strConsumedQty;
    QString m_strWage;
    QString m_strDocNo;
    QString m_strStockInTime;
    QString m_strProductName;
    QString m_strProductSpec;
    QString m_strResponsibleProcess;
    QString m_strRejectReason;
    QString m_strDisposition;
    QString m_strRemark;

    void OnOK() override;
    void OnWageInputChange();
    QLineEdit* edit(const QString& name) const;

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);
    QString* member(int index);

    QLineEdit* m_edits[19] = {};
    bool m_bShowing = false;
};

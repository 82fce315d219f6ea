#pragma once

#include "platform/ui/Dialog.h"

#include <QString>
#include <memory>

namespace Ui {
class CProductionLineDlg;
}

// 生产明细: one production-order line in sixteen fields. The caller fills the members, runs the
// form and on IDOK reads them back; the form itself touches no table. 产品名称 and 规格 are shown
// but cannot be edited.
class CProductionLineDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CProductionLineDlg(QWidget* parent = nullptr);
    ~CProductionLineDlg() override;

    QString m_strSpec;
    QString m_strColor;
    QString m_strFabric;
    QString m_strTechRequirements;
    QString m_strDeliveryDate;
    QString m_strUpholsterer;
    QString m_strSewer;
    QString m_strCutter;
    QString m_strFoamWorker;
    QString m_strCarpenter;
    QString m_strInspection;
    QString m_strProductName;
    QString m_strQuantity;
    QString m_strStatus;
    QString m_strRemark;
    QString m_strCustomer;

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool save);
    std::unique_ptr<Ui::CProductionLineDlg> m_ui;
};

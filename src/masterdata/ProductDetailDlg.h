#pragma once

#include "masterdata/rules/CatalogSaver.h"
#include "platform/ui/Dialog.h"
#include "ui/Picture.h"

#include <memory>

namespace Ui {
class CProductDetailDlg;
}
class CMervantaApp;

// The product record form: one product of 产品 as text fields. The caller fills the members,
// runs the form and, after IDOK, reads them back and writes the product itself (CCatalogSaver);
// the form never touches the database. Its own lasting effect is 设为默认单位.
class CProductDetailDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CProductDetailDlg(QWidget* parent = nullptr);
    // The form of a new product in that category: no name, the category's search code, one of
    // the largest unit, both factors 1, the default unit.
    void PresetNewProduct(const QString& category);
    ~CProductDetailDlg() override;

    QString m_strCategory;
    QString m_strProductCode;
    QString m_strProductName;
    QString m_strSpec;
    QString m_strProductAlias;
    QString m_strMaker;
    QString m_strLastPrice;
    QString m_strRetailPrice;
    QString m_strWarehouseQty;
    QString m_strShopQty;
    QString m_strSupplier;
    QString m_strSerialNo;
    QString m_strColor;
    QString m_strCostPrice;
    QString m_strRemark;
    QString m_strWarehouseCode;
    QString m_strPinyin;
    QString m_strMaxUnitCount;
    QString m_strMaxUnit;
    QString m_strFactor1;
    QString m_strMidUnit;
    QString m_strFactor2;
    QString m_strUnit;
    QString m_strPicturePath; // a picture chosen with 更换图片; the caller stores it in 图片
    // The columns of 产品 (CCatalogSaver::Columns) that 确定 checks the values against, so that
    // a value its column cannot hold is refused while the form is still open.
    QVector<db::FieldInfo> m_columns;
    CPicture m_picture;

    // The confirmed values as the savers take them.
    CProductFields Fields() const;

    void OnOK() override;
    void OnChangeProductName();
    void OnChangeUnit();
    void OnChangeMidUnit();
    void OnChangeFactor1();
    void OnSelChangeWarehouse();
    void OnSetDefaultUnit();
    void OnChangePicture();

    QWidget* control(int ctrlId) const { return GetDlgItem(ctrlId); }

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateData(bool save);
    QWidget* fieldOfColumn(const QString& column) const;

    std::unique_ptr<Ui::CProductDetailDlg> m_ui;
    CMervantaApp* m_pApp = nullptr;
    bool m_bUpdating = false;
};

/*
 * Takes a new product from its form to the catalogue in two calls. RunForm fills m_fields,
 * m_picturePath and m_listedIn, and Store then writes what they hold. The saver is created inside
 * RunForm, so Store may only follow a RunForm that returned true. Between the two the caller can
 * read ListedIn and ask whether a product of the same name is still wanted.
 */
#include "purchasing/NewProductEntry.h"

#include "masterdata/ProductDetailDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "posting/FieldText.h"
#include "purchasing/rules/PurchaseLines.h"
#include "ui/ShowReport.h"

using namespace Qt::StringLiterals;

CNewProductEntry::CNewProductEntry(QWidget* parent, db::Connection& connection,
                                   const QString& category,
                                   const db::BoundStatement& catalogueFilter)
    : m_parent(parent), m_connection(connection), m_category(category),
      m_catalogueFilter(catalogueFilter)
{
}

CNewProductEntry::~CNewProductEntry() = default;

bool CNewProductEntry::RunForm()
{
    if (m_category.isEmpty()) {
        ui::MessageBox::info(m_parent, u"请选择一个类别!"_s);
        return false;
    }
    if (!RunGuarded(m_parent, [&] { m_saver = std::make_unique<CCatalogSaver>(m_connection); }))
        return false;
    CProductDetailDlg form(m_parent);
    form.m_columns = m_saver->Columns();
    form.PresetNewProduct(m_category);
    form.m_strCostPrice = u"1"_s;
    if (form.DoModal() != ui::IDOK)
        return false;
    m_fields = form.Fields();
    m_fields.category = m_category;
    m_picturePath = form.m_strPicturePath;
    // Cleared so that a match from an earlier run cannot outlive a form that finds none.
    m_listedIn.reset();
    return RunGuarded(m_parent, [&] {
        const db::BoundStatement sameName =
            m_catalogueFilter + db::BoundStatement(u" AND 产品名称=?"_s, {m_fields.name});
        db::Recordset rs(m_connection, sameName.sql, sameName.values);
        // The statement narrows by name only; name and model are compared here with trailing
        // blanks cut from the stored texts, and the first match ends the loop.
        for (; !rs.isEOF() && !m_listedIn; rs.moveNext()) {
            if (TrimTrailingBlanks(fieldtext::FieldText(rs, u"产品名称"_s)) == m_fields.name &&
                TrimTrailingBlanks(fieldtext::FieldText(rs, u"规格型号"_s)) == m_fields.model)
                m_listedIn = fieldtext::FieldText(rs, u"产品类别"_s);
        }
    });
}

bool CNewProductEntry::Store(const QString& serial, QStringList& stored)
{
    return RunGuarded(m_parent,
                      [&] { stored = m_saver->AddProduct(m_fields, serial, m_picturePath); });
}

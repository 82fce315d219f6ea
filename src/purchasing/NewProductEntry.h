#pragma once

#include "masterdata/rules/CatalogSaver.h"
#include "platform/db/BoundStatement.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;
namespace db {
class Connection;
}

// 增加新名称 of the document entry dialogs, step by step: the product form for a new product of
// the chosen category, the same name and model looked up among the products the dialog may
// list, and the product stored. A step that stops has said why.
class CNewProductEntry
{
public:
    // catalogueFilter: the statement of the products the dialog may list.
    CNewProductEntry(QWidget* parent, db::Connection& connection, const QString& category,
                     const db::BoundStatement& catalogueFilter);
    ~CNewProductEntry();

    // The form, then the same name and model looked up among the listed products. False when
    // no category is chosen, the data layer failed or the form was cancelled. The product goes
    // into the chosen category, whatever the form shows.
    bool RunForm();
    const CProductFields& Fields() const { return m_fields; }
    // The category of the first listed product of the same name and model (nullopt: none).
    const std::optional<QString>& ListedIn() const { return m_listedIn; }

    // The new product's stored fields by position; false when the data layer failed.
    bool Store(const QString& serial, QStringList& stored);

private:
    QWidget* m_parent;
    db::Connection& m_connection;
    QString m_category;
    db::BoundStatement m_catalogueFilter;
    std::unique_ptr<CCatalogSaver> m_saver;
    CProductFields m_fields;
    QString m_picturePath;
    std::optional<QString> m_listedIn;
};

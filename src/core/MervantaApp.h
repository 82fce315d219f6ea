#pragma once

#include "Globals.h"
#include "Rights.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace db {
class Recordset;
}

// One row of py_gb.txt: a double-byte character and its pinyin syllable.
struct PINYINENTRY
{
    QString pinyin;
    QString hanzi;
};

// The product title; the edition flag follows from it.
inline constexpr char16_t PRODUCT_TITLE[] = u"Quenlo进销存 4.29";

// The application object: the login state of the run, the one database connection and the value
// helpers every dialog uses to show and store field values.
class CMervantaApp
{
public:
    CMervantaApp();
    // The edition flag is set when the title contains "进销存".
    explicit CMervantaApp(const QString& productTitle);
    ~CMervantaApp();
    CMervantaApp(const CMervantaApp&) = delete;
    CMervantaApp& operator=(const CMervantaApp&) = delete;

    // Field value -> display text: numbers with at most four decimals and no trailing zeros,
    // booleans "是"/"否", dates "2008-1-5" or "2008-1-5 9:05:03", NULL and pictures "",
    // trailing blanks cut. Throws db::DbError for an unknown field.
    QString GetFieldText(db::Recordset& rs, const QString& field);
    // Checked assignment of a typed or edited value to a field of the current row; the caller
    // calls Update. false = refused (the reason was shown) or a NULL value given.
    bool PutFieldText(db::Recordset& rs, const QString& field, const QVariant& value);
    bool IsNumericText(const QString& text);
    bool IsDateText(const QString& text);
    // The characters whose first GBK byte lies in [from, to); never splits a character.
    QString MidDbcs(const QString& text, int from, int to);
    // Stores a file's bytes into 图片 of the current row and updates it; false when unreadable.
    bool SaveFileToField(db::Recordset& rs, const QString& path);
    // Exact (case-sensitive) test for a user table; false on any data-layer error.
    bool TableExists(const QString& table);

    int m_bSimpleEdition = 0;
    QString m_strWarehouseCode;
    QString m_strWarehouseName;
    QString m_strLastLoginDate;
    // Stock rules of the current warehouse (当前仓库.txt lines 3-6); the login sets them.
    int m_bStockInAddsStock = 1;
    int m_bStockOutRemovesStock = 1;
    int m_bPurchaseAddsStock = 1;
    int m_bSaleRemovesStock = 1;
    QString m_strOperator;
    QList<PINYINENTRY> m_pinyinTable;
    std::unique_ptr<db::Connection> m_pConnection;
    QString m_strDataFolder; // ends in "/"
    QString m_strAppFolder;  // ends in "/"
    int m_bNetworkMode = 0;
};

extern CMervantaApp theApp;

#pragma once

#include "Globals.h"
#include "Rights.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace db {
class Recordset;
}
class QTreeWidget;
class QTreeWidgetItem;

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

    // The four value helpers: the field-text rules of src/posting/FieldText.h with their refusals
    // shown, defined with the controls (src/ui/AppValueHelpers.cpp). Rules that write use the
    // posting layer directly and return refusals instead.
    // Field value -> display text (db::displayText). Throws db::DbError for an unknown field.
    QString GetFieldText(db::Recordset& rs, const QString& field);
    // Checked assignment of a typed or edited value to a field of the current row; the caller
    // calls Update. false = refused (the reason was shown) or a NULL value given.
    bool PutFieldText(db::Recordset& rs, const QString& field, const QVariant& value);
    bool IsNumericText(const QString& text);
    bool IsDateText(const QString& text);
    // The characters whose first GBK byte lies in [from, to); never splits a character.
    QString MidDbcs(const QString& text, int from, int to);
    // Stores a file's bytes into 图片 of the current row and updates it; false when unreadable
    // or larger than a picture may be (kPictureMaxBytes), and nothing is stored then.
    bool SaveFileToField(db::Recordset& rs, const QString& path);
    // Exact (case-sensitive) test for a user table; false on any data-layer error.
    bool TableExists(const QString& table);

    // Start-up and shutdown open and close windows: defined in src/shell/Startup.cpp.
    // Start-up: folders, database, warehouse and pinyin tables, login, main window. false ends
    // the program (ExitInstance is still run).
    bool InitInstance();
    // Shutdown: marks the operator "离线1", closes the connection, frees the print logo.
    int ExitInstance();
    // Reads py_gb.txt into m_pinyinTable, replacing what was there.
    void LoadPinyinTable(const QString& path);
    // The search code of a text: letters and digits, and the pinyin initial of each Chinese
    // character; stops at ten after a character.
    QString GetPinyinInitials(const QString& text);
    // One row of 操作记录 dated now; reuses the first row older than midnight seven days back.
    void WriteOperationLog(const QString& operatorName, const QString& module,
                           const QString& content);
    // The two tree helpers work on tree widgets: defined in src/ui/AppTreeFile.cpp.
    // Fills tree from an indented tree file; *root receives its root item.
    void LoadTreeFromFile(QTreeWidget* tree, QTreeWidgetItem** root, const QString& path);
    // The texts from below top down to item, without separators ("客厅茶几").
    QString GetTreeItemPath(QTreeWidgetItem* item, QTreeWidgetItem* top,
                            QTreeWidget* tree = nullptr);
    // Name of a warehouse code ("000" = 门店); an unknown code gives the current warehouse's name.
    QString GetWarehouseName(const QString& code);
    // Code of a warehouse name (门店 and 现进现出 = "000"); unknown gives the current code.
    QString GetWarehouseCode(const QString& name);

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
    // The main window while the program runs (a QMainWindow; qobject_cast where one is needed).
    std::unique_ptr<QObject> m_pMainWnd;
};

extern CMervantaApp theApp;

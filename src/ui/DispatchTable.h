#pragma once

#include "DispatchRegistry.h"

#include <QString>
#include <vector>

// Command identifiers of the main window's menu and toolbar.
enum {
    ID_SYS_PRODUCTS = 32777,
    ID_SYS_SUPPLIERS = 32778,
    ID_SYS_CUSTOMERS = 32779,
    ID_SYS_EXIT = 32780,
    ID_PURCHASE = 32782,
    ID_PURCHASE_QUERY = 32783,
    ID_PURCHASE_RETURN = 32784,
    ID_PURCHASE_SETTLE = 32785,
    ID_SALES = 32786,
    ID_SALES_QUERY = 32787,
    ID_SALES_RETURN = 32788,
    ID_SALES_SETTLE = 32789,
    ID_HELP_ABOUT = 32790,
    ID_HELP_MANUAL = 32791,
    ID_FINANCE = 32792,
    ID_SYS_EMPLOYEES = 32793,
    ID_SYS_BACKUP = 32795,
    ID_SYS_RESTORE = 32796,
    ID_SYS_CLEAR = 32797,
    ID_SYS_COMPANY = 32799,
    ID_QUERY = 32803,
    ID_SYS_NETWORK = 32809,
    ID_SYS_COMPACT = 32810,
    ID_SYS_RIGHTS = 32811,
    ID_SYS_PASSWORD = 32812,
    ID_STOCK = 65535,
};

// What an entry runs.
enum class DispatchKind {
    Dialog,      // a registered dialog class, constructed with the main window as parent
    Command,     // a registered command (maintenance, application commands)
    CompanyInfo, // CCompanyInfoDlg with the company title exchanged with the view
    Exit,        // the exit procedure
    Manual,      // the operating manual
};

// One row of the navigation dispatch: the item text, matched exactly, and what it opens.
struct NavigationEntry
{
    QString text;
    DispatchKind kind;
    QString target; // dialog class name or command name
    DialogMembers members;
};

// The rows in the order they are compared.
const std::vector<NavigationEntry>& NavigationDispatchTable();
const NavigationEntry* FindNavigationEntry(const QString& itemText);

// One menu or toolbar command.
struct CommandEntry
{
    int id;
    QString menuText;  // "系统/设置公司", or the top-level item's text
    QString handler;   // the main window's handler, e.g. "OnPurchase"
    DispatchKind kind;
    QString target;    // dialog class name or command name
    DialogMembers members;
    bool frameParent;  // the dialog's parent is the main window (else none)
    bool narrowColumn; // the navigation column is 1 px while it runs, 150 px afterwards
};

const std::vector<CommandEntry>& MenuCommandTable();
const CommandEntry* FindCommand(int id);

// The menu, in order: top-level entries with their items ("-" is a separator, id 0).
struct MenuItem
{
    QString text;
    int id; // 0 for a separator or a popup
    std::vector<MenuItem> items;
};
const std::vector<MenuItem>& MainMenu();

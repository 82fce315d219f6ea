#pragma once

#include "ShopTest.h"
#include "ui/DispatchRegistry.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One way a dialog is opened: a registered class with the members its caller sets, or a
// dialog that another one opens directly (open runs it then).
struct DialogCase
{
    QString className;
    DialogMembers members;
    QString name; // "CPurchaseDlg(外购单)"
    std::function<void()> open;
};

// Every way the navigation, the menu and the dialogs themselves open a registered dialog, once
// each; a registered class that none of them names is opened with its constructor's members.
// Then the dialogs that the registered ones open themselves.
std::vector<DialogCase> RegisteredDialogCases();

// A shop with two warehouses, a few products and every dialog registered; each case's dialog is
// shown (offscreen) and handed to the visitor once its initialisation ran, then closed.
class RegisteredDialogTest : public ShopTest
{
protected:
    void SetUp() override;

    using Visitor = std::function<void(const DialogCase&, ui::Dialog&)>;
    // The cases whose dialog did not open (ended in its initialisation) are returned.
    QStringList visitEveryDialog(const Visitor& visit);
};

#pragma once

#include "ShopFixture.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/LoginDlg.h"
#include "shell/Startup.h"
#include "ui/HoverButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The shared shop seeded as a first start seeds the program folder, nobody logged in and no
// connection: theApp as the program starts it, with the program's own hooks emptied.
class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetHooks();
        qputenv("MERVANTA_HOME", m_shop.path().toLocal8Bit());
    }
    void TearDown() override
    {
        theApp.ExitInstance();
        ShopFixture::resetApp();
        resetHooks();
        qunsetenv("MERVANTA_HOME");
    }

    static void resetHooks()
    {
        startup::SetNetworkOpener(nullptr);
        startup::SetNetworkSettingsRunner(nullptr);
        startup::SetMainWindowFactory(nullptr);
    }

    static ShopOptions shop()
    {
        ShopOptions options;
        options.seeded = true;
        options.connected = false;
        options.rights = 0;
        return options;
    }

    // The database of the folder, opened beside the application's own connection.
    std::unique_ptr<db::Connection> open()
    {
        return db::Connection::openSqlite(CProgramFolder::DatabaseFile(m_shop.path()));
    }
    void exec(const QString& sql)
    {
        open()->execute(sql);
    }
    // Opens theApp's connection on the folder, as start-up leaves it.
    void connectApp()
    {
        theApp.m_strAppFolder = m_shop.path();
        theApp.m_strDataFolder = m_shop.path();
        theApp.m_pConnection = open();
    }
    // One column of every row of a table, as display texts, in table order.
    QStringList column(const QString& table, const QString& field)
    {
        auto connection = open();
        db::Recordset rs(*connection, u"SELECT * FROM "_s + table);
        QStringList values;
        for (; !rs.isEOF(); rs.moveNext())
            values << theApp.GetFieldText(rs, field);
        return values;
    }

    // Answers the next login dialogs with these texts and a click on 登录.
    static void answerLogin(const QString& user, const QString& password)
    {
        ui::Dialog::setModalHandler([user, password](ui::Dialog& d) {
            auto* login = qobject_cast<CLoginDlg*>(&d);
            if (!login)
                return int(ui::IDCANCEL);
            login->userCombo()->setEditText(user);
            login->passwordEdit()->setText(password);
            QTest::mouseClick(login->okButton(), Qt::LeftButton);
            return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
        });
    }

    QString file(const QString& name) const { return m_shop.file(name); }
    static QMainWindow* mainWindow() { return qobject_cast<QMainWindow*>(theApp.m_pMainWnd.get()); }

    ShopFixture m_shop{shop()};
};

#pragma once

#include "TestFolder.h"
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

// A fresh program folder with a new database, and theApp emptied as the program starts it.
class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetApp();
        qputenv("MERVANTA_HOME", m_folder.path().toLocal8Bit());
        QString error;
        ASSERT_NE(CProgramFolder::Prepare(m_folder.path(), &error), CProgramFolder::State::Failed)
            << error.toStdString();
    }
    void TearDown() override
    {
        theApp.ExitInstance();
        resetApp();
        qunsetenv("MERVANTA_HOME");
    }

    static void resetApp()
    {
        theApp.m_pMainWnd.reset();
        theApp.m_pConnection.reset();
        theApp.m_strOperator.clear();
        theApp.m_strWarehouseCode.clear();
        theApp.m_strWarehouseName.clear();
        theApp.m_strLastLoginDate.clear();
        theApp.m_strAppFolder.clear();
        theApp.m_strDataFolder.clear();
        theApp.m_bNetworkMode = 0;
        theApp.m_pinyinTable.clear();
        g_nUserRights = 0;
        g_nWarehouseCount = 0;
        startup::SetNetworkOpener(nullptr);
        startup::SetNetworkSettingsRunner(nullptr);
        startup::SetMainWindowFactory(nullptr);
    }

    // The database of the folder, opened beside the application's own connection.
    std::unique_ptr<db::Connection> open()
    {
        return db::Connection::openSqlite(CProgramFolder::DatabaseFile(m_folder.path()));
    }
    void exec(const QString& sql)
    {
        open()->execute(sql);
    }
    // Opens theApp's connection on the folder, as start-up leaves it.
    void connectApp()
    {
        theApp.m_strAppFolder = m_folder.path();
        theApp.m_strDataFolder = m_folder.path();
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

    QString file(const QString& name) const { return m_folder.file(name); }
    static QMainWindow* mainWindow() { return qobject_cast<QMainWindow*>(theApp.m_pMainWnd.get()); }

    TestFolder m_folder;
};

// The network steps of README ("Setting up the server") and of the manual (网络版), walked on a
// fresh server as a shop's administrator would: the two documents give the same statements and
// pg_hba.conf lines; run as written, they make a server on which a workstation whose folder
// holds only 服务器IP.txt starts, and an operator's query runs as the reader role.
#include "OwnServer.h"
#include "PgTestServer.h"
#include "ScopedEnv.h"
#include "ShopFixture.h"
#include "TestFolder.h"
#include "core/MervantaApp.h"
#include "core/NetworkMode.h"
#include "core/ProgramFolder.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "posting/PostingContext.h"
#include "queries/rules/QueryTool.h"
#include "shell/LoginDlg.h"
#include "shell/Startup.h"
#include "ui/HoverButton.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"店里的密码"_s;

QString sourceText(const QString& relative)
{
    QFile file(QStringLiteral(MERVANTA_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The text from the line that holds title to the next heading of its level (the line before
// `next`, which starts that heading's line or its underline).
QString section(const QString& text, const QString& title, const QString& next)
{
    const qsizetype from = text.indexOf(title);
    if (from < 0)
        return {};
    const qsizetype body = text.indexOf(u'\n', text.indexOf(u'\n', from) + 1);
    qsizetype to = text.indexOf(next, body);
    if (to < 0)
        return text.mid(from);
    // An underline belongs to the heading on the line above it.
    if (!next.startsWith(u"\n#"_s))
        to = text.lastIndexOf(u'\n', to - 1);
    return text.mid(from, to - from);
}

// What a section's code blocks tell the administrator to run: the SQL statements (comments
// left out, each on one line) and the pg_hba.conf lines, in the order written.
struct SetupSteps
{
    QStringList statements;
    QStringList hbaLines;
};

SetupSteps stepsIn(const QString& section)
{
    static const QRegularExpression code(u"^ {4,}(\\S.*)$"_s);
    static const QRegularExpression statementStart(u"^(CREATE|ALTER|REVOKE|GRANT) "_s);
    static const QRegularExpression hba(u"^host(ssl)? "_s);
    SetupSteps steps;
    QString pending;
    for (const QString& line : section.split(u'\n')) {
        const QRegularExpressionMatch m = code.match(line);
        if (!m.hasMatch())
            continue;
        QString text = m.captured(1);
        if (hba.match(text).hasMatch()) {
            steps.hbaLines << text.simplified();
            continue;
        }
        const qsizetype comment = text.indexOf(u"--"_s);
        if (comment >= 0)
            text.truncate(comment);
        if (pending.isEmpty() && !statementStart.match(text).hasMatch())
            continue;
        pending += u' ' + text;
        qsizetype end;
        while ((end = pending.indexOf(u';')) >= 0) {
            steps.statements << pending.left(end).simplified() + u';';
            pending = pending.mid(end + 1).trimmed();
        }
    }
    return steps;
}

SetupSteps readmeSteps()
{
    return stepsIn(section(sourceText(u"README.md"_s), u"## Setting up the server"_s, u"\n## "_s));
}

SetupSteps manualSteps()
{
    return stepsIn(section(sourceText(u"docs/manual/manual.rst"_s),
                           u"网络版：几台电脑共用数据\n===="_s, u"\n=========="_s));
}

TEST(NetworkSetupDocumentsTest, ReadmeAndTheManualGiveTheSameStatementsAndLines)
{
    const SetupSteps readme = readmeSteps();
    const SetupSteps manual = manualSteps();
    EXPECT_EQ(readme.statements.join(u'\n').toStdString(),
              manual.statements.join(u'\n').toStdString());
    EXPECT_EQ(readme.hbaLines.join(u'\n').toStdString(), manual.hbaLines.join(u'\n').toStdString());
    // What a server set up from one of them lacked before: a line for the reader role, the
    // bounds of temporary files of both roles, the large-object functions closed.
    EXPECT_EQ(readme.hbaLines.join(u'\n').toStdString(),
              "host erp erp 192.168.1.0/24 scram-sha-256\n"
              "host erp erp_reader 192.168.1.0/24 scram-sha-256");
    for (const QString& needed :
         {u"ALTER ROLE erp_reader SET temp_file_limit"_s, u"ALTER ROLE erp SET temp_file_limit"_s,
          u"lo_import(text)"_s, u"REVOKE EXECUTE ON FUNCTION set_config"_s}) {
        EXPECT_TRUE(readme.statements.join(u'\n').contains(needed)) << needed.toStdString();
    }
}

class NetworkSetupWalkTest : public OwnServerTest
{
protected:
    void SetUp() override
    {
        OwnServerTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ShopFixture::resetApp();
    }

    void TearDown() override
    {
        theApp.ExitInstance();
        ShopFixture::resetApp();
        ui::Dialog::setModalHandler(nullptr);
        startup::SetNetworkOpener(
            [](const QString& server) { return startup::OpenServerDatabase(server); });
    }
};

TEST_F(NetworkSetupWalkTest, AServerSetUpAsWrittenServesAWorkstationAndItsReader)
{
    const SetupSteps steps = readmeSteps();
    ASSERT_FALSE(steps.statements.isEmpty());

    // Steps 1 and 2: the statements as written, with the shop's password; those on functions in
    // the database erp, the others in postgres.
    for (QString statement : steps.statements) {
        statement.replace(u"'…'"_s, u"'"_s + kPassword + u"'"_s);
        const QString database = statement.contains(u" ON FUNCTION "_s) ? u"erp"_s : u"postgres"_s;
        ASSERT_TRUE(m_server.superuser(database, statement)) << statement.toStdString() << "\n"
                                                             << m_server.error().toStdString();
    }
    // Step 3: the lines for the workstations' addresses (here this computer's) and nothing else
    // but the superuser's socket; the server restarted.
    QStringList hba;
    for (const QString& line : steps.hbaLines)
        hba << QString(line).replace(u"192.168.1.0/24"_s, u"127.0.0.1/32"_s);
    ASSERT_TRUE(m_server.writeHba(hba));
    ASSERT_TRUE(m_server.stop() && m_server.start()) << m_server.error().toStdString();

    // Step 4: the shared folder made of the program's default files, mounted where the
    // workstation looks for it.
    TestFolder shareRoot;
    const QString share = shareRoot.path() + u"127.0.0.1/ERP/"_s;
    const QStringList defaults = CProgramFolder::DefaultsFolders();
    ASSERT_FALSE(defaults.isEmpty());
    QDirIterator files(defaults.first(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = share + QDir(defaults.first()).relativeFilePath(from);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    }

    // Step 5: a workstation whose folder holds 服务器IP.txt alone, two lines.
    TestFolder station;
    text::writeLines(station.file(u"服务器IP.txt"_s), {u"127.0.0.1"_s, u"密码="_s + kPassword});
    ScopedEnv home("MERVANTA_HOME", station.path().toLocal8Bit());
    ScopedEnv shareAt("MERVANTA_SHARE_ROOT", shareRoot.path().toLocal8Bit());
    ScopedEnv port("PGPORT", QByteArray::number(m_server.port()));
    ScopedEnv user("PGUSER", std::nullopt);
    ScopedEnv password("PGPASSWORD", std::nullopt);
    ScopedEnv database("PGDATABASE", std::nullopt);
    ScopedEnv passwordFile("PGPASSFILE", station.file(u"no-password-file"_s).toUtf8());
    // The program's own opener: the server of the file, the password of its second line.
    startup::SetNetworkOpener([](const QString& server) {
        return startup::OpenServerDatabase(server, QString(),
                                           startup::ServerPassword(theApp.m_strAppFolder));
    });

    // Step 6: the first log-in, as 管理员.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        auto* login = qobject_cast<CLoginDlg*>(&d);
        if (!login)
            return int(ui::IDCANCEL);
        login->userCombo()->setEditText(u"管理员"_s);
        login->passwordEdit()->setText(u"381946"_s);
        QTest::mouseClick(login->okButton(), Qt::LeftButton);
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    const qsizetype shown = ui::MessageBox::shownTexts().size();
    ASSERT_TRUE(theApp.InitInstance()) << ui::MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(ui::MessageBox::shownTexts().size(), shown)
        << ui::MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(theApp.m_bNetworkMode, 1);
    EXPECT_EQ(theApp.m_strDataFolder, share);
    EXPECT_FALSE(theApp.m_pinyinTable.isEmpty()) << "the pinyin table of the shared folder";
    EXPECT_FALSE(QFileInfo::exists(CProgramFolder::DatabaseFile(station.path())));

    // An operator who is not the administrator: his query runs as the reader role.
    CPostingContext context;
    context.connection = theApp.m_pConnection.get();
    context.operatorName = u"店员"_s;
    context.rights = 1;
    context.now = QDateTime::currentDateTime();
    CStatementRun run;
    try {
        run = RunUserStatement(context, u"SELECT COUNT(*) FROM 产品"_s);
    } catch (const db::DbError& e) {
        FAIL() << e.description().toStdString();
    }
    ASSERT_TRUE(run.isQuery && run.rows && run.session);
    EXPECT_EQ(run.rows->value(0).toInt(), 0);
    EXPECT_NE(m_server.value(u"postgres"_s, u"SELECT count(*) FROM pg_stat_activity WHERE "
                                            u"usename = 'erp_reader'"_s),
              u"0"_s);

    // What the statements were for holds on the server.
    EXPECT_EQ(m_server.value(u"erp"_s, u"SELECT has_function_privilege('erp_reader', "
                                       u"'lo_import(text)', 'EXECUTE')"_s),
              u"f"_s);
    EXPECT_EQ(m_server.value(u"postgres"_s,
                             u"SELECT string_agg(r.rolname, ',' ORDER BY r.rolname) FROM "
                             u"pg_db_role_setting s JOIN pg_roles r ON r.oid = s.setrole WHERE "
                             u"EXISTS (SELECT 1 FROM unnest(s.setconfig) c WHERE c LIKE "
                             u"'temp_file_limit=%')"_s),
              u"erp,erp_reader"_s);
}

} // namespace

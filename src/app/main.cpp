#include "core/ProgramFolder.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Until the windows are built, the program reports on the console what it opened.
class CConsoleUpgrade : public CSchemaUpgrade
{
public:
    CConsoleUpgrade(db::Connection& connection, QTextStream& out)
        : CSchemaUpgrade(connection), m_out(out)
    {}

protected:
    void showWarning(const QString& text) override { m_out << text << Qt::endl; }

private:
    QTextStream& m_out;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QString folder = CProgramFolder::Resolve(QCoreApplication::arguments());
    QString error;
    const CProgramFolder::State state = CProgramFolder::Prepare(folder, &error);
    if (state == CProgramFolder::State::Failed) {
        err << error << Qt::endl;
        return 1;
    }
    if (state == CProgramFolder::State::Seeded)
        out << u"程序目录: "_s << folder << u" (新建)"_s << Qt::endl;

    const QString database = CProgramFolder::DatabaseFile(folder);
    try {
        std::unique_ptr<db::Connection> connection = db::Connection::openSqlite(database);
        CConsoleUpgrade upgrade(*connection, out);
        if (upgrade.run() == CSchemaUpgrade::Result::StartupEnded)
            return 1;
        out << u"数据库: "_s << database << u" ("_s << connection->tableNames().size()
            << u" 张表)"_s << Qt::endl;
    } catch (const db::DbError& e) {
        err << u"连接数据库失败!\n错误信息:"_s << e.description() << Qt::endl;
        return 1;
    }
    return 0;
}

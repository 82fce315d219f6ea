#include "core/ChosenFiles.h"

#include "core/DatabaseMaintenance.h"
#include "core/MervantaApp.h"
#include "platform/text/ChosenFile.h"

using namespace Qt::StringLiterals;

QString ChosenFileRefusal(CMervantaApp& app, const QString& path)
{
    // In network mode the database is the server's: a file of that name is any file.
    if (!app.m_bNetworkMode && CDatabaseMaintenance(app).IsDatabaseFile(path))
        return u"“%1”是正在使用的数据库文件，不能在这里选用！"_s.arg(path);
    if (text::isPresentButNotRegular(path))
        return text::notRegularFileMessage(path);
    return {};
}

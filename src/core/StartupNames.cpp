/*
 * Builds the network data folder path and the main window title from values the caller passes in.
 */
#include "core/StartupNames.h"

#include "core/MervantaApp.h"

using namespace Qt::StringLiterals;

namespace startup {

QString NetworkDataFolder(const QString& server)
{
    QString root = qEnvironmentVariable("MERVANTA_SHARE_ROOT");
    // Unset and empty both give /net; a root of "/net/" with server "srv" gives "/net/srv/ERP/",
    // without a doubled slash.
    if (root.isEmpty())
        root = u"/net"_s;
    while (root.endsWith(u'/'))
        root.chop(1);
    return root + u'/' + server + u"/ERP/"_s;
}

QString MainWindowTitle(const QString& warehouseName, const QString& operatorName)
{
    QString title = QString::fromUtf16(PRODUCT_TITLE);
    if (!warehouseName.isEmpty())
        title += u"(当前仓库:"_s + warehouseName + u") 当前操作员:"_s + operatorName;
    else
        title += u"当前操作员:"_s + operatorName;
    return title;
}

} // namespace startup

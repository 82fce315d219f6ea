#include "MervantaApp.h"
#include "OperationLog.h"
#include "TreeFile.h"
#include "platform/clock/Clock.h"

void CMervantaApp::LoadTreeFromFile(QTreeWidget* tree, QTreeWidgetItem** root, const QString& path)
{
    ReadTreeFile(tree, root, path);
}

QString CMervantaApp::GetTreeItemPath(QTreeWidgetItem* item, QTreeWidgetItem* top, QTreeWidget*)
{
    return TreeItemPath(item, top);
}

void CMervantaApp::WriteOperationLog(const QString& operatorName, const QString& module,
                                     const QString& content)
{
    if (!m_pConnection)
        throw db::DbError(QStringLiteral("没有打开的数据库"));
    AppendOperationLog(*m_pConnection, platform::Clock::now(), operatorName, module, content);
}

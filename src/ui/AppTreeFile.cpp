#include "core/MervantaApp.h"
#include "ui/TreeFile.h"

// The tree helpers of the application object; declared in MervantaApp.h.

void CMervantaApp::LoadTreeFromFile(QTreeWidget* tree, QTreeWidgetItem** root, const QString& path)
{
    ReadTreeFile(tree, root, path);
}

QString CMervantaApp::GetTreeItemPath(QTreeWidgetItem* item, QTreeWidgetItem* top, QTreeWidget*)
{
    return TreeItemPath(item, top);
}

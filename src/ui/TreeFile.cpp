/*
 * Builds tree widget items from a flat list of nodes that name their parent by index, and joins
 * item texts back into a path by recursing upwards.
 */
#include "ui/TreeFile.h"

#include "core/TreeFileNodes.h"

#include <QTreeWidget>

void ReadTreeFile(QTreeWidget* tree, QTreeWidgetItem** root, const QString& path)
{
    tree->clear();
    const QVector<CTreeFileNode> nodes = ReadTreeFileNodes(path);
    QVector<QTreeWidgetItem*> items(nodes.size(), nullptr);
    items[0] = new QTreeWidgetItem(tree, QStringList{nodes[0].text});
    // A parent has to precede its children in nodes, since its item is looked up here.
    for (qsizetype i = 1; i < nodes.size(); ++i)
        items[i] = new QTreeWidgetItem(items[nodes[i].parent], QStringList{nodes[i].text});
    *root = items[0];
}

QString TreeItemPath(QTreeWidgetItem* item, QTreeWidgetItem* top)
{
    if (!item || item == top)
        return {};
    QString path = item->text(0);
    QTreeWidgetItem* parent = item->parent();
    if (parent && parent != top)
        path.prepend(TreeItemPath(parent, top));
    return path;
}

#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Indented tree files (产品类别.txt, 工序类别.txt, the partner category files, ...): line 1 is
// the root's text, every later line a node whose leading blanks say its level, one blank per
// level (a full-width blank counts as two).
//
// Clears tree and fills it from the file; *root receives the root item. A missing file gives
// the single root "全部".
void ReadTreeFile(QTreeWidget* tree, QTreeWidgetItem** root, const QString& path);

// The texts from below top down to item, joined without separator ("客厅茶几"); "" for top.
QString TreeItemPath(QTreeWidgetItem* item, QTreeWidgetItem* top);

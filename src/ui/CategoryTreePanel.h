#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CDragTreeCtrl;
class QPoint;
class QTreeWidgetItem;
class QWidget;

// The category tree beside a list (the catalogue, the partner lists, the document dialogs): the
// tree menu (增加项, 删除项, 修改项), label edits and drags reported with the path the category had
// before, the busy flag that keeps the list from following the tree while an item is dragged, and
// the category file rewritten from the tree after a stored rename or move.
//
// The dialog keeps what its rows do: it follows categoryChosen with its list and rewrites its
// rows in categoryMoved, which comes before the file is written.
class CCategoryTreePanel : public QObject
{
    Q_OBJECT

public:
    // Writes the shown tree's lines (root first, one blank per level) into the category file;
    // fromCopy: the tree was loaded from an operator's copy of the file rather than the file
    // itself. Returns false when the file could not be written.
    using StoreFn = std::function<bool(const QStringList& lines, bool fromCopy)>;

    CCategoryTreePanel(CDragTreeCtrl* tree, QWidget* dialog);
    ~CCategoryTreePanel() override;

    // The shared category file (the one 编辑类别 edits) and how the tree is stored into it.
    void SetCategoryFile(const QString& path, StoreFn store);
    // Renames and moves stored (true, the default) or only shown.
    void SetStoresChanges(bool on) { m_bStoresChanges = on; }
    // Fills the tree from the category file or an operator's copy of it; the root is expanded
    // and no category is chosen.
    void Load(const QString& path);

    const QString& treeFile() const { return m_strTreeFile; }
    const QString& categoryFile() const { return m_strCategoryFile; }
    CDragTreeCtrl* tree() const { return m_tree; }

    // The texts below the root down to item, joined without separator; "" for the root.
    QString GetCategoryPath(QTreeWidgetItem* item) const;
    // The tree as a category file's lines.
    QStringList TreeLines() const;

    // The tree menu at the item under the cursor (no menu without an item).
    void OnContextMenu(QTreeWidgetItem* item, const QPoint& globalPos);
    void OnAddItem();
    void OnDeleteItem();
    void OnRenameItem();
    // 编辑类别: the tree text editor on the category file; true when the tree was reloaded.
    bool OnEditCategories();
    // 增加 before there is any category: "新类别" under the root. Null when the root has
    // children already.
    QTreeWidgetItem* AddFirstCategory();

    void OnTreeEditNotify(int code);

    QTreeWidgetItem* m_hRoot = nullptr;
    QTreeWidgetItem* m_hContextItem = nullptr;
    QString m_strOldCategory; // the path of the category being renamed or dragged
    bool m_bTreeBusy = false; // an item is being dragged

Q_SIGNALS:
    // The operator chose a category; the list is to show it.
    void categoryChosen(QTreeWidgetItem* item);
    // 增加项 made a new item, selected without a refill; the list is to be emptied so that its
    // rename touches no rows.
    void itemAdded(const QString& path);
    // A stored rename or move, before the category file is rewritten.
    void categoryMoved(const QString& oldPath, const QString& newPath);

private:
    void WriteTree(QTreeWidgetItem* item, int depth, QStringList& lines) const;
    void StoreTree();

    CDragTreeCtrl* m_tree;
    QWidget* m_dialog;
    QString m_strCategoryFile;
    QString m_strTreeFile;
    StoreFn m_store;
    bool m_bStoresChanges = true;
    QTreeWidgetItem* m_hDragSelected = nullptr; // the selection when the drag began
};

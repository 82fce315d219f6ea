/*
 * Turns selection, label edits and drags in a category tree into signals for a list and, after a
 * rename or move, into a rewritten category file. OnTreeEditNotify is the centre: a begin code
 * records the old path, and the later end code reads the new path from the current item, emits
 * categoryMoved and calls StoreTree. The menu handlers act on m_hContextItem, so OnContextMenu
 * must set it first; Load clears it.
 */
#include "ui/CategoryTreePanel.h"

#include "ui/TreeFile.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TestMode.h"
#include "ui/DragTreeCtrl.h"
#include "ui/TreeTextEditDlg.h"

#include <QMenu>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using ui::MessageBox;

CCategoryTreePanel::CCategoryTreePanel(CDragTreeCtrl* tree, QWidget* dialog)
    : QObject(dialog), m_tree(tree), m_dialog(dialog)
{
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!m_bTreeBusy && current)
            Q_EMIT categoryChosen(current);
    });
    connect(m_tree, &CDragTreeCtrl::treeEditNotify, this, &CCategoryTreePanel::OnTreeEditNotify);
    // For a scroll area the position comes in viewport coordinates, which itemAt expects, so the
    // viewport and not the tree maps it to the screen.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        OnContextMenu(m_tree->itemAt(pos), m_tree->viewport()->mapToGlobal(pos));
    });
}

CCategoryTreePanel::~CCategoryTreePanel() = default;

void CCategoryTreePanel::SetCategoryFile(const QString& path, StoreFn store)
{
    m_strCategoryFile = path;
    m_store = std::move(store);
}

void CCategoryTreePanel::Load(const QString& path)
{
    const QSignalBlocker blocker(m_tree);
    m_hContextItem = nullptr;
    m_strTreeFile = path;
    ReadTreeFile(m_tree, &m_hRoot, path);
    if (m_hRoot)
        m_hRoot->setExpanded(true);
}

QString CCategoryTreePanel::GetCategoryPath(QTreeWidgetItem* item) const
{
    return TreeItemPath(item, m_hRoot);
}

void CCategoryTreePanel::WriteTree(QTreeWidgetItem* item, int depth, QStringList& lines) const
{
    // An item's line comes before those of its children, and the blanks carry the nesting: a root
    // A with child B and grandchild C gives "A", " B", "  C".
    lines.append(QString(depth, u' ') + item->text(0));
    for (int i = 0; i < item->childCount(); ++i)
        WriteTree(item->child(i), depth + 1, lines);
}

QStringList CCategoryTreePanel::TreeLines() const
{
    QStringList lines;
    if (m_hRoot)
        WriteTree(m_hRoot, 0, lines);
    return lines;
}

void CCategoryTreePanel::OnContextMenu(QTreeWidgetItem* item, const QPoint& globalPos)
{
    m_hContextItem = item;
    if (!item)
        return;
    // OnTreeEditNotify reads the current item, so the clicked one must be current before an edit
    // starts. This also emits categoryChosen when the selection changes.
    m_tree->setCurrentItem(item);
    QMenu menu(m_dialog);
    QAction* add = menu.addAction(u"增加项"_s);
    QAction* remove = menu.addAction(u"删除项"_s);
    QAction* rename = menu.addAction(u"修改项"_s);
    remove->setEnabled(item != m_hRoot);
    rename->setEnabled(item != m_hRoot);
    QAction* chosen = ui::testMode() ? nullptr : menu.exec(globalPos);
    if (chosen == add)
        OnAddItem();
    else if (chosen == remove)
        OnDeleteItem();
    else if (chosen == rename)
        OnRenameItem();
}

void CCategoryTreePanel::OnAddItem()
{
    if (!m_hContextItem)
        return;
    m_tree->SetLabelEditing(true);
    auto* item = new QTreeWidgetItem(m_hContextItem, QStringList{u"新项"_s});
    m_hContextItem->setExpanded(true);
    {
        // The new category has no rows yet: its list is not read.
        const QSignalBlocker blocker(m_tree);
        m_tree->setCurrentItem(item);
    }
    // Sent before the editor opens, so the list can be emptied before the rename reports its
    // paths.
    Q_EMIT itemAdded(GetCategoryPath(item));
    m_tree->editItem(item);
}

void CCategoryTreePanel::OnDeleteItem()
{
    // Deleting the root would leave m_hRoot dangling, and TreeLines and GetCategoryPath use it.
    if (!m_hContextItem || m_hContextItem == m_hRoot)
        return;
    if (MessageBox::question(m_dialog, u"确实要删除“"_s + m_hContextItem->text(0) + u"”吗？"_s,
                             MessageBox::Icon::Warning) == ui::IDYES) {
        // Only the tree changes; the file follows at the next stored rename or move.
        delete m_hContextItem;
        m_hContextItem = nullptr;
    }
}

void CCategoryTreePanel::OnRenameItem()
{
    if (!m_hContextItem || m_hContextItem == m_hRoot)
        return;
    m_tree->SetLabelEditing(true);
    m_tree->editItem(m_hContextItem);
}

bool CCategoryTreePanel::OnEditCategories()
{
    CTreeTextEditDlg dlg(m_dialog);
    dlg.m_strFilePath = m_strCategoryFile;
    if (dlg.DoModal() != ui::IDOK)
        return false;
    // The tree now shows the whole file, and later renames store it as it is.
    Load(m_strCategoryFile);
    return true;
}

// Unlike OnAddItem, it neither selects the item nor opens its editor, and emits no itemAdded.
QTreeWidgetItem* CCategoryTreePanel::AddFirstCategory()
{
    if (!m_hRoot || m_hRoot->childCount() > 0)
        return nullptr;
    m_tree->SetLabelEditing(true);
    auto* item = new QTreeWidgetItem(m_hRoot, QStringList{u"新类别"_s});
    m_hRoot->setExpanded(true);
    return item;
}

void CCategoryTreePanel::OnTreeEditNotify(int code)
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    switch (code) {
    case TREEN_BEGINEDIT:
        if (selected)
            m_strOldCategory = GetCategoryPath(selected);
        return;
    case TREEN_BEGINDRAG: {
        // The old path is the dragged category's, whichever item is selected.
        QTreeWidgetItem* dragged = m_tree->dragItem() ? m_tree->dragItem() : selected;
        m_strOldCategory = GetCategoryPath(dragged);
        m_hDragSelected = selected;
        m_bTreeBusy = true;
        return;
    }
    case TREEN_ENDDRAG:
        m_bTreeBusy = false;
        // Branches opened under the hovering mouse may have moved the selection: the list
        // catches up with it.
        if (selected && selected != m_hDragSelected)
            Q_EMIT categoryChosen(selected);
        m_hDragSelected = nullptr;
        return;
    case TREEN_ENDEDIT:
    case TREEN_MOVED:
        break;
    default:
        return;
    }
    m_hDragSelected = nullptr;
    if (!selected) {
        m_bTreeBusy = false;
        return;
    }
    if (code == TREEN_MOVED && !selected->parent() && selected != m_hRoot && m_hRoot) {
        // A drop at the left edge: the category becomes the root's last child, never a second
        // top-level item that the file would lose.
        const QSignalBlocker blocker(m_tree);
        // addChild ignores an item that still belongs to a tree, so it is taken out first. That
        // can move the current item, hence the setCurrentItem below. All this precedes
        // GetCategoryPath, so the new path is counted from the root.
        m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(selected));
        m_hRoot->addChild(selected);
        m_hRoot->setExpanded(true);
        m_tree->setCurrentItem(selected);
    }
    if (!m_bStoresChanges) {
        m_bTreeBusy = false;
        return;
    }
    // Renaming 乙 to 丙 under 甲, a child of the root, sends 甲乙 and 甲丙. The two paths are not
    // compared, so they can be equal.
    const QString path = GetCategoryPath(selected);
    Q_EMIT categoryMoved(m_strOldCategory, path);
    // After a drag the flag falls only now, so a selection change made while categoryMoved is
    // handled does not emit categoryChosen.
    m_bTreeBusy = false;
    StoreTree();
}

void CCategoryTreePanel::StoreTree()
{
    // Without a root TreeLines is empty, and the store would be handed a tree with no categories.
    if (!m_hRoot || !m_store)
        return;
    const bool fromCopy = !m_strTreeFile.isEmpty() && m_strTreeFile != m_strCategoryFile;
    if (!m_store(TreeLines(), fromCopy))
        MessageBox::show(m_dialog, u"不能写入文件 "_s + m_strCategoryFile, u"提示"_s);
}

#pragma once

#include "masterdata/rules/PartnerSaver.h"
#include "platform/db/Recordset.h"
#include "posting/GridWriteBack.h"
#include "ui/LayoutDialog.h"
#include "ui/SplitterBar.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <memory>

class CCategoryTreePanel;
class CDragTreeCtrl;
class QTreeWidgetItem;

namespace Ui {
class CMasterDataDlg;
}

// The partner lists: 客户, 供应商, 员工 and 工序 (m_strTable, set by the opener), each beside the
// category tree of its table. Rows are added, edited and deleted in the grid and saved with 存盘;
// customers and suppliers also get their open balances for a date range.
class CMasterDataDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CMasterDataDlg(QWidget* parent = nullptr);
    ~CMasterDataDlg() override;

    QString m_strTable;
    QWidget* m_pParent = nullptr;
    std::array<bool, 8> m_bWarehouseAllowed{};
    db::BoundStatement m_strBaseQuery;
    std::unique_ptr<db::Recordset> m_pRecordset;
    CFilledRecords m_filled; // the records as the grid was filled
    int m_nFieldCount = 0;
    int m_nRowCount = 0;
    QStringList m_szFieldNames;
    QVector<int> m_nFieldWidths;
    QVector<int> m_nFieldSizes;
    QVector<int> m_nFieldTypes;
    QString m_strCategory;
    bool m_bModified = false;
    int m_nCurRow = 0;
    CDragTreeCtrl* m_tree = nullptr;
    // The tree's menu, renames, moves and busy flag, and the category file.
    CCategoryTreePanel* m_categories = nullptr;
    CDropDownGridCtrl m_grid;
    CSplitterBar m_wndSplitter;
    QString m_strEntry;
    QString m_strDateFrom;
    int m_bHideZero = 0;

    void FillGrid();
    QString GetCategoryPath(QTreeWidgetItem* item) const;
    void ReloadCategoryTree(const QString& path);

    void OnTreeSelChanging(QTreeWidgetItem* item);
    // A category renamed or moved: the rows follow it, in the grid and in their records.
    void OnCategoryMoved(const QString& oldPath, const QString& newPath);
    void OnEditCategories();
    void OnSplitterMoved(int distance);
    void OnGridFocusChanged(int row);
    void OnGridEndEdit(int row);

    void OnAdd();
    void OnDelete();
    void OnQuery();
    void OnOK() override;
    void OnCancel() override;
    void OnViewTrade();
    void OnComputeBalances();
    void OnPrevMonth();
    void OnNextMonth();
    void OnHideZero();
    void OnExcel();

    QWidget* control(int id) const { return GetDlgItem(id); }

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateData(bool save);
    void reopen(const db::BoundStatement& statement);
    GridRows gridRows() const;
    void putGridRows(const GridRows& rows);
    QString categoryFile() const;
    void stepMonth(int direction);
    bool guarded(const std::function<void()>& step);
    std::unique_ptr<Ui::CMasterDataDlg> m_ui;
    bool m_bSplitterCreated = false;
};

// Registers the partner lists and the warehouse list with the navigation and
// the menus; the program calls it once at start-up.
void RegisterPartnerDialogs();

#pragma once

#include "documents/rules/DocumentLists.h"
#include "documents/rules/DocumentModes.h"
#include "posting/ListColumns.h"
#include "posting/Report.h"
#include "ui/LayoutDialog.h"
#include "ui/grid/DropDownGridCtrl.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace Ui {
class CDocumentQueryDlg;
}

// 消费查询: the documents of one kind (sales, goods receipts, outsourced purchases, stock slips or
// purchase orders) with the lines of the one clicked, narrowed by dates, recent days, open
// balance and text; settled in full or in part, credit prices corrected and approved, printed
// and exported; purchase-order lines deleted and edited in place.
class CDocumentQueryDlg : public CLayoutDialog
{
    Q_OBJECT

public:
    explicit CDocumentQueryDlg(QWidget* parent = nullptr);
    ~CDocumentQueryDlg() override;

    // Set by the caller before DoModal.
    QString m_strTitle;
    QString m_strTable;
    QString m_strFilter;

    QWidget* m_pParentFrame = nullptr;
    std::array<int, 8> m_bWarehouseAllowed{};
    // The base statements of the mode (partner and warehouse conditions) and the statements the
    // two lists were last filled from; a refill reads them again.
    db::BoundStatement m_strHeaderSql;
    db::BoundStatement m_strLineSql;
    db::BoundStatement m_strHeaderListed;
    db::BoundStatement m_strLineListed;

    CDropDownGridCtrl m_gridHeaders;
    CDropDownGridCtrl m_gridLines;
    int m_nHeaderRowCount = 1;
    int m_nHeaderFieldCount = 0;
    QStringList m_szHeaderFieldNames;
    QVector<int> m_nHeaderColumnWidths;
    int m_nLineRowCount = 1;
    int m_nLineFieldCount = 0;
    QStringList m_szLineFieldNames;
    QStringList m_strLineCaptions;
    QVector<int> m_nLineColumnWidths;
    CColumnMap m_lineColumns; // grid column <-> line field slot
    int m_nSelectedRow = 0;
    int m_nSelectedLine = 0;

    int m_bRecentOnly = 0;
    int m_nDays = 1;
    int m_bCreditOnly = 0;
    double m_dBalance = 0;
    QString m_strDateFrom;
    QString m_strDateTo;
    QString m_strSearch;
    double m_dAmountTotal = 0;
    double m_dQuantityTotal = 0;

    void FillDocumentGrid();
    void FillDetailGrid();
    void OnDocumentSelChanged(int row, int column);
    void OnDetailSelChanged(int row, int column);
    void OnDateQuery();
    void OnPartnerQuery();
    void OnRecentOnly();
    void OnCreditOnly();
    void OnOK() override;
    void OnPrevMonth();
    void OnNextMonth();
    void OnPrintDocument();
    void OnPrintList();
    void OnExportExcel();
    void OnChangePrice();
    void OnApprove();
    void OnReturnGoods();
    void OnReturnPartial();
    void OnSettle();
    void OnSettlePartial();

    // What the commands on the selection read: the mode, the key of the document clicked last
    // (0 before a click), the line row clicked last and its line's key (0 when none).
    CDocumentMode Mode() const { return m_mode; }
    qint64 SelectedDocumentKey() const { return m_nSelectedKey; }
    qint64 SelectedLineKey() const;
    // Both lists read again from the statements they were filled from, after a change.
    void RefreshLists();
    // The text of a line row's field slot (row 1 = the first line).
    QString LineText(int row, int slot) const;
    QWidget* control(int id) const { return GetDlgItem(id); }

protected:
    void OnInitDialog() override;

private Q_SLOTS:
    // 退货 and 退部分货 of the modes other than purchase orders.
    void OnReturn();
    void OnPartialReturn();

private:
    // The questions of the rules, put to the operator.
    AskFn Asker();
    // 退货 (partial false) or 退部分货 of the clicked line; quantity: the box's text, none when
    // the box was cancelled.
    void TakeBack(bool partial, const std::optional<QString>& quantity);
    // quiet: a days box that is not 1 to 365 stops the exchange without its message.
    void UpdateData(bool save, bool quiet = false);
    bool Setup();
    void BuildHeaderColumns(const QVector<db::FieldInfo>& fields);
    void BuildLineColumns(const QVector<db::FieldInfo>& fields);
    void ShowHeaderRows(const QVector<QStringList>& rows);
    // The statement of the lines of the document with that key (a click lists them).
    db::BoundStatement LinesOfDocument(qint64 key) const;
    void QueryLists(const db::BoundStatement& headerSql, const db::BoundStatement& lineSql);
    QWidget* command(int id);
    void ShowButtons(std::initializer_list<int> ids, bool visible);
    void EnableButtons(std::initializer_list<int> ids, bool enabled);
    // Every query refills the lists, so the settle buttons no longer stand for a listed document.
    void AfterQuery(bool hideCommands);
    void ForgetSelectedLine();
    void OnCellEdited(bool header, int row, int column);
    void StepDates(int direction);
    // The clicked document settled through the rules, their report shown; true when stored.
    bool Settle(bool partial, const QString& amountText);
    void DeleteOrderLine();
    void SaveOrderCells();

    std::unique_ptr<Ui::CDocumentQueryDlg> m_ui;
    CDocumentMode m_mode = CDocumentMode::Sales;
    QVector<db::FieldInfo> m_lineFields;
    // The keys of the listed documents and lines by row, as read: a key cell edited in place
    // never redirects a command.
    QVector<qint64> m_headerKeys;
    QVector<qint64> m_lineKeys;
    qint64 m_nSelectedKey = 0;
    QSet<std::pair<int, int>> m_editedHeaderCells; // (row, column) edited in place
    QSet<std::pair<int, int>> m_editedLineCells;
    QHash<int, QWidget*> m_commands;
};

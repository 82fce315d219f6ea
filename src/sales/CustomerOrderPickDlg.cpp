/*
 * Shows a customer's order lines in a read-only grid and keeps the order key of the line that last
 * took the focus. OnInitDialog opens the recordset and sets up the columns through m_map, and
 * FillGrid then walks the same recordset into the rows. A focus change in the grid reaches
 * OnGridClick, which stores the key the caller picks up. A failed read or an empty result is told
 * to the operator and ends the dialog with IDCANCEL.
 */
#include "sales/CustomerOrderPickDlg.h"

#include "core/MervantaApp.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/MessageBox.h"
#include "sales/DialogButtons.h"
#include "sales/rules/OrderReads.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// Grid column c shows field kPickOrder[c - 1] of 生产明细 (the key, the order key and the product
// code first, hidden); the others in their own place.
QVector<int> pickColumns(int fields)
{
    QVector<int> order(fields + 1);
    for (int c = 0; c <= fields; ++c)
        order[c] = c;
    // Field 25 moves to column 4 and field 29 to column 5, so fields 5 and 6 shift to columns 6
    // and 7, while 4 and 7 take the vacated places. Column 2 must stay field 2, because
    // OnGridClick reads the order key from it.
    const std::pair<int, int> moved[] = {{4, 25}, {5, 29}, {6, 5}, {7, 6}, {25, 4}, {29, 7}};
    for (const auto& [column, field] : moved) {
        if (column <= fields && field <= fields)
            order[column] = field;
    }
    return order;
}

} // namespace

CCustomerOrderPickDlg::CCustomerOrderPickDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(u"客户订货"_s);
    resize(640, 250);
    auto* place = new QWidget(this);
    place->setObjectName(u"grid"_s);
    place->setProperty("ctrlId", 1001);
    place->setGeometry(8, 8, 624, 200);
    DDX_Grid(this, 1001, m_grid);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_grid, 1);
    layout->addLayout(OkCancelRow(this));
    m_grid.OnFocusChanged(this, [this](int row, int) { OnGridClick(row); });
}

CCustomerOrderPickDlg::~CCustomerOrderPickDlg() = default;

void CCustomerOrderPickDlg::OnInitDialog()
{
    m_strCustomer = m_strCustomer.trimmed();
    try {
        m_pLineSet = std::make_unique<db::Recordset>(
            OpenCustomerOrderLines(*theApp.m_pConnection, m_strCustomer, m_nMode));
    } catch (const db::DbError& e) {
        MessageBox::info(this, e.description());
        EndDialog(ui::IDCANCEL);
        return;
    }
    if (m_pLineSet->isEOF()) {
        MessageBox::show(this, NoOpenOrderLinesText(m_strCustomer), u"提示"_s,
                         MessageBox::Buttons::Ok, MessageBox::Icon::None);
        EndDialog(ui::IDCANCEL);
    }
    const QVector<db::FieldInfo> fields = FieldsOf(*m_pLineSet);
    const int count = std::min(int(fields.size()), 37);
    const QStringList titles = FieldTitles(fields);
    // Widths are kept by field, not by column: column 4 takes widths[25], so a moved field brings
    // its own width.
    QVector<int> widths(count + 1, 0);
    widths[0] = 40;
    // The order's keys and the category are hidden; date and customer are 100 wide.
    for (int k = 5; k <= std::min(count, 14); ++k)
        widths[k] = DefaultListWidth(fields[k - 1]);
    for (int k = 1; k <= count; ++k) {
        if (fields[k - 1].name == u"日期"_s || fields[k - 1].name == u"客户"_s)
            widths[k] = 100;
    }
    m_map = ColumnMapFrom(pickColumns(count));
    m_grid.StartList(count + 1);
    for (int c = 0; c <= count; ++c) {
        const int field = m_map.fieldOfColumn[c];
        m_grid.SetItemText(0, c, titles.value(field));
        m_grid.SetItemFormat(0, c, CGridCtrl::kCentredCell);
        m_grid.SetColumnWidth(c, widths[field]);
    }
    m_grid.m_bEditable = false;
    m_grid.m_crBack = QColor(255, 255, 224);
    FillGrid();
}

void CCustomerOrderPickDlg::FillGrid()
{
    int row = 1;
    // Row 0 holds the titles, so the first record goes to row 1 and the third one makes the row
    // count 4.
    for (m_pLineSet->moveFirst(); !m_pLineSet->isEOF(); m_pLineSet->moveNext(), ++row) {
        m_grid.SetRowCount(row + 1);
        m_grid.SetRowHeight(row, 18);
        m_grid.SetItemTexts(row, 0, ListRowTexts(*m_pLineSet, m_map, row));
    }
    m_grid.update();
}

void CCustomerOrderPickDlg::OnGridClick(int row)
{
    // The title row and a row past the end leave the earlier choice standing.
    if (row <= 0 || row >= m_grid.GetRowCount())
        return;
    m_nSelRow = row;
    m_strOrderCode = m_grid.GetItemText(row, 2);
}

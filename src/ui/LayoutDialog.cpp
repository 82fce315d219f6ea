#include "ui/LayoutDialog.h"

#include <QResizeEvent>

CLayoutDialog::CLayoutDialog(QWidget* parent) : ui::Dialog(parent) {}

CLayoutDialog::~CLayoutDialog() = default;

void CLayoutDialog::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    m_minSize = size();
    setMinimumSize(m_minSize);
    setSizeGripEnabled(m_bGripVisible);
}

void CLayoutDialog::SetGripVisible(bool visible)
{
    m_bGripVisible = visible;
    if (isInitialised())
        setSizeGripEnabled(visible);
}

bool CLayoutDialog::SetControlLayout(const LAYOUTENTRY* table, int count)
{
    if (!table || count <= 0)
        return false;
    // The controls by number from one walk of the children, not a walk for every entry.
    const QHash<int, QWidget*> byId = DlgItems();
    m_layout.SetTable(table, count, size(), [&byId](unsigned nID) { return byId.value(int(nID)); });
    return true;
}

void CLayoutDialog::resizeEvent(QResizeEvent* event)
{
    ui::Dialog::resizeEvent(event); // keeps the grip in the corner
    if (!isMinimized())
        m_layout.Resize(event->size());
}

/*
 * Runs modal dialogs so that one stored result decides the outcome, however the dialog closes.
 * DoModal initialises once, then enters exec or, in test mode, calls the handler. The accept and
 * reject paths go through OnOK and OnCancel to EndDialog, whose result DoModal returns. The
 * handler and the list of runs are static, shared by all dialogs.
 */
#include "Dialog.h"

#include "MessageBox.h"
#include "TestMode.h"

namespace ui {

namespace {

struct Seam
{
    Dialog::ModalHandler handler;
    QStringList runs;
};

Seam& seam()
{
    static Seam s;
    return s;
}

} // namespace

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

void Dialog::initDialog()
{
    if (m_initialised)
        return;
    // Set before the call, so that a nested initDialog or setVisible inside OnInitDialog does not
    // start it again.
    m_initialised = true;
    OnInitDialog();
}

int Dialog::DoModal()
{
    if (m_hasRun) {
        // A second run of the same object starts afresh (OnInitDialog does not run again).
        m_ended = false;
        m_endResult = 0;
    }
    m_hasRun = true;
    initDialog();
    if (m_ended)
        return m_endResult;

    if (ui::testMode()) {
        seam().runs.append(QString::fromLatin1(metaObject()->className()));
        // Copy: the handler may run a nested dialog that replaces it.
        const ModalHandler handler = seam().handler;
        return handler ? handler(*this) : int(IDCANCEL);
    }

    m_inExec = true;
    const int result = exec();
    m_inExec = false;
    // exec can also return without EndDialog, as when the dialog is merely hidden; Qt's own result
    // then stands.
    return m_ended ? m_endResult : result;
}

void Dialog::EndDialog(int result)
{
    m_ended = true;
    m_endResult = result;
    // done() bypasses accept() and reject(), so OnOK and OnCancel are not entered again from here.
    if (m_inExec || isVisible())
        done(result);
}

QHash<int, QWidget*> Dialog::DlgItems() const
{
    QHash<int, QWidget*> items;
    const auto children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant id = child->property("ctrlId");
        // Without the isValid test, a widget lacking the property would count as number 0.
        if (id.isValid() && !items.contains(id.toInt()))
            items.insert(id.toInt(), child);
    }
    return items;
}

QWidget* Dialog::GetDlgItem(int ctrlId) const
{
    const auto children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant id = child->property("ctrlId");
        if (id.isValid() && id.toInt() == ctrlId)
            return child;
    }
    return nullptr;
}

void Dialog::OnOK()
{
    EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void Dialog::accept()
{
    OnOK();
}

void Dialog::reject()
{
    OnCancel();
}

void Dialog::setVisible(bool visible)
{
    // Shown without DoModal (a modeless window): initialise first; a dialog that ended in its
    // initialisation is never shown.
    if (visible && !m_initialised) {
        initDialog();
        if (m_ended)
            return;
    }
    QDialog::setVisible(visible);
}

void Dialog::setModalHandler(ModalHandler handler)
{
    seam().handler = std::move(handler);
}

QStringList Dialog::modalRuns()
{
    return seam().runs;
}

void Dialog::clearTestSeam()
{
    seam().handler = nullptr;
    seam().runs.clear();
}

} // namespace ui

#pragma once

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>

namespace ui {

// The base of every dialog of the program.
//
// Life of a modal run (DoModal):
//   1. OnInitDialog() runs once, before the dialog is shown. It fills the controls; it may end the
//      dialog at once with EndDialog (e.g. a rights refusal), and then nothing is shown.
//   2. The dialog runs until EndDialog(result). The OK path (accept(), Enter on the default button)
//      calls OnOK(); the cancel path (reject(), Esc, the window's close button) calls OnCancel().
//      By default they end the dialog with IDOK / IDCANCEL; overrides validate first.
//   3. DoModal returns the result given to EndDialog.
//
// Controls that the program addresses by number carry the dynamic property "ctrlId" (set in the
// .ui template); GetDlgItem finds them.
//
// Test seam: in test mode DoModal never blocks. After OnInitDialog it calls the handler set with
// setModalHandler, which may fill controls and call handlers, and returns the result DoModal gives
// back (typically `dlg.isEnded() ? dlg.endResult() : IDCANCEL`); without a handler the result is
// IDCANCEL. A test that drives a dialog directly calls initDialog() first instead of DoModal.
class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget* parent = nullptr);

    int DoModal();
    void EndDialog(int result);
    QWidget* GetDlgItem(int ctrlId) const;
    // Every numbered control by its number, from one walk of the children (the one GetDlgItem
    // finds where two share a number).
    QHash<int, QWidget*> DlgItems() const;

    // Runs OnInitDialog unless it already ran.
    void initDialog();
    bool isInitialised() const { return m_initialised; }
    bool isEnded() const { return m_ended; }
    int endResult() const { return m_endResult; }

    virtual void OnOK();
    virtual void OnCancel();

    void accept() override;
    void reject() override;
    void setVisible(bool visible) override;

    using ModalHandler = std::function<int(Dialog&)>;
    static void setModalHandler(ModalHandler handler);
    // Class names of the dialogs run with DoModal in test mode, in order.
    static QStringList modalRuns();
    static void clearTestSeam();

protected:
    virtual void OnInitDialog() {}

private:
    bool m_initialised = false;
    bool m_ended = false;
    bool m_inExec = false;
    bool m_hasRun = false;
    int m_endResult = 0;
};

} // namespace ui

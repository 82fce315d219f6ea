#pragma once

#include "platform/ui/Dialog.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class CTreeTextEditDlg;
}

// Edits an indented tree file (a category file, the navigation layout) as plain text, with a
// preview of the tree beside it that follows every keystroke. "存盘返回" writes the text back in
// GBK with CR LF line ends, without blank lines and trailing blanks, and ends with IDOK; the
// caller then reloads its tree. "返回" leaves the file as it was.
class CTreeTextEditDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CTreeTextEditDlg(QWidget* parent = nullptr);
    ~CTreeTextEditDlg() override;

    QString m_strFilePath; // set by the caller before DoModal
    QString m_strText;     // the edit box's text
    QString m_strPrevText; // the text at the previous preview

    void RebuildTreePreview();
    void OnOK() override;

    // For the caller's and the tests' eyes: the edit box and the preview tree.
    class QPlainTextEdit* textEdit() const;
    class CDragTreeCtrl* previewTree() const;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CTreeTextEditDlg> m_ui;
    QTreeWidgetItem* m_hRoot = nullptr;
};

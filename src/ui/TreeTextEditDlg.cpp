#include "ui/TreeTextEditDlg.h"

#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui/DragTreeCtrl.h"
#include "ui_TreeTextEditDlg.h"

using namespace Qt::StringLiterals;

CTreeTextEditDlg::CTreeTextEditDlg(QWidget* parent)
    : ui::Dialog(parent), m_ui(new Ui::CTreeTextEditDlg)
{
    m_ui->setupUi(this);
    m_ui->previewTree->SetDragDisabled(true);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CTreeTextEditDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CTreeTextEditDlg::reject);
}

CTreeTextEditDlg::~CTreeTextEditDlg() = default;

QPlainTextEdit* CTreeTextEditDlg::textEdit() const
{
    return m_ui->textEdit;
}

CDragTreeCtrl* CTreeTextEditDlg::previewTree() const
{
    return m_ui->previewTree;
}

void CTreeTextEditDlg::OnInitDialog()
{
    // The whole file: category files grow beyond any fixed buffer, and what is not loaded here
    // would be lost on saving.
    bool ok = false;
    const QStringList lines = text::readLines(m_strFilePath, &ok);
    m_strText = ok ? lines.join(u'\n') : QString();
    m_strPrevText = m_strText;
    m_ui->textEdit->setPlainText(m_strText);
    RebuildTreePreview();
    connect(m_ui->textEdit, &QPlainTextEdit::textChanged, this,
            &CTreeTextEditDlg::RebuildTreePreview);
    m_ui->textEdit->setFocus();
}

void CTreeTextEditDlg::RebuildTreePreview()
{
    m_strText = m_ui->textEdit->toPlainText();
    CDragTreeCtrl* tree = m_ui->previewTree;
    tree->clear();
    m_hRoot = nullptr;

    // A comma splits a line too, in the preview only.
    QString copy = m_strText;
    copy.replace(u'\n', u',');
    const QStringList pieces = copy.split(u',', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        m_strPrevText = m_strText;
        return;
    }

    m_hRoot = new QTreeWidgetItem(tree, QStringList{pieces.first()});
    QTreeWidgetItem* select = m_hRoot;
    QTreeWidgetItem* last = m_hRoot;
    QTreeWidgetItem* parent = m_hRoot;
    int depth = 0;
    for (int i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        // Indentation counts in GBK bytes, blanks first and then the 0xA1 bytes of full-width
        // blanks, exactly as the tree file reader counts them.
        const QByteArray bytes = text::toGbk(piece);
        int cut = 0;
        while (cut < bytes.size() && bytes.at(cut) == ' ')
            ++cut;
        while (cut < bytes.size() && uchar(bytes.at(cut)) == 0xA1)
            ++cut;
        if (cut == 0)
            return; // a line without indentation ends the preview
        if (cut == bytes.size())
            continue;
        const QString itemText = text::fromGbk(bytes.mid(cut));
        if (cut == depth) {
            // a sibling of the last item
        } else if (cut > depth) {
            parent = last;
            ++depth;
        } else {
            parent = last->parent();
            for (int up = depth - cut; up > 0 && parent && parent->parent(); --up)
                parent = parent->parent();
            depth = cut;
        }
        if (!parent)
            parent = m_hRoot;
        last = new QTreeWidgetItem(parent, QStringList{itemText});
        if (!m_strPrevText.contains(piece))
            select = last; // the line just typed
    }
    m_strPrevText = m_strText;
    m_hRoot->setExpanded(true);
    tree->setCurrentItem(select);
    tree->scrollToItem(select);
}

void CTreeTextEditDlg::OnOK()
{
    m_strText = m_ui->textEdit->toPlainText();
    QStringList lines;
    const QStringList raw = m_strText.split(u'\n');
    for (QString line : raw) {
        int end = line.size();
        while (end > 0 && line.at(end - 1) == u' ')
            --end;
        line.truncate(end);
        if (!line.isEmpty())
            lines.append(line);
    }
    if (!text::writeLines(m_strFilePath, lines)) {
        // The caller would reload a tree from a file that was never written.
        ui::MessageBox::info(this, u"无法保存文件 %1"_s.arg(m_strFilePath));
        return;
    }
    ui::Dialog::OnOK();
}

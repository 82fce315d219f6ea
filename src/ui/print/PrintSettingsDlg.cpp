/*
 * Runs the dialog that edits the page settings of a print job, and reads, writes and bounds the
 * settings file. The public members carry the values: OnInitDialog copies them to the controls,
 * and UpdateData(true), called from OnOK, takes them back once every number has passed its check.
 * An optional row counter ties the top margin and the two font heights to the rows a page holds,
 * and both opening and OK lower the row count to it. The file functions work on a plain PrintInfo
 * and do not touch the dialog.
 */
#include "PrintSettingsDlg.h"

#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

CPrintSettingsDlg::CPrintSettingsDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(u"打印参数设置"_s);
    setFixedSize(300, 330);
    auto* group = new QGroupBox(u"打印信息"_s, this);
    group->setGeometry(12, 8, 276, 230);

    auto addEdit = [&](int id, const QString& label, int y) {
        auto* l = new QLabel(label, this);
        l->setGeometry(28, y + 3, 84, 20);
        auto* e = new QLineEdit(this);
        e->setGeometry(116, y, 156, 24);
        e->setProperty("ctrlId", id);
        return e;
    };
    m_left = addEdit(1006, u"左  边  空"_s, 32);
    m_top = addEdit(1007, u"上  边  空"_s, 62);
    m_rows = addEdit(1008, u"每 页 行数"_s, 92);
    m_title = addEdit(1009, u"标      题"_s, 122);
    m_titleFont = addEdit(1010, u"表头字大小"_s, 152);
    m_bodyFont = addEdit(1011, u"表体字大小"_s, 182);
    m_fill = new QCheckBox(u"用空行补满"_s, this);
    m_fill->setGeometry(116, 210, 156, 22);
    m_fill->setProperty("ctrlId", 1075);

    m_note = new QLabel(this);
    m_note->setGeometry(16, 242, 268, 40);
    m_note->setWordWrap(true);
    m_note->setProperty("ctrlId", 1012);
    // Only these three entries feed the row count, so only they refresh the note. The rows edit is
    // left out, which lets OnOK correct it without wiping the explanation it writes next.
    for (QLineEdit* e : {m_top, m_titleFont, m_bodyFont})
        connect(e, &QLineEdit::textChanged, this, &CPrintSettingsDlg::showFit);

    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setGeometry(60, 290, 80, 28);
    ok->setProperty("ctrlId", 1);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setGeometry(160, 290, 80, 28);
    cancel->setProperty("ctrlId", 2);
    connect(ok, &QPushButton::clicked, this, &CPrintSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrintSettingsDlg::reject);
}

namespace {

// A fit of 42 gives a note of at most 42 rows; anything below 1 asks for a smaller font. Callers
// keep the unknown value -1 away from here, since it would read as a font that is too large.
QString fitNote(int fit)
{
    return fit < 1 ? u"字太大，一页放不下一行，请把字改小。"_s
                   : u"此纸张用此字号每页最多%1行。"_s.arg(fit);
}

QString loweredNote(int fit)
{
    return u"每页行数已改为%1：此纸张用此字号每页最多%1行。"_s.arg(fit);
}

} // namespace

void CPrintSettingsDlg::OnInitDialog()
{
    // A number remembered from another paper or font is lowered to what this page holds.
    const int fit = m_rowsThatFit ? m_rowsThatFit(m_nTopMargin, m_nTitleFontHeight,
                                                  m_nBodyFontHeight)
                                  : -1;
    // A fit of 0 or -1 leaves the remembered count alone. With 60 rows remembered, a fit of 45
    // gives 45, while a fit of 0 keeps 60.
    const bool lowered = fit >= 1 && m_nRowsPerPage > fit;
    if (lowered)
        m_nRowsPerPage = fit;
    UpdateData(false);
    showFit();
    // Filling the edits and the call above both rewrite the note, so the word about a lowered
    // count has to come last.
    if (lowered)
        m_note->setText(loweredNote(fit));
}

// Ends the dialog only when the entries are valid and the rows fit; otherwise it stays open with
// the entry to mend selected. The members already hold the new entries when the fit is checked.
void CPrintSettingsDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    const int fit = rowsThatFitShown();
    if (fit == 0) {
        m_note->setText(fitNote(fit));
        m_bodyFont->setFocus();
        m_bodyFont->selectAll();
        return;
    }
    // With 60 entered and 45 fitting, member and edit both become 45 and the dialog stays open to
    // show it. A second OK then passes, because 45 is not above 45.
    if (fit > 0 && m_nRowsPerPage > fit) {
        m_nRowsPerPage = fit;
        m_rows->setText(QString::number(fit));
        m_note->setText(loweredNote(fit));
        m_rows->setFocus();
        m_rows->selectAll();
        return;
    }
    EndDialog(ui::IDOK);
}

QString CPrintSettingsDlg::NoteText() const
{
    return m_note->text();
}

// Reads the edits rather than the members because it also runs while the operator types, before
// UpdateData has taken anything over. A number out of range is clamped instead of refused: a font
// height of 900 is counted as 500.
int CPrintSettingsDlg::rowsThatFitShown() const
{
    if (!m_rowsThatFit)
        return -1;
    bool top = false, title = false, body = false;
    const int t = m_top->text().trimmed().toInt(&top);
    const int th = m_titleFont->text().trimmed().toInt(&title);
    const int bh = m_bodyFont->text().trimmed().toInt(&body);
    if (!top || !title || !body)
        return -1;
    return m_rowsThatFit(std::clamp(t, kPrintMarginRange.first, kPrintMarginRange.second),
                         std::clamp(th, kPrintFontRange.first, kPrintFontRange.second),
                         std::clamp(bh, kPrintFontRange.first, kPrintFontRange.second));
}

// A half-typed or empty entry yields -1, which clears the note instead of warning in the middle of
// an edit.
void CPrintSettingsDlg::showFit()
{
    const int fit = rowsThatFitShown();
    m_note->setText(fit < 0 ? QString() : fitNote(fit));
}

bool CPrintSettingsDlg::UpdateData(bool save)
{
    if (!save) {
        m_left->setText(QString::number(m_nLeftMargin));
        m_top->setText(QString::number(m_nTopMargin));
        m_rows->setText(QString::number(m_nRowsPerPage));
        m_title->setText(m_strTitle);
        m_titleFont->setText(QString::number(m_nTitleFontHeight));
        m_bodyFont->setText(QString::number(m_nBodyFontHeight));
        m_fill->setChecked(m_bFillBlankRows);
        return true;
    }
    struct Field
    {
        QLineEdit* edit;
        int* value;
        bool ranged;
        int min, max;
    };
    // The order decides which bad entry is reported first, and the number of entries has to match
    // the 5 of the array and of both loops below.
    const Field fields[] = {
        {m_left, &m_nLeftMargin, true, kPrintMarginRange.first, kPrintMarginRange.second},
        {m_top, &m_nTopMargin, true, kPrintMarginRange.first, kPrintMarginRange.second},
        {m_rows, &m_nRowsPerPage, true, kPrintRowsRange.first, kPrintRowsRange.second},
        {m_titleFont, &m_nTitleFontHeight, true, kPrintFontRange.first, kPrintFontRange.second},
        {m_bodyFont, &m_nBodyFontHeight, true, kPrintFontRange.first, kPrintFontRange.second}};
    // Entries are collected here and stored only after all five have passed. Writing straight to
    // the members would leave a half-taken set when a later entry fails.
    int values[5];
    for (int i = 0; i < 5; ++i) {
        const Field& f = fields[i];
        bool ok = false;
        // Empty text, trailing letters and numbers too large for an int all fail: "50" is taken,
        // "50mm" is not.
        values[i] = f.edit->text().trimmed().toInt(&ok);
        QString message;
        if (!ok)
            message = u"请输入一个整数。"_s;
        else if (f.ranged && (values[i] < f.min || values[i] > f.max))
            message = u"请输入一个介于 %1 和 %2 之间的整数。"_s.arg(f.min).arg(f.max);
        if (!message.isEmpty()) {
            ui::MessageBox::show(this, message, windowTitle(), ui::MessageBox::Buttons::Ok,
                                 ui::MessageBox::Icon::Exclamation);
            f.edit->setFocus();
            f.edit->selectAll();
            return false;
        }
    }
    for (int i = 0; i < 5; ++i)
        *fields[i].value = values[i];
    // The title is taken as typed, spaces included, and may be empty.
    m_strTitle = m_title->text();
    m_bFillBlankRows = m_fill->isChecked();
    return true;
}

bool ReadPrintInfo(const QString& path, PrintInfo* info)
{
    bool ok = false;
    const QStringList lines = text::readLines(path, &ok);
    if (!ok)
        return false;
    // Each line converts as atoi does: leading digits, anything after them ignored.
    auto number = [&](int i, int* value) {
        // A missing line leaves the value as it was, but an empty one or one without leading
        // digits sets it to 0. Ranges are not checked here; that is the work of BoundedPrintInfo.
        if (i < lines.size())
            *value = std::atoi(lines[i].toLatin1().constData());
    };
    number(0, &info->leftMargin);
    number(1, &info->topMargin);
    number(2, &info->rowsPerPage);
    number(3, &info->titleFontHeight);
    number(4, &info->bodyFontHeight);
    if (lines.size() > 5)
        info->fillBlankRows = std::atoi(lines[5].toLatin1().constData()) != 0;
    return true;
}

bool WritePrintInfo(const QString& path, const PrintInfo& info)
{
    QString content;
    // The file carries no names, so this order has to match the line numbers used in
    // ReadPrintInfo.
    for (int v : {info.leftMargin, info.topMargin, info.rowsPerPage, info.titleFontHeight,
                  info.bodyFontHeight})
        content += QString::number(v) + u"\r\n"_s;
    content += info.fillBlankRows ? u"1"_s : u"0"_s;
    return text::writeValue(path, content);
}

// Works on its own copy, so the caller's settings stay unchanged. A margin of -5 becomes 0, a row
// count of 0 becomes 1 and a font height of 900 becomes 500.
PrintInfo BoundedPrintInfo(PrintInfo info)
{
    auto bound = [](int v, std::pair<int, int> range) {
        return std::clamp(v, range.first, range.second);
    };
    info.leftMargin = bound(info.leftMargin, kPrintMarginRange);
    info.topMargin = bound(info.topMargin, kPrintMarginRange);
    info.rowsPerPage = bound(info.rowsPerPage, kPrintRowsRange);
    info.titleFontHeight = bound(info.titleFontHeight, kPrintFontRange);
    info.bodyFontHeight = bound(info.bodyFontHeight, kPrintFontRange);
    return info;
}

#pragma once

#include "PrintPage.h"
#include "platform/ui/Dialog.h"

#include <QString>

#include <functional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;

// What the settings may hold, in printer units (180 to the inch): margins up to 2000 (some eleven
// inches), 1 to 100 rows a page, font heights 1 to 500.
constexpr std::pair<int, int> kPrintMarginRange{0, 2000};
constexpr std::pair<int, int> kPrintRowsRange{1, kPrintMaxRowsPerPage};
constexpr std::pair<int, int> kPrintFontRange{1, 500};

// 打印参数设置: margins, rows per page, title and font heights of a print job.
class CPrintSettingsDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CPrintSettingsDlg(QWidget* parent = nullptr);

    int m_nLeftMargin = 100;
    int m_nTopMargin = 100;
    int m_nRowsPerPage = 50;
    QString m_strTitle;
    int m_nTitleFontHeight = 90;
    int m_nBodyFontHeight = 30;
    bool m_bFillBlankRows = false;
    // The rows a page of the print's paper holds at a top margin and font heights (0: not one);
    // empty when the paper is not known. Rows per page above it are lowered, with a word in the
    // dialog's note, never left to drop rows off the page.
    std::function<int(int top, int titleFont, int bodyFont)> m_rowsThatFit;

    // Members to controls (save = false) or controls to members (save = true). Taking the
    // controls fails on an entry that is not a number or out of range: the message is shown,
    // the control gets the focus and the members keep what they held.
    bool UpdateData(bool save);
    void OnOK() override;
    // The note under the settings: how many rows the paper holds, or why a number was lowered.
    QString NoteText() const;

protected:
    void OnInitDialog() override;

private:
    // The rows that fit at the margin and fonts the controls hold; -1 when unknown or when the
    // controls hold no number.
    int rowsThatFitShown() const;
    void showFit();

    QLineEdit* m_left;
    QLineEdit* m_top;
    QLineEdit* m_rows;
    QLineEdit* m_title;
    QLineEdit* m_titleFont;
    QLineEdit* m_bodyFont;
    QCheckBox* m_fill;
    QLabel* m_note;
};

// PrintInfo.txt of the program folder: the settings of the last print job.
struct PrintInfo
{
    int leftMargin = 0;
    int topMargin = 0;
    int rowsPerPage = 0;
    int titleFontHeight = 0;
    int bodyFontHeight = 0;
    bool fillBlankRows = false;
};
// Reads the lines the file holds into *info (a line missing at the end leaves its value);
// false when the file cannot be read.
bool ReadPrintInfo(const QString& path, PrintInfo* info);
// The settings brought into their ranges (a hand-edited PrintInfo.txt may hold anything).
PrintInfo BoundedPrintInfo(PrintInfo info);
// Five "%d" lines with CR LF, then "1" or "0" without a line end.
bool WritePrintInfo(const QString& path, const PrintInfo& info);

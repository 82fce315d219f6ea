#pragma once

#include "platform/ui/Dialog.h"

#include <memory>

class QLabel;
namespace Ui {
class CAboutDlg;
}

// The about box. Its three contact lines come from 联系方式.txt in the data folder, so each
// installation shows its own: line 2 on top, line 1 (at most 40 bytes) in the middle, line 3 at
// the bottom. Without the file the template's texts stay.
class CAboutDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    QLabel* topText() const;
    QLabel* middleText() const;
    QLabel* bottomText() const;

    // The program's icon as the about box shows it.
    static QPixmap ApplicationIcon(int size);

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
};

#pragma once

#include "platform/ui/Dialog.h"

#include <QLine>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class CGridCtrl;

// Fields of the production form, numbered as the callers' column maps number them.
enum OrderField {
    ORDERFIELD_NUMBER = 2,
    ORDERFIELD_NAME = 5,
    ORDERFIELD_QUANTITY = 7,
    ORDERFIELD_REMARK = 9,
    ORDERFIELD_SPEC = 10,
    ORDERFIELD_FABRIC = 12,
    ORDERFIELD_REQUIREMENTS = 13,
    ORDERFIELD_DELIVERY = 14,
    ORDERFIELD_CUSTOMER = 29,
};

// 打印预览: one production order of a grid row shown as the company's production form before
// the caller prints it. IDOK means print.
class COrderPreviewDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit COrderPreviewDlg(QWidget* parent = nullptr);

    int m_bSecondRow = 0;
    CGridCtrl* m_pGrid = nullptr;
    int m_nRow = 0;
    int m_nColumnMap[38] = {};
    QString m_strCustomer;
    QString m_strNumberSuffix;

    // What the form shows, in dialog pixels: texts by their top-left corner, and the rules.
    struct Form
    {
        struct Text
        {
            QPoint pos;
            QString text;
        };
        QList<Text> texts;
        QList<QLine> lines;
        QList<QLine> underlines;
    };
    using CellText = std::function<QString(int row, int col)>;
    Form Layout(const CellText& cell) const;
    Form Layout() const;

    // A long text in lines of at most 50 GBK bytes (51 when a two-byte character starts at
    // byte 49), never splitting a character.
    static QStringList CutLines(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};

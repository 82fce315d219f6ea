/*
 * Lays out one production order as texts and rules at fixed pixel positions and paints them above
 * the 确定 and 取消 buttons. The caller fills the public members, above all the row and the column
 * map, before the dialog is shown. Each paint builds a new Form from the current cells and draws
 * it, so no layout is kept between paints. The cells come through a function, which lets the same
 * layout run without a grid.
 */
#include "OrderPreviewDlg.h"

#include "core/MervantaApp.h"
#include "platform/text/GbkText.h"
#include "platform/clock/Clock.h"
#include "ui/grid/GridCtrl.h"

#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

COrderPreviewDlg::COrderPreviewDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(u"打印预览"_s);
    // 434 x 179 dialog units of the standard dialog font.
    setFixedSize(651, 291);
    auto* ok = new QPushButton(u"确定"_s, this);
    // The form's lowest rule is at y 228, so buttons starting at y 252 stay clear of it.
    ok->setGeometry(440, 252, 90, 28);
    ok->setProperty("ctrlId", 1);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setGeometry(545, 252, 90, 28);
    cancel->setProperty("ctrlId", 2);
    connect(ok, &QPushButton::clicked, this, &COrderPreviewDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &COrderPreviewDlg::reject);
}

QStringList COrderPreviewDlg::CutLines(const QString& s)
{
    QString rest = s;
    QStringList lines;
    // 120 one-byte characters give lines of 50, 50 and 20. The remainder is appended after the
    // loop, so an empty text still gives one empty line.
    while (text::gbkLength(rest) > 50) {
        const QString line = theApp.MidDbcs(rest, 0, 50);
        // An empty piece would leave rest unchanged and the loop would never end; what is left
        // then goes out uncut as the last line.
        if (line.isEmpty())
            break;
        lines << line;
        rest = rest.mid(line.size());
    }
    lines << rest;
    return lines;
}

COrderPreviewDlg::Form COrderPreviewDlg::Layout(const CellText& cellText) const
{
    // The map turns a field number into a grid column, and an entry left at 0 reads column 0. An
    // empty cellText makes every field blank, while the labels and rules still appear.
    auto field = [&](int f, int row) {
        const int col = m_nColumnMap[f];
        return cellText ? cellText(row, col) : QString();
    };
    Form form;
    auto text = [&](int x, int y, const QString& s) { form.texts.append({QPoint(x, y), s}); };
    auto line = [&](int x1, int y1, int x2, int y2) { form.lines.append(QLine(x1, y1, x2, y2)); };

    text(180, 10, u"Dovrel家具有限公司生产制造单"_s);
    form.underlines.append(QLine(180, 27, 375, 27));
    text(210, 30, u"日期:"_s + platform::Clock::today().toString(u"yyyy年MM月dd日 "_s));
    const QString customer = field(ORDERFIELD_CUSTOMER, m_nRow);
    // The customer in the row comes first; m_strCustomer stands in only when that cell is empty.
    text(10, 30, u"客户:"_s + (customer.isEmpty() ? m_strCustomer : customer));
    QString number = field(ORDERFIELD_NUMBER, m_nRow);
    if (!m_strNumberSuffix.isEmpty())
        number += u"-"_s + m_strNumberSuffix;
    text(500, 30, u"No:"_s + number);

    text(70, 50, field(ORDERFIELD_NAME, m_nRow));
    text(270, 50, field(ORDERFIELD_SPEC, m_nRow));
    text(470, 50, field(ORDERFIELD_QUANTITY, m_nRow));
    text(570, 50, field(ORDERFIELD_DELIVERY, m_nRow));
    // The following grid row adds only its spec and quantity, in the strip between the rules at 68
    // and 88.
    if (m_bSecondRow) {
        text(270, 70, field(ORDERFIELD_SPEC, m_nRow + 1));
        text(470, 70, field(ORDERFIELD_QUANTITY, m_nRow + 1));
    }
    const struct
    {
        int field;
        int y;
    } blocks[] = {{ORDERFIELD_FABRIC, 90}, {ORDERFIELD_REQUIREMENTS, 130}, {ORDERFIELD_REMARK, 190}};
    // Two lines fit a block: 面料 at y 90 and 110 stays above the rule at 128.
    for (const auto& b : blocks) {
        const QStringList lines = CutLines(field(b.field, m_nRow));
        for (int i = 0; i < lines.size(); ++i)
            text(70, b.y + 20 * i, lines[i]);
    }

    const struct
    {
        int x, y;
        const char16_t* label;
    } labels[] = {{20, 50, u"名称"},      {220, 50, u"规格"},      {420, 50, u"数量"},
                  {496, 50, u"交货日期"}, {20, 100, u"面料"},      {5, 140, u"技术要求"},
                  {5, 170, u"检验记录"},  {20, 200, u"备注"},      {501, 70, u"扪    工"},
                  {501, 90, u"车    工"},  {501, 110, u"裁    工"}, {501, 130, u"海    棉"},
                  {501, 150, u"木    工"}, {501, 170, u"制    垫"}};
    for (const auto& l : labels)
        text(l.x, l.y, QString::fromUtf16(l.label));

    for (int y : {48, 68, 88, 128, 168, 188, 228})
        line(3, y, 645, y);
    // Together with the full-width rules these give each label from y 70 to 170 on the right its
    // own 20-pixel row.
    for (int y : {108, 148})
        line(488, y, 645, y);
    for (int x : {3, 68, 645})
        line(x, 48, x, 228);
    // These divide only the top row; the cells below it run on unbroken to x 488.
    for (int x : {210, 260, 410, 460})
        line(x, 48, x, 68);
    // Ending at 188 leaves the 备注 row its full width.
    for (int x : {488, 565})
        line(x, 48, x, 188);
    return form;
}

void COrderPreviewDlg::paintEvent(QPaintEvent* event)
{
    ui::Dialog::paintEvent(event);
    const Form form = Layout();
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    for (const QLine& l : form.lines + form.underlines)
        painter.drawLine(l);
    // A rectangle places the text by its top-left corner, where a bare point would set the
    // baseline. It is far larger than the form so that it does not clip long texts, and the
    // single-line flag turns line breaks into spaces.
    for (const Form::Text& t : form.texts)
        painter.drawText(QRect(t.pos, QSize(2000, 100)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         t.text);
}

COrderPreviewDlg::Form COrderPreviewDlg::Layout() const
{
    if (!m_pGrid)
        return Layout(CellText());
    return Layout([this](int row, int col) { return m_pGrid->GetItemText(row, col); });
}

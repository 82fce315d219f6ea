/*
 * Lays out the order preview form and checks texts by their position instead of showing the
 * dialog. The tests fill the dialog's public members, call Layout and pick texts from the returned
 * Form with textsAt, so an expectation holds both the place and the wording. One test hands Layout
 * a reader over a map of cells; another lets it read the grid set in m_pGrid. Row, column map and
 * clock must be set before Layout runs.
 */
#include "QStringPrint.h"
#include "platform/text/GbkText.h"
#include "platform/clock/Clock.h"
#include "ui/grid/GridCtrl.h"
#include "ui/print/OrderPreviewDlg.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One order row (row 1) and the row after it, in columns of our own choice.
struct Orders
{
    QMap<QPair<int, int>, QString> cells;
    // The function keeps a pointer to this object, so it must not outlive it. It looks cells up at
    // call time: a cell changed later shows in the next layout, and an unset one reads as an empty
    // string.
    COrderPreviewDlg::CellText reader() const
    {
        return [this](int row, int col) { return cells.value({row, col}); };
    }
};

QStringList textsAt(const COrderPreviewDlg::Form& form, int x, int yFrom, int yTo)
{
    // Matches come back in the form's own order as "y:text", so a wrong order fails as well as a
    // wrong height. Both y limits are included.
    QStringList found;
    for (const auto& t : form.texts)
        if (t.pos.x() == x && t.pos.y() >= yFrom && t.pos.y() <= yTo)
            found << u"%1:"_s.arg(t.pos.y()) + t.text;
    return found;
}

} // namespace

TEST(OrderPreview, LongTextsAreCutIntoLinesOfFiftyBytes)
{
    const struct
    {
        QString text;
        QList<int> lineBytes;
    } cases[] = {
        {QString(120, u'a'), {50, 50, 20}},
        {QString(60, u'沙'), {50, 50, 20}},
        // A double-byte character starting at byte 49 goes whole into the line.
        {u"a"_s + QString(40, u'沙'), {51, 30}},
        {QString(50, u'b'), {50}},
        {QString(), {0}},
    };
    for (const auto& c : cases) {
        const QStringList lines = COrderPreviewDlg::CutLines(c.text);
        // Lengths are counted in GBK bytes: one byte for 'a', two for 沙. With the leading 'a', 24
        // characters reach byte 49, the next brings the line to 51, and the remaining 15 make 30.
        QList<int> bytes;
        for (const QString& l : lines)
            bytes << text::gbkLength(l);
        EXPECT_EQ(bytes, c.lineBytes) << c.text.toStdString();
        EXPECT_EQ(lines.join(QString()), c.text);
    }
}

TEST(OrderPreview, FormShowsTheMappedCells)
{
    platform::Clock::setFixedNow(QDateTime(QDate(2008, 1, 5), QTime(9, 0)));
    Orders o;
    COrderPreviewDlg dlg;
    dlg.m_nRow = 1;
    const int map[][2] = {{ORDERFIELD_NUMBER, 1},   {ORDERFIELD_NAME, 2},
                          {ORDERFIELD_QUANTITY, 3}, {ORDERFIELD_REMARK, 4},
                          {ORDERFIELD_SPEC, 5},     {ORDERFIELD_FABRIC, 6},
                          {ORDERFIELD_REQUIREMENTS, 7}, {ORDERFIELD_DELIVERY, 8},
                          {ORDERFIELD_CUSTOMER, 9}};
    for (const auto& m : map)
        dlg.m_nColumnMap[m[0]] = m[1];
    o.cells[{1, 1}] = u"000123"_s;
    o.cells[{1, 2}] = u"三人沙发"_s;
    o.cells[{1, 3}] = u"2"_s;
    o.cells[{1, 4}] = QString(120, u'r');
    o.cells[{1, 5}] = u"2100*900"_s;
    o.cells[{1, 8}] = u"2008-1-20"_s;
    o.cells[{2, 5}] = u"1800*800"_s;
    o.cells[{2, 3}] = u"1"_s;
    dlg.m_strCustomer = u"张三"_s;

    COrderPreviewDlg::Form form = dlg.Layout(o.reader());
    EXPECT_EQ(textsAt(form, 70, 190, 300),
              (QStringList{u"190:"_s + QString(50, u'r'), u"210:"_s + QString(50, u'r'),
                           u"230:"_s + QString(20, u'r')}));
    // The customer column is mapped but its cell is empty, so the name comes from m_strCustomer.
    // Once the cell is filled further down, the cell wins.
    EXPECT_EQ(textsAt(form, 10, 30, 30), QStringList{u"30:客户:张三"_s});
    EXPECT_EQ(textsAt(form, 500, 30, 30), QStringList{u"30:No:000123"_s});
    EXPECT_EQ(textsAt(form, 210, 30, 30), QStringList{u"30:日期:2008年01月05日 "_s});
    EXPECT_EQ(textsAt(form, 70, 50, 50), QStringList{u"50:三人沙发"_s});
    EXPECT_EQ(textsAt(form, 570, 50, 50), QStringList{u"50:2008-1-20"_s});
    // Without the second row the band at y 70 holds only its sign-off label.
    EXPECT_TRUE(textsAt(form, 270, 70, 70).isEmpty());
    EXPECT_TRUE(textsAt(form, 470, 70, 70).isEmpty());

    o.cells[{1, 9}] = u"李四"_s;
    dlg.m_strNumberSuffix = u"2"_s;
    dlg.m_bSecondRow = 1;
    form = dlg.Layout(o.reader());
    EXPECT_EQ(textsAt(form, 10, 30, 30), QStringList{u"30:客户:李四"_s});
    EXPECT_EQ(textsAt(form, 500, 30, 30), QStringList{u"30:No:000123-2"_s});
    EXPECT_EQ(textsAt(form, 270, 70, 70), QStringList{u"70:1800*800"_s});
    EXPECT_EQ(textsAt(form, 470, 70, 70), QStringList{u"70:1"_s});
    EXPECT_EQ(form.lines.size(), 7 + 2 + 3 + 4 + 2);
}

TEST(OrderPreview, ReadsTheGridRow)
{
    CGridCtrl grid(3, 5, 1, 1);
    grid.SetItemText(2, 1, u"000777"_s);
    grid.SetItemText(2, 2, QString(120, u'z'));
    COrderPreviewDlg dlg;
    dlg.m_pGrid = &grid;
    dlg.m_nRow = 2;
    dlg.m_nColumnMap[ORDERFIELD_NUMBER] = 1;
    dlg.m_nColumnMap[ORDERFIELD_REMARK] = 2;
    // Column 4 is left empty in the grid, so here too the customer comes from m_strCustomer.
    dlg.m_nColumnMap[ORDERFIELD_CUSTOMER] = 4;
    dlg.m_strCustomer = u"门市"_s;
    const COrderPreviewDlg::Form form = dlg.Layout();
    EXPECT_EQ(textsAt(form, 500, 30, 30), QStringList{u"30:No:000777"_s});
    EXPECT_EQ(textsAt(form, 10, 30, 30), QStringList{u"30:客户:门市"_s});
    EXPECT_EQ(textsAt(form, 70, 190, 300),
              (QStringList{u"190:"_s + QString(50, u'z'), u"210:"_s + QString(50, u'z'),
                           u"230:"_s + QString(20, u'z')}));
    // Painting draws what the layout holds.
    dlg.resize(dlg.size());
    EXPECT_FALSE(dlg.grab().isNull());
}

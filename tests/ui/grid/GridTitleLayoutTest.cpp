#include "ui/grid/GridTitleLayout.h"
#include "platform/ui/ProgramFont.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TitleCase
{
    const char16_t* title;
    int columnWidth; // the header cell is the column less its two edge pixels
    int rowHeight;
    bool mayWrap;
    QStringList lines;
    int margin;
    bool cut;
};

class GridTitleLayoutTest : public ::testing::TestWithParam<TitleCase>
{
};

// In the program font a Chinese character is 12 pixels and a digit 6; the cell margin is a
// blank, 6 pixels.
TEST_P(GridTitleLayoutTest, SetsTheTitleInItsCell)
{
    const TitleCase& c = GetParam();
    const CTitleLayout layout = LayoutTitle(QString::fromUtf16(c.title), ui::ProgramFont(),
                                            c.columnWidth - 2, c.rowHeight - 2, 6, c.mayWrap);
    EXPECT_EQ(layout.lines, c.lines);
    EXPECT_EQ(layout.margin, c.margin);
    EXPECT_EQ(layout.cut, c.cut);
    if (layout.lines.size() > 1) {
        EXPECT_LE(int(layout.lines.size()) * layout.lineStep, c.rowHeight - 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Titles, GridTitleLayoutTest,
    ::testing::Values(
        // Fits between the margins: as always.
        TitleCase{u"仓库代号", 70, 29, true, {u"仓库代号"_s}, 6, false},
        // A day column: "10日" takes the margins rather than wrapping after "10".
        TitleCase{u"10日", 35, 29, true, {u"10日"_s}, 1, false},
        // Too wide for one line: two even lines in a one-line header row.
        TitleCase{u"仓库代号", 50, 29, true, {u"仓库"_s, u"代号"_s}, 1, false},
        TitleCase{u"工资每工时", 60, 29, true, {u"工资每"_s, u"工时"_s}, 1, false},
        // No room for a second line, or a format of one line: cut, and marked so.
        TitleCase{u"工资每工时", 60, 16, true, {u"工资每…"_s}, 1, true},
        TitleCase{u"仓库代号", 50, 29, false, {u"仓库…"_s}, 1, true},
        TitleCase{u"", 20, 29, true, {QString()}, 6, false}));

} // namespace

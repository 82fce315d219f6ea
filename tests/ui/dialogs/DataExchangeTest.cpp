#include "ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A form of four bindings in this order: 名称 (text), 数量 (number), 件数 (whole number), 赊帐
// (check); each member starts at a value the boxes do not show.
struct Form
{
    Form()
    {
        for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(quantity),
                           static_cast<QWidget*>(pieces), static_cast<QWidget*>(credit)})
            w->setParent(&window);
        exchange.Text(name, &strName);
        exchange.Number(quantity, &dQuantity);
        exchange.WholeNumber(pieces, &nPieces);
        exchange.Check(credit, &bCredit);
        window.show();
    }
    QWidget window;
    QLineEdit* name = new QLineEdit;
    QLineEdit* quantity = new QLineEdit;
    QLineEdit* pieces = new QLineEdit;
    QCheckBox* credit = new QCheckBox;
    QString strName = u"旧"_s;
    double dQuantity = -1;
    int nPieces = -1;
    int bCredit = 0;
    CDataExchange exchange;
};

TEST(DataExchange, ARefusedBoxIsToldFocusedAndItAndTheMembersAfterItKeepTheirValues)
{
    const struct
    {
        const char* what;
        QString quantity;
        QString pieces;
        QString told;     // "" when the reading goes through
        double dQuantity; // the members afterwards
        int nPieces;
        int bCredit;
    } cases[] = {
        {"numbers", u" 12.5 "_s, u"3"_s, {}, 12.5, 3, 1},
        {"negative and exponent", u"-2e1"_s, u"-4"_s, {}, -20, -4, 1},
        {"empty number", {}, u"3"_s, u"请键入一个数。"_s, -1, -1, 0},
        {"letters", u"abc"_s, u"3"_s, u"请键入一个数。"_s, -1, -1, 0},
        {"trailing letters", u"12a"_s, u"3"_s, u"请键入一个数。"_s, -1, -1, 0},
        {"comma", u"1,5"_s, u"3"_s, u"请键入一个数。"_s, -1, -1, 0},
        {"fraction in a whole number", u"7"_s, u"2.5"_s, u"请键入一个整数。"_s, 7, -1, 0},
        {"empty whole number", u"7"_s, {}, u"请键入一个整数。"_s, 7, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clear();
        Form f;
        f.name->setText(u"新"_s);
        f.quantity->setText(c.quantity);
        f.pieces->setText(c.pieces);
        f.credit->setChecked(true);
        EXPECT_EQ(f.exchange.Save(&f.window), c.told.isEmpty());
        EXPECT_EQ(MessageBox::shownTexts(), c.told.isEmpty() ? QStringList() : QStringList{c.told});
        EXPECT_EQ(f.strName, u"新"_s); // read before the refused box
        EXPECT_DOUBLE_EQ(f.dQuantity, c.dQuantity);
        EXPECT_EQ(f.nPieces, c.nPieces);
        EXPECT_EQ(f.bCredit, c.bCredit);
        if (!c.told.isEmpty()) {
            QWidget* refused = c.dQuantity == -1 ? f.quantity : f.pieces;
            EXPECT_EQ(f.window.focusWidget(), refused);
        }
    }
    MessageBox::clear();
}

TEST(DataExchange, LoadShowsTheMembersWithoutNotifyingAndSkipsTheBoxBeingTyped)
{
    Form f;
    QComboBox combo(&f.window);
    combo.setEditable(true);
    combo.addItems({u"现金"_s, u"赊帐"_s});
    QString payment = u"赊帐"_s;
    double total = 0.1 + 0.2;
    QLineEdit totalBox(&f.window);
    f.exchange.Text(&combo, &payment);
    f.exchange.Shown(&totalBox, &total);
    int edits = 0;
    QObject::connect(f.name, &QLineEdit::textChanged, [&] { ++edits; });
    f.quantity->setText(u"8."_s);
    f.dQuantity = 1234567.125;
    f.nPieces = 3;
    f.bCredit = 1;
    f.exchange.Load({f.quantity});
    EXPECT_EQ(f.name->text(), u"旧"_s);
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(f.quantity->text(), u"8."_s);
    EXPECT_EQ(f.pieces->text(), u"3"_s);
    EXPECT_TRUE(f.credit->isChecked());
    EXPECT_EQ(combo.currentText(), u"赊帐"_s);
    EXPECT_EQ(totalBox.text(), u"0.3"_s);

    f.exchange.Load();
    EXPECT_EQ(f.quantity->text(), u"1234567.125"_s);
    // A shown box is never read back: the member keeps its full value.
    totalBox.setText(u"abc"_s);
    EXPECT_TRUE(f.exchange.Save(&f.window));
    EXPECT_DOUBLE_EQ(total, 0.1 + 0.2);
}

// While a box is typed in, a number on its way ("-", ".", "2e") waits without a word and its
// member keeps its value; a text no digit can finish waits without a word too, and stops the
// reading there (it is told when the box is left or taken). Taken (no box named), the same texts
// are told as before, and a quantity must be above 0.
TEST(DataExchange, ANumberBeingTypedWaitsAndIsCheckedWhenTaken)
{
    enum Box { Number, Whole, Pieces };
    const struct
    {
        const char* what;
        Box box;
        QString text;
        bool typing;
        QString told;       // "" when nothing is told
        double member;      // the box's member afterwards (it starts at -1)
        bool stops = false; // the reading stops without a word
    } cases[] = {
        {"minus typed", Number, u"-"_s, true, {}, -1},
        {"point typed", Number, u"."_s, true, {}, -1},
        {"minus point typed", Number, u"-."_s, true, {}, -1},
        {"exponent typed", Number, u"2e"_s, true, {}, -1},
        {"emptied while typing", Number, {}, true, {}, -1},
        {"number typed", Number, u"-3"_s, true, {}, -3},
        {"letters typed", Number, u"-a"_s, true, {}, -1, true},
        {"minus taken", Number, u"-"_s, false, u"请键入一个数。"_s, -1},
        {"whole minus typed", Whole, u"-"_s, true, {}, -1},
        {"whole minus taken", Whole, u"-"_s, false, u"请键入一个整数。"_s, -1},
        {"whole fraction typed", Whole, u"2."_s, true, {}, -1, true},
        {"pieces zero typed", Pieces, u"0"_s, true, {}, 0},
        {"pieces zero taken", Pieces, u"0"_s, false, u"数量必须大于0！"_s, -1},
        {"pieces below zero taken", Pieces, u"-2"_s, false, u"数量必须大于0！"_s, -1},
        {"pieces minus typed", Pieces, u"-"_s, true, {}, -1},
        {"pieces taken", Pieces, u"0.5"_s, false, {}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clear();
        QWidget window;
        QLineEdit number(&window), whole(&window), pieces(&window);
        double dNumber = -1, dPieces = -1;
        int nWhole = -1;
        CDataExchange exchange;
        exchange.Number(&number, &dNumber);
        exchange.WholeNumber(&whole, &nWhole);
        exchange.Quantity(&pieces, &dPieces);
        window.show();
        number.setText(u"1"_s);
        whole.setText(u"1"_s);
        pieces.setText(u"1"_s);
        QLineEdit* boxes[] = {&number, &whole, &pieces};
        QLineEdit* box = boxes[c.box];
        box->setText(c.text);
        EXPECT_EQ(exchange.Save(&window, c.typing ? box : nullptr), c.told.isEmpty() && !c.stops);
        EXPECT_EQ(MessageBox::shownTexts(), c.told.isEmpty() ? QStringList() : QStringList{c.told});
        const double members[] = {dNumber, double(nWhole), dPieces};
        EXPECT_DOUBLE_EQ(members[c.box], c.member);
        EXPECT_EQ(box->text(), c.text); // never rewritten by a reading
        if (!c.told.isEmpty()) {
            EXPECT_EQ(window.focusWidget(), box);
        }
    }
    MessageBox::clear();
}

// A number box shows its member in 15 significant digits, whole numbers and fractions alike.
TEST(DataExchange, NumbersShowInFifteenSignificantDigits)
{
    const std::pair<double, QString> cases[] = {
        {0, u"0"_s},
        {-0.0, u"0"_s},
        {90, u"90"_s},
        {-3, u"-3"_s},
        {100000, u"100000"_s},
        {999999999999999, u"999999999999999"_s},
        {-123456789012345, u"-123456789012345"_s},
        {1e15, u"1e+15"_s},
        {0.1 + 0.2, u"0.3"_s},
        {2.5, u"2.5"_s},
        {1e-5, u"1e-05"_s},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(CDataExchange::NumberText(value), text) << value;
        EXPECT_EQ(CDataExchange::NumberText(value), QString::number(value, 'g', 15)) << value;
    }
}

TEST(DataExchange, ChecksStopAtTheFirstFailureAndFocusItsControl)
{
    MessageBox::clear();
    QWidget window;
    QLineEdit first(&window);
    QLineEdit second(&window);
    window.show();
    EXPECT_TRUE(RunChecks(&window, {{false, &first, u"甲"_s}, {false, &second, u"乙"_s}}));
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
    EXPECT_FALSE(RunChecks(
        &window, {{false, &first, u"甲"_s}, {true, &second, u"乙"_s}, {true, &first, u"丙"_s}}));
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"乙"_s});
    EXPECT_EQ(window.focusWidget(), &second);

    // Made one by one: a check after the failing one is never made; a disabled control keeps
    // the focus where it was.
    MessageBox::clear();
    first.setFocus();
    second.setEnabled(false);
    int made = 0;
    const QVector<std::function<CCheck()>> checks = {
        [&] {
            return CCheck{++made < 0, &first, u"甲"_s};
        },
        [&] {
            return CCheck{++made > 0, &second, u"乙"_s};
        },
        [&] {
            return CCheck{++made > 0, &first, u"丙"_s};
        },
    };
    EXPECT_FALSE(RunChecks(&window, checks));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"乙"_s});
    EXPECT_EQ(window.focusWidget(), &first);
    MessageBox::clear();
}

} // namespace

// The largest figure of a shop in a narrow box (a total or a balance): the box shows it whole,
// from its first digit, with two decimals where the box shows money.
TEST(DataExchange, FiguresAreShownWholeInNarrowBoxes)
{
    QWidget window;
    auto* shown = new QLineEdit(&window);
    auto* typed = new QLineEdit(&window);
    shown->setGeometry(10, 10, 80, 24);
    typed->setGeometry(10, 40, 80, 24);
    shown->setReadOnly(true);
    double value = 40288057261.3702;
    double balance = 646614815.52;
    CDataExchange exchange;
    exchange.Shown(shown, &value, [](double v) { return QString::number(v, 'f', 2); });
    exchange.Number(typed, &balance);
    window.show();
    exchange.Load();
    // A text set straight into the box later fits too.
    typed->setText(u"646614815.52"_s);
    for (QLineEdit* box : {shown, typed}) {
        const QString text = box->text();
        EXPECT_EQ(text, box == shown ? u"40288057261.37"_s : u"646614815.52"_s);
        if (box->isReadOnly()) { // a box typed in keeps the cursor where it is
            EXPECT_EQ(box->cursorPosition(), 0);
        }
        EXPECT_LE(QFontMetricsF(box->font()).horizontalAdvance(text), box->width() - 8)
            << text.toStdString();
        const QImage img = box->grab().toImage();
        int first = -1, last = -1;
        for (int x = 3; x < img.width() - 3; ++x)
            for (int y = 4; y < img.height() - 4; ++y)
                if (qGray(img.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        ASSERT_GE(first, 0);
        EXPECT_LE(first, 8) << text.toStdString(); // the first digit at the box's left
        EXPECT_LT(last, img.width() - 5) << text.toStdString();
    }
    // A short figure gets the box's own font back.
    const QFont before = typed->property("wholeFigureFont").value<QFont>();
    typed->setText(u"5"_s);
    EXPECT_EQ(typed->font(), before);
}

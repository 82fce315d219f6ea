#include "PictureBytes.h"
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "costing/ProductCostDlg.h"
#include "inventory/InventoryDlg.h"
#include "inventory/StockSlipDlg.h"
#include "masterdata/ProductCatalogDlg.h"
#include "platform/clock/Clock.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/PurchaseDlg.h"
#include "purchasing/PurchaseOrderLinesDlg.h"
#include "sales/SalesDlg.h"
#include "ui/DragTreeCtrl.h"
#include "ui/SplitterBar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// What a test sees of one dialog that shows the catalogue.
struct Dialog
{
    std::unique_ptr<ui::Dialog> dlg;
    std::function<int()> rows; // catalogue rows, title row included
    std::function<QString(int row)> name;
    std::function<int()> lines;          // the document's lines (title row included), -1: none
    std::function<void(int row)> click;  // the catalogue row clicked
    std::function<bool()> pictureLoaded; // the product picture the frame shows instead of the logo
    std::function<void(const QString&)> quantity; // the first line's 数量 cell typed
};

template <class Dlg> Dialog Document(std::unique_ptr<Dlg> dlg)
{
    dlg->initDialog();
    Dlg* d = dlg.get();
    return {std::move(dlg),
            [d] { return d->m_nCatalogueRows; },
            [d](int row) { return d->CatalogueText(row, 3); },
            [d] { return d->m_nLineRows; },
            [d](int row) { d->OnCatalogueClick(row); },
            [d] { return d->m_picture.IsLoaded(); },
            [d](const QString& text) { d->SetLineText(1, 7, text); }};
}

Dialog Purchase()
{
    return Document(std::make_unique<CPurchaseDlg>());
}

Dialog Sales()
{
    return Document(std::make_unique<CSalesDlg>());
}

Dialog StockSlip()
{
    auto dlg = std::make_unique<CStockSlipDlg>();
    dlg->m_nMode = 2;
    dlg->initDialog();
    CStockSlipDlg* d = dlg.get();
    return {std::move(dlg),
            [d] { return d->m_nCatalogueRowCount; },
            [d](int row) { return d->CatalogueText(row, u"产品名称"_s); },
            [d] { return d->m_nLineRowCount; },
            [d](int row) { d->OnCatalogueClick(row); },
            [d] { return d->m_picture.IsLoaded(); },
            [d](const QString& text) { d->SetLineText(1, u"数量"_s, text); }};
}

Dialog Cost()
{
    auto dlg = std::make_unique<CProductCostDlg>();
    dlg->initDialog();
    CProductCostDlg* d = dlg.get();
    return {std::move(dlg),
            [d] { return d->m_productGrid.GetRowCount(); },
            [d](int row) { return d->m_productGrid.GetItemText(row, 3); },
            [] { return -1; },
            [d](int row) { d->m_productGrid.SetFocusCell(row, 3); },
            [] { return false; },
            {}};
}

// A shop with one warehouse and two products: 书桌 with a picture, 椅子 with the remark
// "xxABCxx"; the clock on 3 May 2012.
class DocumentDialogsFixture
{
protected:
    DocumentDialogsFixture()
    {
        platform::Clock::setFixedNow(QDateTime(QDate(2012, 5, 3), QTime(9, 12, 0)));
        MessageBox::clear();
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.rights = RIGHTS_ADMIN;
        options.simpleEdition = 0; // a click takes the product at once
        options.warehouses = {{u"001"_s, u"仓库一"_s}};
        options.warehouseCode = u"001"_s;
        options.warehouseName = u"仓库一"_s;
        m_shop = std::make_unique<ShopFixture>(options);
        const struct
        {
            QString name;
            QString remark;
            QByteArray picture;
        } products[] = {{u"书桌"_s, {}, PictureBytes()}, {u"椅子"_s, u"xxABCxx"_s, {}}};
        int serial = 0;
        for (const auto& p : products) {
            db::Recordset rs(m_shop->connection(), u"SELECT * FROM 产品 WHERE 1=0"_s);
            rs.addNew();
            rs.setValue(u"产品类别"_s, u"仓库一家具"_s);
            rs.setValue(u"产品名称"_s, p.name);
            rs.setValue(u"单位"_s, u"张"_s);
            rs.setValue(u"最后进价"_s, 10);
            rs.setValue(u"零售价"_s, 20);
            rs.setValue(u"仓库代号"_s, u"001"_s);
            rs.setValue(u"仓库数"_s, 5);
            rs.setValue(u"库存数"_s, 5);
            rs.setValue(u"序号"_s, ++serial);
            if (!p.remark.isEmpty())
                rs.setValue(u"备注"_s, p.remark);
            if (!p.picture.isEmpty())
                rs.setValue(u"图片"_s, p.picture);
            rs.update();
        }
        text::writeLines(m_shop->file(u"产品类别.txt"_s), {u"全部"_s, u" 仓库一"_s, u"  家具"_s});
    }
    ~DocumentDialogsFixture()
    {
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    std::unique_ptr<ShopFixture> m_shop;
};

struct PaneCase
{
    const char* dialog;
    Dialog (*open)();
    // Whether the first product's picture (书桌 has one) shows once the dialog has opened, and
    // whether it still shows after a search that found only 椅子, which has none.
    bool pictureAtOpening;
    bool pictureAfterSearch;
    // Whether a picture still shows after a product was taken and a search then found nothing.
    bool pictureAfterNothingFound;
};

class CataloguePaneTest : public DocumentDialogsFixture, public ::testing::TestWithParam<PaneCase>
{
};

// The catalogue of every dialog that shows one: the products in 序号 order, 查找 keeping the rows
// that hold the typed text in any field (the remark too), a click taking the product, and the
// picture frame showing the first product's picture where the dialog shows one.
TEST_P(CataloguePaneTest, ListsSearchesTakesAndShowsThePicture)
{
    const PaneCase& c = GetParam();
    Dialog d = c.open();
    ASSERT_FALSE(d.dlg->isEnded()) << MessageBox::shownTexts().join(u'|').toStdString();
    d.dlg->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(d.rows(), 3);
    EXPECT_EQ(d.name(1), u"书桌"_s);
    EXPECT_EQ(d.name(2), u"椅子"_s);
    EXPECT_EQ(d.pictureLoaded(), c.pictureAtOpening);

    // An empty search changes nothing.
    auto* search = d.dlg->findChild<QLineEdit*>(u"searchEdit"_s);
    auto* find = d.dlg->findChild<QPushButton*>(u"findButton"_s);
    ASSERT_NE(search, nullptr);
    ASSERT_NE(find, nullptr);
    search->clear();
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_EQ(d.rows(), 3);

    search->setText(u"ABC"_s);
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_EQ(d.rows(), 2);
    EXPECT_EQ(d.name(1), u"椅子"_s);
    EXPECT_EQ(d.pictureLoaded(), c.pictureAfterSearch);

    search->setText(u"无此产品"_s);
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_EQ(d.rows(), 1);

    search->setText(u"书"_s);
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_EQ(d.rows(), 2);
    if (d.lines() >= 0) {
        const int before = d.lines();
        d.click(1);
        EXPECT_EQ(d.lines(), before + 1);
    }

    search->setText(u"无此产品"_s);
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_EQ(d.rows(), 1);
    EXPECT_EQ(d.pictureLoaded(), c.pictureAfterNothingFound);
    d.dlg->hide();
}

// The dialogs with splitter bars first; the cost dialog has none.
const PaneCase kPaneCases[] = {
    {"purchase", &Purchase, true, true, true},
    {"sales", &Sales, true, true, false},
    {"stockslip", &StockSlip, false, false, false},
    {"cost", &Cost, false, false, false},
};
const PaneCase* const kWithSplitters = kPaneCases + 3;

std::string paneCaseName(const ::testing::TestParamInfo<PaneCase>& param)
{
    return param.param.dialog;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CataloguePaneTest, ::testing::ValuesIn(kPaneCases), paneCaseName);

class CatalogueSplittersTest : public DocumentDialogsFixture,
                               public ::testing::TestWithParam<PaneCase>
{
};

// The bars between the tree and the lists and between the catalogue and the lines lengthen with
// the dialog, and shorten again, wherever a drag has put them.
TEST_P(CatalogueSplittersTest, BarsFollowTheDialogSize)
{
    Dialog d = GetParam().open();
    ASSERT_FALSE(d.dlg->isEnded());
    d.dlg->show();
    d.dlg->resize(d.dlg->size() + QSize(10, 10));
    QCoreApplication::processEvents();
    const QList<CSplitterBar*> bars = d.dlg->findChildren<CSplitterBar*>();
    ASSERT_EQ(bars.size(), 2);
    CSplitterBar* vertical = bars[0]->orientation() == SPLITBAR_VERTICAL ? bars[0] : bars[1];
    CSplitterBar* horizontal = vertical == bars[0] ? bars[1] : bars[0];
    ASSERT_EQ(horizontal->orientation(), SPLITBAR_HORIZONTAL);
    Q_EMIT vertical->moved(30);
    Q_EMIT horizontal->moved(20);
    const QRect v = vertical->geometry();
    const QRect h = horizontal->geometry();

    d.dlg->resize(d.dlg->size() + QSize(300, 200));
    QCoreApplication::processEvents();
    EXPECT_EQ(vertical->geometry(), v.adjusted(0, 0, 0, 200));
    EXPECT_EQ(horizontal->geometry(), h.adjusted(0, 0, 300, 0));

    d.dlg->resize(d.dlg->size() - QSize(300, 200));
    QCoreApplication::processEvents();
    EXPECT_EQ(vertical->geometry(), v);
    EXPECT_EQ(horizontal->geometry(), h);
    d.dlg->hide();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CatalogueSplittersTest,
                         ::testing::ValuesIn(kPaneCases, kWithSplitters), paneCaseName);

// The catalogue pane of one dialog and how the dialog reports a click on its catalogue.
struct PaneDialog
{
    std::unique_ptr<ui::Dialog> dlg;
    CCataloguePane* pane = nullptr;
    CGridCtrl* grid = nullptr;
    std::function<void(int row)> click; // as the grid reports a click on the row's third cell
    std::function<int()> lines;         // the document's lines (title row included), -1: none
};

template <class Dlg> PaneDialog PaneOf(std::unique_ptr<Dlg> dlg, CGridCtrl& grid)
{
    PaneDialog d;
    d.pane = &dlg->m_pane;
    d.grid = &grid;
    d.lines = [] { return -1; };
    d.dlg = std::move(dlg);
    return d;
}

PaneDialog PurchasePane()
{
    auto dlg = std::make_unique<CPurchaseDlg>();
    dlg->initDialog();
    CPurchaseDlg* d = dlg.get();
    PaneDialog p = PaneOf(std::move(dlg), d->m_gridCatalogue);
    p.click = [d](int row) { d->OnCatalogueClick(row); };
    p.lines = [d] { return d->m_nLineRows; };
    return p;
}

PaneDialog SalesPane()
{
    auto dlg = std::make_unique<CSalesDlg>();
    dlg->initDialog();
    CSalesDlg* d = dlg.get();
    PaneDialog p = PaneOf(std::move(dlg), d->m_gridCatalogue);
    p.click = [d](int row) { d->OnCatalogueClick(row); };
    p.lines = [d] { return d->m_nLineRows; };
    return p;
}

PaneDialog StockSlipPane()
{
    auto dlg = std::make_unique<CStockSlipDlg>();
    dlg->m_nMode = 2;
    dlg->initDialog();
    CStockSlipDlg* d = dlg.get();
    PaneDialog p = PaneOf(std::move(dlg), d->m_gridCatalogue);
    p.click = [d](int row) { d->OnCatalogueClick(row); };
    p.lines = [d] { return d->m_nLineRowCount; };
    return p;
}

PaneDialog CostPane()
{
    auto dlg = std::make_unique<CProductCostDlg>();
    dlg->initDialog();
    CProductCostDlg* d = dlg.get();
    PaneDialog p = PaneOf(std::move(dlg), d->m_productGrid);
    p.click = [d](int row) { d->m_productGrid.SetFocusCell(row, 3); };
    return p;
}

PaneDialog InventoryPane()
{
    auto dlg = std::make_unique<CInventoryDlg>();
    dlg->initDialog();
    CInventoryDlg* d = dlg.get();
    PaneDialog p = PaneOf(std::move(dlg), d->m_grid);
    p.click = [d](int row) { d->OnGridClick(row, 3); };
    return p;
}

PaneDialog CataloguePane()
{
    auto dlg = std::make_unique<CProductCatalogDlg>();
    dlg->initDialog();
    CProductCatalogDlg* d = dlg.get();
    PaneDialog p = PaneOf(std::move(dlg), d->m_grid);
    p.click = [d](int row) { d->OnGridFocusChanged(row, 3); };
    return p;
}

// The purchase-order lines dialog takes a clicked product under the order whose lines it shows:
// one order of the day, chosen.
PaneDialog OrderLinesPane()
{
    theApp.m_pConnection->execute(
        u"INSERT INTO 采购单 (采购单编码, 日期, 仓库代号, 备注) VALUES (1, ?, '001', '')"_s,
        {platform::Clock::now()});
    auto dlg = std::make_unique<CPurchaseOrderLinesDlg>();
    dlg->initDialog();
    CPurchaseOrderLinesDlg* d = dlg.get();
    d->OnOrderClick(1);
    PaneDialog p = PaneOf(std::move(dlg), d->m_gridCatalogue);
    p.click = [d](int row) { d->OnCatalogueClick(row); };
    p.lines = [d] { return d->m_nLineRows; };
    return p;
}

// The grid column titled 产品编码.
int codeColumn(const CGridCtrl& grid)
{
    for (int c = 0; c < grid.GetColumnCount(); ++c) {
        if (grid.GetItemText(0, c) == u"产品编码"_s)
            return c;
    }
    return -1;
}

using Focus = CCataloguePane::SearchFocus;

struct SharedPaneCase
{
    const char* dialog;
    PaneDialog (*open)();
    Focus focus;               // where 查找 leaves the focus
    MessageBox::Icon codeIcon; // of the box telling a clicked product without a code
};

class SharedPaneTest : public DocumentDialogsFixture,
                       public ::testing::TestWithParam<SharedPaneCase>
{
};

// 查找 in every dialog on the pane (whose catalogue lies on pale yellow): an empty search box does
// nothing; a search that finds products, and one that finds none, leave the focus where the
// dialog has always put it.
TEST_P(SharedPaneTest, FindLeavesTheFocusWhereTheDialogPutsIt)
{
    const SharedPaneCase& c = GetParam();
    PaneDialog d = c.open();
    ASSERT_FALSE(d.dlg->isEnded()) << MessageBox::shownTexts().join(u'|').toStdString();
    d.dlg->show();
    QCoreApplication::processEvents();
    QLineEdit* search = d.pane->SearchEdit();
    ASSERT_NE(search, nullptr);
    ASSERT_NE(d.pane->FindButton(), nullptr);
    EXPECT_EQ(search->window(), d.dlg.get());
    EXPECT_EQ(d.grid->m_crBack, QColor(255, 255, 224));

    const int listed = d.grid->GetRowCount();
    search->clear();
    d.grid->setFocus();
    d.pane->OnFind();
    EXPECT_EQ(d.grid->GetRowCount(), listed);
    EXPECT_EQ(d.dlg->focusWidget(), d.grid);

    const struct
    {
        QString text;
        bool found;
    } searches[] = {{u"ABC"_s, true}, {u"无此产品"_s, false}};
    for (const auto& s : searches) {
        SCOPED_TRACE(s.text.toStdString());
        search->setText(s.text);
        d.grid->setFocus();
        QTest::mouseClick(d.pane->FindButton(), Qt::LeftButton);
        EXPECT_EQ(d.grid->GetRowCount() > 1, s.found);
        const bool onBox = c.focus == Focus::Box || c.focus == Focus::BoxSelected ||
                           (c.focus == Focus::BoxWhenNoneFound && !s.found);
        EXPECT_EQ(d.dlg->focusWidget() == search, onBox);
        EXPECT_EQ(search->selectedText(), c.focus == Focus::BoxSelected ? s.text : QString());
    }
    d.dlg->hide();
}

class PaneClickTest : public SharedPaneTest
{
};

// A click on the catalogue: the title row and rows past the last do nothing; a product whose
// code cell is empty is told with the dialog's icon and taken nowhere; a product with a code is
// taken without a word.
TEST_P(PaneClickTest, TellsAProductWithoutACodeAndIgnoresRowsOutsideTheList)
{
    const SharedPaneCase& c = GetParam();
    PaneDialog d = c.open();
    ASSERT_FALSE(d.dlg->isEnded()) << MessageBox::shownTexts().join(u'|').toStdString();
    d.dlg->show();
    QCoreApplication::processEvents();
    const int rows = d.grid->GetRowCount();
    ASSERT_EQ(rows, 3);
    const int code = codeColumn(*d.grid);
    ASSERT_GT(code, 0);
    const int lines = d.lines();

    MessageBox::clear();
    d.click(0);
    d.click(rows);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(d.lines(), lines);

    d.grid->SetItemText(1, code, QString());
    d.click(1);
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, u"编码为空，请检查数据"_s);
    EXPECT_EQ(shown[0].caption, u"提示"_s);
    EXPECT_EQ(shown[0].icon, c.codeIcon);
    EXPECT_EQ(d.lines(), lines);

    MessageBox::clear();
    d.click(2);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    if (lines >= 0) {
        EXPECT_EQ(d.lines(), lines + 1);
    }
    d.dlg->hide();
}

const SharedPaneCase kSharedPaneCases[] = {
    {"purchase", &PurchasePane, Focus::Box, MessageBox::Icon::Information},
    {"sales", &SalesPane, Focus::Box, MessageBox::Icon::None},
    {"stockslip", &StockSlipPane, Focus::BoxWhenNoneFound, MessageBox::Icon::None},
    {"inventory", &InventoryPane, Focus::Stays, MessageBox::Icon::None},
    {"catalogue", &CataloguePane, Focus::BoxSelected, MessageBox::Icon::None},
    {"cost", &CostPane, Focus::Stays, MessageBox::Icon::None},
};
// The cost dialog's list has no splitter bar and looks at no product code on a click.
const SharedPaneCase* const kCostCase = std::end(kSharedPaneCases) - 1;

std::string sharedPaneCaseName(const ::testing::TestParamInfo<SharedPaneCase>& param)
{
    return param.param.dialog;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SharedPaneTest, ::testing::ValuesIn(kSharedPaneCases),
                         sharedPaneCaseName);
INSTANTIATE_TEST_SUITE_P(Dialogs, PaneClickTest,
                         ::testing::ValuesIn(std::begin(kSharedPaneCases), kCostCase),
                         sharedPaneCaseName);

// Catalogues without a search row or splitter bars.
const SharedPaneCase kClickOnlyCases[] = {
    {"orderlines", &OrderLinesPane, Focus::Stays, MessageBox::Icon::None},
};
INSTANTIATE_TEST_SUITE_P(ClickOnly, PaneClickTest, ::testing::ValuesIn(kClickOnlyCases),
                         sharedPaneCaseName);

class PaneBarsTest : public SharedPaneTest
{
};

// The pane's own part of a drag, whatever the dialog adds: the vertical bar widens the tree and
// narrows the catalogue and the search box from the left; the horizontal one, where there is
// one, makes the catalogue taller.
TEST_P(PaneBarsTest, DragsTradeWidthBetweenTheTreeAndTheCatalogue)
{
    PaneDialog d = GetParam().open();
    ASSERT_FALSE(d.dlg->isEnded());
    d.dlg->show();
    d.dlg->resize(d.dlg->size() + QSize(10, 10));
    QCoreApplication::processEvents();
    ASSERT_NE(d.pane->Vertical().parentWidget(), nullptr);
    QWidget* tree = d.pane->Tree();
    QWidget* search = d.pane->SearchEdit();
    const QRect treeBefore = tree->geometry();
    const QRect gridBefore = d.grid->geometry();
    const QRect searchBefore = search->geometry();

    Q_EMIT d.pane->Vertical().moved(30);
    EXPECT_EQ(tree->geometry(), treeBefore.adjusted(0, 0, 30, 0));
    EXPECT_EQ(d.grid->geometry(), gridBefore.adjusted(30, 0, 0, 0));
    EXPECT_EQ(search->geometry().left(), searchBefore.left() + 30);

    if (d.pane->Horizontal().parentWidget()) {
        Q_EMIT d.pane->Horizontal().moved(20);
        EXPECT_EQ(d.grid->geometry(), gridBefore.adjusted(30, 0, 0, 20));
    }
    d.dlg->hide();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PaneBarsTest,
                         ::testing::ValuesIn(std::begin(kSharedPaneCases), kCostCase),
                         sharedPaneCaseName);

struct ContinueCase
{
    const char* what;
    Dialog (*open)();
    QString lineTable;
    QString cell; // typed into the first line's 数量, or
    QString box;  // the number box given `typed`
    QString typed;
    QString told;
};

class ContinueChecksTest : public DocumentDialogsFixture,
                           public ::testing::TestWithParam<ContinueCase>
{
};

// 继续 with a refused cell or number box tells it before any question (a total counting the
// refused value as 0 is never quoted), focuses a refused box, and writes nothing.
TEST_P(ContinueChecksTest, TellsARefusedCellOrBoxBeforeAskingAnything)
{
    const ContinueCase& c = GetParam();
    Dialog d = c.open();
    ASSERT_FALSE(d.dlg->isEnded());
    d.dlg->show();
    d.click(2);
    ASSERT_EQ(d.lines(), 2);
    // Cash, so that no partner is needed.
    if (auto* cash = d.dlg->findChild<QCheckBox*>(u"cashCheck"_s))
        cash->click();
    QLineEdit* box = c.box.isEmpty() ? nullptr : d.dlg->findChild<QLineEdit*>(c.box);
    if (box)
        box->setText(c.typed);
    else
        d.quantity(c.cell);
    const int ledgerRows = countOf(*theApp.m_pConnection, u"收支明细表"_s);
    MessageBox::clear();
    MessageBox::queueAnswer(ui::IDYES);
    PressButton(d.dlg.get(), u"continueButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.told});
    if (box) {
        EXPECT_EQ(d.dlg->focusWidget(), box);
    }
    EXPECT_EQ(d.lines(), 2);
    EXPECT_TRUE(d.dlg->findChild<QPushButton*>(u"continueButton"_s)->isEnabled());
    EXPECT_EQ(countOf(*theApp.m_pConnection, c.lineTable), 0);
    EXPECT_EQ(countOf(*theApp.m_pConnection, u"收支明细表"_s), ledgerRows);
    d.dlg->hide();
}

const QString kNoNumber = u"请键入一个数。"_s;
const ContinueCase kContinueCases[] = {
    {"purchase_quantity", &Purchase, u"进货明细"_s, u"abc"_s, {}, {}, u"abc数字中有非法字符！"_s},
    {"purchase_quantity_digits",
     &Purchase,
     u"进货明细"_s,
     u"1x"_s,
     {},
     {},
     u"1x数字中有非法字符！"_s},
    {"purchase_other", &Purchase, u"进货明细"_s, {}, u"otherEdit"_s, u"abc"_s, kNoNumber},
    {"purchase_other_empty", &Purchase, u"进货明细"_s, {}, u"otherEdit"_s, {}, kNoNumber},
    {"purchase_advance", &Purchase, u"进货明细"_s, {}, u"advanceEdit"_s, u"abc"_s, kNoNumber},
    {"sales_quantity", &Sales, u"销货明细"_s, u"abc"_s, {}, {}, u"abc数字中有非法字符！"_s},
    {"sales_other", &Sales, u"销货明细"_s, {}, u"otherExpenseEdit"_s, u"abc"_s, kNoNumber},
    {"sales_income_empty", &Sales, u"销货明细"_s, {}, u"otherIncomeEdit"_s, {}, kNoNumber},
    {"sales_advance", &Sales, u"销货明细"_s, {}, u"advanceEdit"_s, u"1,5"_s, kNoNumber},
    {"slip_quantity",
     &StockSlip,
     u"出入库明细"_s,
     u"abc"_s,
     {},
     {},
     u"数量:abc数据中有非法字符!"_s},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, ContinueChecksTest, ::testing::ValuesIn(kContinueCases),
                         [](const ::testing::TestParamInfo<ContinueCase>& param) {
                             return std::string(param.param.what);
                         });

} // namespace

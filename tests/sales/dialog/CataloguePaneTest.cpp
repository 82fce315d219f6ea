/*
 * Runs one scenario of listing, searching and clicking over four dialogs that show a product
 * catalogue. Each case opens its dialog and returns it together with closures that read and click
 * its catalogue, so the test body never names a dialog class. The fixture builds the shop, its two
 * products and the category file first, and the test body opens the dialog only after that.
 * Message boxes are recorded in shared state, which is cleared before and after each run.
 */
#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "costing/ProductCostDlg.h"
#include "inventory/StockSlipDlg.h"
#include "platform/clock/Clock.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/PurchaseDlg.h"
#include "sales/SalesDlg.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// What a test sees of one dialog's catalogue.
struct Catalogue
{
    std::function<int()> rows; // title row included
    std::function<QString(int row)> name;
    std::function<int()> lines;          // the document's lines (title row included), -1: none
    std::function<void(int row)> click;  // the catalogue row clicked
    std::function<bool()> pictureLoaded; // the product picture the frame shows instead of the logo
};

struct PaneCase
{
    const char* dialog;
    // Returns the owner and the closures as a pair, because the closures work only while that
    // dialog lives.
    std::function<std::pair<std::unique_ptr<ui::Dialog>, Catalogue>()> open;
    // Whether the first product's picture (书桌 has one) shows once the dialog has opened, and
    // whether it still shows after a search that found only 椅子, which has none.
    bool pictureAtOpening;
    bool pictureAfterSearch;
};

// Serves the dialogs that share these member names, purchase and sales. The closures capture the
// raw pointer, so the result must not outlive the dialog. Column 3 is where the test expects the
// product name.
template <class Dlg> Catalogue DocumentCatalogue(Dlg* d)
{
    return {[d] { return d->m_nCatalogueRows; }, [d](int row) { return d->CatalogueText(row, 3); },
            [d] { return d->m_nLineRows; }, [d](int row) { d->OnCatalogueClick(row); },
            [d] { return d->m_picture.IsLoaded(); }};
}

// Holds functions rather than dialogs, since the table is built before any fixture has made a
// shop.
const PaneCase kCases[] = {
    {"purchase",
     [] {
         auto dlg = std::make_unique<CPurchaseDlg>();
         dlg->initDialog();
         Catalogue c = DocumentCatalogue(dlg.get());
         // Moving the unique_ptr passes on ownership but leaves the dialog where it is, so the
         // pointer held by the closures stays valid.
         return std::make_pair(std::unique_ptr<ui::Dialog>(std::move(dlg)), c);
     },
     true, true},
    {"sales",
     [] {
         auto dlg = std::make_unique<CSalesDlg>();
         dlg->initDialog();
         Catalogue c = DocumentCatalogue(dlg.get());
         return std::make_pair(std::unique_ptr<ui::Dialog>(std::move(dlg)), c);
     },
     true, true},
    {"stock slip",
     [] {
         auto dlg = std::make_unique<CStockSlipDlg>();
         // Set ahead of initDialog, so the mode is already in place while the dialog initialises.
         dlg->m_nMode = 2;
         dlg->initDialog();
         CStockSlipDlg* d = dlg.get();
         Catalogue c{[d] { return d->m_nCatalogueRowCount; },
                     [d](int row) { return d->CatalogueText(row, u"产品名称"_s); },
                     [d] { return d->m_nLineRowCount; }, [d](int row) { d->OnCatalogueClick(row); },
                     [d] { return d->m_picture.IsLoaded(); }};
         return std::make_pair(std::unique_ptr<ui::Dialog>(std::move(dlg)), c);
     },
     false, false},
    {"cost",
     [] {
         auto dlg = std::make_unique<CProductCostDlg>();
         dlg->initDialog();
         CProductCostDlg* d = dlg.get();
         // Here a click is a move of the grid's focus cell. The -1 makes the test skip its click
         // step, and the constant false agrees with both picture flags of this case.
         Catalogue c{[d] { return d->m_productGrid.GetRowCount(); },
                     [d](int row) { return d->m_productGrid.GetItemText(row, 3); },
                     [] { return -1; }, [d](int row) { d->m_productGrid.SetFocusCell(row, 3); },
                     [] { return false; }};
         return std::make_pair(std::unique_ptr<ui::Dialog>(std::move(dlg)), c);
     },
     false, false},
};

class CataloguePaneTest : public ::testing::TestWithParam<PaneCase>
{
protected:
    void SetUp() override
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
        // A small image encoded to PNG in memory, so the product gets real picture bytes without a
        // file on disk.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // ABC stands only inside the second product's remark, so a search for it succeeds only if
        // remarks are searched, and not just from their start.
        const struct
        {
            QString name;
            QString remark;
            QByteArray picture;
        } products[] = {{u"书桌"_s, {}, png}, {u"椅子"_s, u"xxABCxx"_s, {}}};
        int serial = 0;
        for (const auto& p : products) {
            // The condition matches no row: the recordset serves only to append one.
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
            // Gives 1 to 书桌 and 2 to 椅子, the order in which the test expects rows 1 and 2.
            rs.setValue(u"序号"_s, ++serial);
            if (!p.remark.isEmpty())
                rs.setValue(u"备注"_s, p.remark);
            if (!p.picture.isEmpty())
                rs.setValue(u"图片"_s, p.picture);
            rs.update();
        }
        // Each line is indented one space deeper than the one before. The products' 产品类别 value,
        // 仓库一家具, is the last two names joined without the spaces.
        text::writeLines(m_shop->file(u"产品类别.txt"_s), {u"全部"_s, u" 仓库一"_s, u"  家具"_s});
    }
    void TearDown() override
    {
        ui::Dialog::clearTestSeam();
        MessageBox::clear();
    }

    std::unique_ptr<ShopFixture> m_shop;
};

// The catalogue of every dialog that shows one: the products in 序号 order, 查找 keeping the rows
// that hold the typed text in any field (the remark too), a click taking the product, and the
// picture frame showing the first product's picture where the dialog shows one.
TEST_P(CataloguePaneTest, ListsSearchesTakesAndShowsThePicture)
{
    const PaneCase& c = GetParam();
    auto [dlg, catalogue] = c.open();
    // A dialog that has already ended cannot be tested further; the recorded messages are printed
    // to help tell why.
    ASSERT_FALSE(dlg->isEnded()) << MessageBox::shownTexts().join(u'|').toStdString();
    dlg->show();
    QCoreApplication::processEvents();
    // The title row plus the two products.
    ASSERT_EQ(catalogue.rows(), 3);
    EXPECT_EQ(catalogue.name(1), u"书桌"_s);
    EXPECT_EQ(catalogue.name(2), u"椅子"_s);
    EXPECT_EQ(catalogue.pictureLoaded(), c.pictureAtOpening);

    // An empty search changes nothing.
    auto* search = dlg->findChild<QLineEdit*>(u"searchEdit"_s);
    auto* find = dlg->findChild<QPushButton*>(u"findButton"_s);
    ASSERT_NE(search, nullptr);
    ASSERT_NE(find, nullptr);
    search->clear();
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_EQ(catalogue.rows(), 3);

    // Leaves the title row and 椅子, hence 2 rows. Purchase and sales are expected to keep showing a
    // picture even though 椅子 has none.
    search->setText(u"ABC"_s);
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_EQ(catalogue.rows(), 2);
    EXPECT_EQ(catalogue.name(1), u"椅子"_s);
    EXPECT_EQ(catalogue.pictureLoaded(), c.pictureAfterSearch);

    // With no match the title row remains, so the count is 1 and not 0.
    search->setText(u"无此产品"_s);
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_EQ(catalogue.rows(), 1);

    // Finding 书桌 straight after an empty result shows that a search starts from all products and
    // does not narrow the previous list.
    search->setText(u"书"_s);
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_EQ(catalogue.rows(), 2);
    if (catalogue.lines() >= 0) {
        // Compared with the count before the click, so the check does not depend on how many lines
        // a new document starts with.
        const int before = catalogue.lines();
        catalogue.click(1);
        EXPECT_EQ(catalogue.lines(), before + 1)
            << MessageBox::shownTexts().join(u'|').toStdString();
    }
    // Covers the whole run, as nothing clears the messages after SetUp: neither the empty search
    // nor the later steps may have asked for input.
    EXPECT_TRUE(MessageBox::shownTexts().filter(u"请键入"_s).isEmpty());
    dlg->hide();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CataloguePaneTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PaneCase>& param) {
                             // GoogleTest allows no spaces in a parameter name, so "stock slip"
                             // becomes "stockslip". The names must also stay unique within the
                             // suite.
                             QString name = QString::fromLatin1(param.param.dialog);
                             name.remove(u' ');
                             return name.toStdString();
                         });

} // namespace

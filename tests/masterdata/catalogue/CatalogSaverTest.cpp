/*
 * Tests how edited product rows get back into the table. A saver turns records into rows of cell
 * texts, remembers them as loaded, and on a save compares the edited rows with that memory, so
 * that only differences are written and changes made elsewhere survive. The list tests therefore
 * keep one order: insert products, fill the list, often change the table with direct SQL as
 * another workstation would, edit cells by position, save, and read the columns back. The calls
 * that add, change, delete, renumber or plan a product write to the table themselves, without a
 * SaveRows.
 */
#include "masterdata/rules/CatalogSaver.h"
#include "CatalogFixture.h"
#include "PipeWatch.h"
#include "core/ProductPicture.h"
#include "platform/db/DbError.h"
#include "platform/ui/MessageBox.h"
#include "posting/Report.h"

#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class CatalogSaverTest : public CatalogFixture
{
protected:
    // The rows of the whole table in 序号 order, remembered as the list was filled.
    QVector<QStringList> fill(CCatalogSaver& saver)
    {
        QVector<QStringList> rows;
        // The remembered rows are what a later SaveRows compares with, so the old ones go before
        // the table is read again.
        saver.ClearLoaded();
        db::Recordset rs(connection(), u"SELECT * FROM 产品 Where 1=1  Order by 序号"_s);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            rows.append(saver.RowFromRecord(rs));
            saver.RememberLoaded(rows.last());
        }
        return rows;
    }
    // A filled form with no prices. The two quantities differ, 5 and 2.5, so a stock of 7.5 can
    // only be their sum.
    CProductFields sofa()
    {
        CProductFields f;
        f.category = u"一号仓沙发"_s;
        f.name = u"沙发"_s;
        f.unit = u"套"_s;
        f.factor1 = u"1"_s;
        f.factor2 = u"1"_s;
        f.shopQty = u"5"_s;
        f.warehouseQty = u"2.5"_s;
        f.warehouseCode = u"001"_s;
        return f;
    }
};

TEST_P(CatalogSaverTest, FieldsByPosition)
{
    CCatalogSaver saver(connection());
    ASSERT_EQ(saver.FieldCount(), 32);
    // The tests below address cells by these numbers. A row has one cell more than FieldCount(),
    // 33 in all, and 序号 names both cell 0 and cell 28; cell 28 is the one that carries the serial
    // number.
    const QList<QPair<int, QString>> positions = {
        {0, u"序号"_s},      {1, u"产品编码"_s}, {2, u"产品类别"_s}, {3, u"产品名称"_s},
        {15, u"库存数"_s},   {16, u"门店数"_s},  {17, u"仓库数"_s},  {26, u"颜色"_s},
        {27, u"仓库代号"_s}, {28, u"序号"_s},    {32, u"出库金额"_s}};
    for (const auto& [p, name] : positions)
        EXPECT_EQ(saver.FieldNames()[p], name) << p;
}

// A walk reads each cell as GetFieldText shows it, whatever the column holds.
TEST_P(CatalogSaverTest, RowReaderShowsWhatGetFieldTextShows)
{
    // Each entry is applied to a product of its own and mixes NULL, zero, negative, very small,
    // very large and padded values, the places where two ways of formatting a cell would drift
    // apart.
    const QStringList updates = {
        u"零售价=2.5, 最后进价=-0.00001, 批发价=1e20, 门店数=0.12345, 仓库数=3"_s,
        u"零售价=NULL, 系数1=7, 系数2=NULL, 备注='留言  ', 产品名称='  前空'"_s,
        u"成本价=12, 序号=7, 入库数=NULL, 颜色=NULL"_s,
        u"系数1=0, 上期盘存=123456789.98765, 出库金额=-2.50005"_s,
    };
    for (int i = 0; i < updates.size(); ++i) {
        const QString code = addListedProduct(u"一号仓沙发"_s, u"甲%1"_s.arg(i), u"001"_s, i + 1);
        connection().execute(u"UPDATE 产品 SET "_s + updates[i] + u" WHERE 产品编码="_s + code);
    }
    CCatalogSaver saver(connection());
    db::Recordset rs(connection(), u"SELECT * FROM 产品 Where 1=1  Order by 序号"_s);
    // One reader serves the whole walk: it is made before moveFirst() and Row() reads whichever
    // record the set then stands on.
    const CCatalogRowReader reader(saver, rs);
    int rows = 0;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext(), ++rows) {
        const QStringList row = reader.Row();
        ASSERT_EQ(row.size(), saver.FieldCount() + 1);
        EXPECT_TRUE(row[0].isEmpty());
        for (int p = 1; p <= saver.FieldCount(); ++p) {
            const QString& name = saver.FieldNames()[p];
            // The picture column is the one exception to GetFieldText: its cell stays empty.
            const QString expected = name == u"图片"_s ? QString() : theApp.GetFieldText(rs, name);
            EXPECT_EQ(row[p], expected) << rows << " " << name.toStdString();
        }
        EXPECT_EQ(saver.RowFromRecord(rs), row);
    }
    // Without this count an empty result would pass, since the loop would compare nothing.
    EXPECT_EQ(rows, int(updates.size()));
}

TEST_P(CatalogSaverTest, AddProductStoresTheFormAndTheStockRule)
{
    CCatalogSaver saver(connection());
    const QStringList row = saver.AddProduct(sofa(), u"4"_s);
    const QString code = row[1];
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(row[15], u"7.5"_s);
    EXPECT_EQ(stored(code, u"库存数"_s).toDouble(), 7.5);
    EXPECT_EQ(stored(code, u"序号"_s).toInt(), 4);
    // Numbers the form leaves empty are stored as 0, whereas 成本价 below is left NULL.
    for (const QString& zero : {u"最后进价"_s, u"零售价"_s, u"批发价"_s, u"门店基数"_s,
                                u"上期盘存"_s, u"入库数"_s, u"出库数"_s})
        EXPECT_EQ(stored(code, zero), QVariant(0.0)) << zero.toStdString();
    EXPECT_TRUE(stored(code, u"成本价"_s).isNull());
    EXPECT_EQ(stored(code, u"仓库代号"_s).toString(), u"001"_s);
}

TEST_P(CatalogSaverTest, AddProductStoresThePicture)
{
    const QString picture = m_folder.file(u"p.jpg"_s);
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8picture");
    file.close();
    CCatalogSaver saver(connection());
    const QStringList row = saver.AddProduct(sofa(), u"1"_s, picture);
    // The bytes must arrive unchanged, including the first two, which are not ASCII text.
    EXPECT_EQ(stored(row[1], u"图片"_s).toByteArray(), QByteArray("\xff\xd8picture"));
    EXPECT_EQ(row[21], QString()); // a picture shows as an empty text
}

// The picture is read again when the product is saved: a pipe put in its place since it was
// chosen is left out, and the save does not wait on it.
TEST_P(CatalogSaverTest, APictureThatBecameAPipeIsLeftOut)
{
    const QString picture = m_folder.file(u"p.jpg"_s);
    // Opening a pipe for reading normally blocks until someone opens it for writing, so the saver
    // has to recognise it without opening it. The watch must be running before AddProduct is
    // called to notice an attempt.
    ASSERT_EQ(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
    PipeWatch watch(picture);
    CCatalogSaver saver(connection());
    const QStringList row = saver.AddProduct(sofa(), u"1"_s, picture);
    EXPECT_FALSE(watch.stop()) << "the pipe was opened";
    // The product itself is still saved, only without its picture; the row must exist before its
    // code is used below.
    ASSERT_FALSE(row.isEmpty());
    EXPECT_TRUE(stored(row[1], u"图片"_s).isNull());
}

// A picture larger than the program stores refuses the save before anything is written, new
// product or changed one; one of the largest size stores.
TEST_P(CatalogSaverTest, APictureOverTheCapRefusesTheSave)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    CCatalogSaver saver(connection());
    const QStringList shown = fill(saver).value(0);
    const QString picture = m_folder.file(u"p.jpg"_s);
    struct Case
    {
        qint64 size;
        bool stored;
    };
    // The refused size comes first because its checks expect the product still named 甲 and without
    // a picture. The accepted size then renames it to 乙 and stores one, after which those checks
    // could not hold.
    for (const Case& c : {Case{kPictureMaxBytes + 1, false}, Case{kPictureMaxBytes, true}}) {
        SCOPED_TRACE(c.size);
        {
            QFile file(picture);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Resizing gives the file its length without any content being written, as only the
            // size matters here.
            ASSERT_TRUE(file.resize(c.size));
        }
        const int products = productCount();
        CProductFields changed = sofa();
        changed.name = u"乙"_s;
        QString added;
        QString changeRefused;
        try {
            // Holds the new product's code if the save goes through and the refusal's text if not;
            // the checks below read it according to the case.
            added = saver.AddProduct(sofa(), u"2"_s, picture).value(1);
        } catch (const CRefusal& refusal) {
            added = refusal.Report().RefusalText();
        }
        // Adding and changing have separate try blocks, so a refused add does not keep the change
        // from being tested.
        try {
            saver.ChangeProduct(shown, changed, picture);
        } catch (const CRefusal& refusal) {
            changeRefused = refusal.Report().RefusalText();
        }
        if (c.stored) {
            EXPECT_EQ(stored(added, u"图片"_s).toByteArray().size(), c.size);
            EXPECT_EQ(stored(code, u"图片"_s).toByteArray().size(), c.size);
            EXPECT_EQ(changeRefused, QString());
        } else {
            // The file is one byte over 8 MB and is reported as 8.1 MB: the size is rounded up, so
            // that the message never says that 8 MB is more than 8 MB.
            const QString message =
                u"图片文件太大（8.1 MB），产品图片不能超过 8 MB，请选用较小的图片。"_s;
            EXPECT_EQ(added, message);
            EXPECT_EQ(changeRefused, message);
            EXPECT_EQ(productCount(), products);
            EXPECT_EQ(stored(code, u"产品名称"_s).toString().trimmed(), u"甲"_s);
            EXPECT_TRUE(stored(code, u"图片"_s).isNull());
        }
    }
}

TEST_P(CatalogSaverTest, SecondSaveAddsNothing)
{
    addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);
    // A row whose code cell is empty is a new product; the save gives it a code.
    QStringList typed(33);
    typed[2] = u"一号仓沙发"_s;
    typed[3] = u"手写"_s;
    typed[28] = u"2"_s;
    rows.append(typed);

    EXPECT_EQ(saver.SaveRows(rows), 1);
    EXPECT_EQ(productCount(), 2);
    EXPECT_FALSE(rows[1][1].isEmpty()); // the new code went back into its row
    // With its code filled in, the typed row now counts as a loaded product, and as nothing in it
    // has changed since, it is neither added again nor written.
    EXPECT_EQ(saver.SaveRows(rows), 0);
    EXPECT_EQ(productCount(), 2);
}

TEST_P(CatalogSaverTest, SaveWritesOnlyChangedCells)
{
    // Shop stock 0 and warehouse stock 10, so the posting below makes the warehouse 13.
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1, 0, 10);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);

    // Meanwhile another workstation posts stock and changes the price.
    connection().execute(
        u"UPDATE 产品 SET 仓库数=仓库数+3, 库存数=库存数+3, 零售价=99 WHERE 产品编码="_s + code);

    rows[0][3] = u"乙"_s;
    // Only the name differs from the remembered row. Writing the whole row would put back a
    // warehouse stock of 10 and the old price.
    EXPECT_EQ(saver.SaveRows(rows), 1);
    EXPECT_EQ(stored(code, u"产品名称"_s).toString(), u"乙"_s);
    EXPECT_EQ(stored(code, u"仓库数"_s).toDouble(), 13.0);
    EXPECT_EQ(stored(code, u"零售价"_s).toDouble(), 99.0);
    EXPECT_EQ(rows[0][17], u"13"_s); // the row shows the stock as stored
}

TEST_P(CatalogSaverTest, EditedStockKeepsTheStockRule)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1, 5, 10);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);
    connection().execute(u"UPDATE 产品 SET 仓库数=仓库数+3, 库存数=库存数+3 WHERE 产品编码="_s +
                         code);

    rows[0][17] = u"12.5"_s; // the operator adds 2.5 to what the list showed
    saver.SaveRows(rows);
    // A stock edit is stored as a difference: 12.5 against the remembered 10 adds 2.5 to the 13
    // now in the table, giving 15.5, and with 5 in the shop the total is 20.5.
    EXPECT_EQ(stored(code, u"仓库数"_s).toDouble(), 15.5);
    EXPECT_EQ(stored(code, u"库存数"_s).toDouble(), 20.5);
    EXPECT_EQ(rows[0][15], u"20.5"_s);

    // Taking the shop from 5 to 0 leaves 15.5. This also shows that the first save became the new
    // basis for comparison; otherwise its 2.5 would be added a second time.
    rows[0][16] = u"0"_s;
    saver.SaveRows(rows);
    EXPECT_EQ(stored(code, u"库存数"_s).toDouble(), 15.5);
}

TEST_P(CatalogSaverTest, RefusedValueStopsTheSaveUntilItIsCorrected)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);
    // Cell 13 is 零售价. The name changed next to it is valid, yet must not be stored while the price
    // is refused.
    rows[0][13] = u"12a"_s;
    rows[0][3] = u"乙"_s;
    try {
        saver.SaveRows(rows);
        // Reached only if nothing was thrown; without it a save that wrongly succeeds would skip
        // the check in the handler.
        ADD_FAILURE() << "the save went through";
    } catch (const CRefusal& refusal) {
        EXPECT_EQ(refusal.Report().Texts(), QStringList{u"零售价:12a数据中有非法字符!"_s});
    }
    EXPECT_EQ(stored(code, u"产品名称"_s).toString(), u"甲"_s);

    // Nothing was remembered as saved: the corrected row is written whole by the next save.
    rows[0][13] = u"12"_s;
    EXPECT_EQ(saver.SaveRows(rows), 1);
    EXPECT_EQ(stored(code, u"产品名称"_s).toString(), u"乙"_s);
    EXPECT_DOUBLE_EQ(stored(code, u"零售价"_s).toDouble(), 12.0);
}

TEST_P(CatalogSaverTest, PriceSetElsewhereIsNotOverwrittenByAStaleList)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);
    connection().execute(u"UPDATE 产品 SET 零售价=99 WHERE 产品编码="_s + code);

    // Another cell of the row: the price set elsewhere stays.
    rows[0][3] = u"乙"_s;
    EXPECT_EQ(saver.SaveRows(rows), 1);
    EXPECT_DOUBLE_EQ(stored(code, u"零售价"_s).toDouble(), 99.0);

    // The same cell: refused, and the price set elsewhere stays.
    rows[0][13] = u"50"_s;
    // The table holds 99 while the saver still remembers the price from the fill, so the cell
    // counts as changed elsewhere. The successful save of the name must not have adopted the 99
    // unseen, or the 50 would overwrite it.
    EXPECT_THROW(saver.SaveRows(rows), CRefusal);
    EXPECT_DOUBLE_EQ(stored(code, u"零售价"_s).toDouble(), 99.0);

    // A product deleted elsewhere is reported, never added back.
    connection().execute(u"DELETE FROM 产品 WHERE 产品编码="_s + code);
    // The refused 50 is still in the row, so the row differs from its remembered texts and the
    // save has to look for the product.
    EXPECT_THROW(saver.SaveRows(rows), CRefusal);
    EXPECT_EQ(productCount(), 0);
}

TEST_P(CatalogSaverTest, DataErrorAbandonsTheWholeSave)
{
    const QString a = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    addListedProduct(u"一号仓沙发"_s, u"乙"_s, u"001"_s, 2);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);
    rows[0][3] = u"丙"_s;
    rows[1][3] = QString(51, u'长'); // longer than the column
    // The first row's change is valid and comes before the failing one, so 甲 remaining in the
    // table shows that it was undone too. The error comes from the database, hence DbError and not
    // CRefusal.
    EXPECT_THROW(saver.SaveRows(rows), db::DbError);
    EXPECT_EQ(stored(a, u"产品名称"_s).toString(), u"甲"_s);
}

TEST_P(CatalogSaverTest, ChangeKeepsEmptiedNumbersAndMovesStockByTheDifference)
{
    CCatalogSaver saver(connection());
    QStringList shown = saver.AddProduct(sofa(), u"1"_s);
    const QString code = shown[1];
    connection().execute(u"UPDATE 产品 SET 零售价=120 WHERE 产品编码="_s + code);
    // Read again so that the form starts from the price of 120; the stock posting after it is what
    // the form does not know about.
    shown = saver.ReadRow(code);
    connection().execute(u"UPDATE 产品 SET 门店数=门店数+1, 库存数=库存数+1 WHERE 产品编码="_s +
                         code);

    CProductFields f = sofa();
    f.name = u"软沙发"_s;
    f.retailPrice = QString(); // emptied: stays 120
    f.warehouseQty = u"0"_s;   // the operator takes 2.5 out of the warehouse
    // Both quantities move by form minus shown. The shop is 5 in both, so the stored 6 stays; the
    // warehouse goes from 2.5 to 0, taking 2.5 off. The total follows: 8.5 - 2.5 = 6.
    const QStringList row = saver.ChangeProduct(shown, f);
    EXPECT_EQ(stored(code, u"产品名称"_s).toString(), u"软沙发"_s);
    EXPECT_EQ(stored(code, u"零售价"_s).toDouble(), 120.0);
    EXPECT_EQ(stored(code, u"门店数"_s).toDouble(), 6.0);
    EXPECT_EQ(stored(code, u"仓库数"_s).toDouble(), 0.0);
    EXPECT_EQ(stored(code, u"库存数"_s).toDouble(), 6.0);
    EXPECT_EQ(row[15], u"6"_s);
}

TEST_P(CatalogSaverTest, DeleteAndClear)
{
    const QString a = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    addListedProduct(u"一号仓沙发皮"_s, u"乙"_s, u"001"_s, 2);
    addListedProduct(u"二号仓椅子"_s, u"丙"_s, u"002"_s, 3);
    CCatalogSaver saver(connection());
    // An empty or unknown code deletes nothing and answers false without throwing.
    EXPECT_FALSE(saver.DeleteProduct(u""_s));
    EXPECT_FALSE(saver.DeleteProduct(u"9999"_s));
    EXPECT_TRUE(saver.DeleteProduct(a));
    EXPECT_EQ(productCount(), 2);
    // Takes the list's own SELECT and deletes the products it would show, returning their number:
    // 甲 is already gone, so only 乙 matches.
    EXPECT_EQ(saver.DeleteListed(u"SELECT * FROM 产品 Where 1=1  AND (产品类别 LIKE '一号仓%')"_s),
              1);
    EXPECT_EQ(productCount(), 1);
}

// A save compares a row with the row last remembered for its code, whether that was before or
// after the codes were first looked up; a deleted product is no longer known.
TEST_P(CatalogSaverTest, RowsAreComparedWithTheirLastRememberedTexts)
{
    const QString a = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    const QString b = addListedProduct(u"一号仓沙发"_s, u"乙"_s, u"001"_s, 2);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);
    const int price = saver.Position(u"零售价"_s);
    // Asks by code before anything is remembered again, so the RememberLoaded calls below come
    // after the first lookup.
    EXPECT_TRUE(saver.IsLoaded(a));

    // Changed elsewhere and remembered again as the list shows it now: the same texts save
    // nothing, a change of them is checked against them and written.
    connection().execute(u"UPDATE 产品 SET 零售价=99 WHERE 产品编码="_s + b);
    rows[1][price] = u"99"_s;
    saver.RememberLoaded(rows[1]);
    // SaveRows writes back into the rows it is given, so it gets a copy and the list stays as the
    // test set it.
    QVector<QStringList> same = {rows[1]};
    EXPECT_EQ(saver.SaveRows(same), 0);
    rows[1][price] = u"7"_s;
    QVector<QStringList> changed = {rows[1]};
    // The remembered price and the stored one are both 99, so 7 is accepted. Compared with the
    // price from the fill, it would be refused as changed elsewhere.
    EXPECT_EQ(saver.SaveRows(changed), 1);
    EXPECT_EQ(stored(b, u"零售价"_s).toDouble(), 7.0);

    EXPECT_TRUE(saver.DeleteProduct(a));
    // Remembering another product after the delete must not make the deleted code known again.
    saver.RememberLoaded(rows[1]);
    EXPECT_FALSE(saver.IsLoaded(a));
    EXPECT_TRUE(saver.IsLoaded(b));
}

TEST_P(CatalogSaverTest, RenameFollowsTheCategoryPrefix)
{
    const QString a = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    const QString b = addListedProduct(u"一号仓沙发皮"_s, u"乙"_s, u"001"_s, 2);
    const QString c = addListedProduct(u"二号仓一号仓沙发"_s, u"丙"_s, u"002"_s, 3);
    const QString d = addListedProduct(u"ABxAB"_s, u"丁"_s, u"002"_s, 4);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);
    // Only the rows in memory change here; the SaveRows below writes them. A category counts if it
    // starts with the old name, so 丙, which holds it further in, is left alone.
    EXPECT_EQ(saver.RenameCategory(rows, u"一号仓沙发"_s, u"一号仓软沙发"_s), 2);
    // Within a matching category every occurrence is replaced, not just the leading one: ABxAB
    // becomes CxC.
    EXPECT_EQ(saver.RenameCategory(rows, u"AB"_s, u"C"_s), 1);
    EXPECT_EQ(saver.SaveRows(rows), 3);
    EXPECT_EQ(stored(a, u"产品类别"_s).toString(), u"一号仓软沙发"_s);
    EXPECT_EQ(stored(b, u"产品类别"_s).toString(), u"一号仓软沙发皮"_s);
    EXPECT_EQ(stored(c, u"产品类别"_s).toString(), u"二号仓一号仓沙发"_s);
    EXPECT_EQ(stored(d, u"产品类别"_s).toString(), u"CxC"_s);
}

TEST_P(CatalogSaverTest, RenumberSetsSerialsAndWarehouses)
{
    const QString a = addListedProduct(u"二号仓沙发"_s, u"甲"_s, u"001"_s, 5);
    const QString b = addListedProduct(u"其它"_s, u"乙"_s, u"001"_s, 6);
    CCatalogSaver saver(connection());
    QStringList unmatched;
    // Names and codes are parallel lists: 二号仓沙发 matches the second name and gets the second code,
    // 002. A category matching no name keeps its code and is reported by its place in the list,
    // counted from 1. Serials run on from 10 in the order of the statement.
    const QStringList serials =
        saver.Renumber(u"SELECT * FROM 产品 Where 1=1  Order by 序号"_s, 10,
                       {u"一号仓"_s, u"二号仓"_s}, {u"001"_s, u"002"_s}, &unmatched);
    EXPECT_EQ(serials, (QStringList{u"10"_s, u"11"_s}));
    EXPECT_EQ(stored(a, u"序号"_s).toInt(), 10);
    EXPECT_EQ(stored(b, u"序号"_s).toInt(), 11);
    EXPECT_EQ(stored(a, u"仓库代号"_s).toString(), u"002"_s);
    EXPECT_EQ(stored(b, u"仓库代号"_s).toString(), u"001"_s);
    EXPECT_EQ(unmatched, QStringList{u"第2条记录 其它 没有对应的仓库代号"_s});
}

TEST_P(CatalogSaverTest, AddToPlanTwiceLeavesOneRowPerTable)
{
    const QString code =
        addListedProduct(u"一号仓成品沙发"_s, u"沙发"_s, u"001"_s, 7, 0, 0, u"3+1"_s);
    // A plan row of another product, so that an AddToPlan that only asked whether the table was
    // empty would fail.
    connection().execute(
        u"INSERT INTO 生产计划表 (产品编码, 产品名称, 月计划) VALUES (999, 'x', 5)"_s);
    CCatalogSaver saver(connection());
    // The plan name is the product name with its specification in brackets, and it is returned on
    // the repeated call too; an unknown code returns an empty text.
    EXPECT_EQ(saver.AddToPlan(code), u"沙发(3+1)"_s);
    connection().execute(u"UPDATE 生产计划表 SET 月计划=40 WHERE 产品编码="_s + code);
    EXPECT_EQ(saver.AddToPlan(code), u"沙发(3+1)"_s);
    EXPECT_EQ(saver.AddToPlan(u"4711"_s), QString());
    for (const QString& table : {u"生产计划表"_s, u"生产计划月表"_s}) {
        db::Recordset rs(connection(), u"SELECT * FROM "_s + table + u" WHERE 产品编码="_s + code);
        ASSERT_EQ(rs.recordCount(), 1) << table.toStdString();
        EXPECT_EQ(rs.value(u"产品名称"_s).toString(), u"沙发(3+1)"_s);
        EXPECT_EQ(rs.value(u"产品类别"_s).toString(), u"一号仓成品沙发"_s);
        EXPECT_EQ(rs.value(u"排序号"_s).toInt(), 7);
    }
    db::Recordset day(connection(), u"SELECT * FROM 生产计划表 WHERE 产品编码="_s + code);
    // The monthly figure entered between the two calls is still there, so the second call did not
    // replace the row.
    EXPECT_EQ(day.value(u"月计划"_s).toInt(), 40);
}

TEST_P(CatalogSaverTest, LongPlanNameIsCutToTheColumn)
{
    const QString code = addListedProduct(u"一号仓成品"_s, QString(20, u'沙'), u"001"_s, 1, 0, 0,
                                          QString(20, u'规'));
    CCatalogSaver saver(connection());
    saver.AddToPlan(code);
    db::Recordset rs(connection(), u"SELECT * FROM 生产计划表 WHERE 产品编码="_s + code);
    // The full name would be 20 + 1 + 20 + 1 = 42 characters, brackets included.
    EXPECT_EQ(rs.value(u"产品名称"_s).toString().size(), 30);
}

} // namespace

// A decimal in a whole-number column is refused before anything is written, never rounded.
TEST_P(CatalogSaverTest, DecimalFactorsAreRefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        int position;
        QString text;
        QString refusal; // empty: stored
        int stored;
    };
    // A decimal point alone is no reason to refuse: 4.00 is a whole number and is stored as 4,
    // while 1.5 and 2.05 are not.
    const QList<Case> cases = {
        {10, u"1.5"_s, u"系数1:1.5数据中有非法字符!"_s, 0},
        {11, u"2.05"_s, u"系数2:2.05数据中有非法字符!"_s, 0},
        {10, u"4.00"_s, u""_s, 4},
        {11, u"6"_s, u""_s, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        connection().execute(u"DELETE FROM 产品"_s);
        const QString first = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
        const QString second = addListedProduct(u"一号仓沙发"_s, u"乙"_s, u"001"_s, 2);
        CCatalogSaver saver(connection());
        QVector<QStringList> rows = fill(saver);
        rows[0][3] = u"甲2"_s; // an earlier row's change goes nowhere either
        rows[1][c.position] = c.text;
        QStringList refusal;
        try {
            saver.SaveRows(rows);
        } catch (const CRefusal& r) {
            refusal = r.Report().Texts();
        }
        EXPECT_EQ(refusal, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        EXPECT_EQ(stored(first, u"产品名称"_s).toString(),
                  c.refusal.isEmpty() ? u"甲2"_s : u"甲"_s);
        EXPECT_EQ(stored(second, saver.FieldNames()[c.position]).toInt(), c.stored);
    }
}

// A rename or move writes the cells the operator filled; a cell emptied and not yet saved keeps
// the stored value.
TEST_P(CatalogSaverTest, FilledCellsOnlyLeaveEmptiedCellsStored)
{
    const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1);
    connection().execute(u"UPDATE 产品 SET 备注='老款', 供应商='林木' WHERE 产品编码="_s + code);
    CCatalogSaver saver(connection());
    QVector<QStringList> rows = fill(saver);
    rows[0][20] = QString();        // 备注 emptied
    rows[0][6] = u"新款"_s;         // 规格型号 typed
    rows[0][2] = u"一号仓软沙发"_s; // the rename
    // Returns 1 as the row has filled cells to write, the category and the specification; the
    // emptied 备注 is passed over.
    EXPECT_EQ(saver.SaveRows(rows, {}, CCatalogSaver::FilledCells), 1);
    EXPECT_EQ(stored(code, u"产品类别"_s).toString(), u"一号仓软沙发"_s);
    EXPECT_EQ(stored(code, u"规格型号"_s).toString(), u"新款"_s);
    EXPECT_EQ(stored(code, u"备注"_s).toString(), u"老款"_s);
    EXPECT_EQ(stored(code, u"供应商"_s).toString(), u"林木"_s);

    // 存盘 then stores the emptied cell.
    EXPECT_EQ(saver.SaveRows(rows), 1);
    EXPECT_EQ(stored(code, u"备注"_s).toString(), QString());
}

// 库存数 = 门店数 + 仓库数 after every write, negative sums included; the list shows it as the
// stock text ("%.2f" without trailing zeros).
TEST_P(CatalogSaverTest, StockFollowsTheRuleAndShowsAsTheStockText)
{
    struct Case
    {
        QString shop;
        QString warehouse;
        double stock;
        QString shown;
    };
    // The last case would print as -0.00 under plain "%.2f"; the list has to show 0. The stored
    // value keeps its decimals, only the text is rounded.
    const QList<Case> cases = {
        {u"-5"_s, u"2"_s, -3.0, u"-3"_s},
        {u"1.234"_s, u"0"_s, 1.234, u"1.23"_s},
        {u"2.5"_s, u"7.5"_s, 10.0, u"10"_s},
        {u"-0.001"_s, u"0"_s, -0.001, u"0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.shop + u'/' + c.warehouse).toStdString());
        connection().execute(u"DELETE FROM 产品"_s);
        // Starting from 1 and 2, both cells are edited in one save. For -5 and 2 the shop moves by
        // -6 and the warehouse by 0, so the total goes from 3 to -3.
        const QString code = addListedProduct(u"一号仓沙发"_s, u"甲"_s, u"001"_s, 1, 1, 2);
        CCatalogSaver saver(connection());
        QVector<QStringList> rows = fill(saver);
        rows[0][16] = c.shop;
        rows[0][17] = c.warehouse;
        saver.SaveRows(rows);
        EXPECT_NEAR(stored(code, u"库存数"_s).toDouble(), c.stock, 1e-9);
        EXPECT_EQ(rows[0][15], c.shown);
        EXPECT_EQ(rows[0][16], c.shop);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogSaverTest, shopEngines(), ShopEngineName());

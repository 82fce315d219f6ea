/*
 * Checks the warehouse and stock rules against a shop database, once for each engine from
 * shopEngines(). The cases change rows, user rights or the current warehouse through the program's
 * functions, then read the tables, the settings file or theApp back. Grid saves go through
 * saveTable(), so a refusal is judged by its result, its message and the unchanged table. Rights
 * depend on list order: the warehouse at position i, counted from 0, owns the bit W(i).
 */
#include "PartnerFixture.h"
#include "core/UserRights.h"
#include "masterdata/CurrentWarehouse.h"
#include "masterdata/rules/WarehouseSaver.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"

#include <QFile>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// 存盘 of a table grid as the dialogs run it: the report shown once the save has ended.
bool saveTable(const db::BoundStatement& statement, GridRows& rows, bool trim)
{
    CFilledRecords filled;
    CReport report;
    const bool saved =
        SaveTableGridRows(PostingContextFromApp(), statement, rows, filled, report, trim);
    // Shown for a failed save too: the cases below count the message boxes after a refusal, so the
    // report must be out before the result is returned.
    ShowReport(nullptr, report);
    return saved;
}

constexpr int W(int i)
{
    return RIGHT_WAREHOUSE << i;
}

class WarehouseRules : public PartnerFixture
{
protected:
    GridRows warehouseRows()
    {
        db::Recordset rs(db(), u"SELECT * FROM 仓库"_s);
        return TableGridRows(rs);
    }

    void addUser(const QString& name, int rights)
    {
        db().execute(
            u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES (%1, '1', %2)"_s.arg(db::quote(name))
                .arg(rights));
    }

    int rightsOf(const QString& name)
    {
        db::Recordset rs(db(), u"SELECT * FROM 用户密码 WHERE 用户名="_s + db::quote(name));
        return rs.value(u"权限"_s).toInt();
    }

    // The key is left to the database, so the order of calls decides it: 柜, added third, is the
    // product the stock row below names as 3.
    void product(const QString& name, const QString& code)
    {
        db().execute(u"INSERT INTO 产品 (产品名称, 规格型号, 仓库代号) VALUES (%1, '大', %2)"_s.arg(
            db::quote(name), db::quote(code)));
    }

    // Unpacks a rights mask into the flags SetCurrentWarehouse() takes. There are eight, for
    // positions 0 to 7, so a ninth warehouse has no flag whatever the mask holds.
    static std::array<bool, 8> allowedOf(int rights)
    {
        std::array<bool, 8> allowed{};
        for (int i = 0; i < 8; ++i)
            allowed[i] = HasWarehouseRight(rights, i);
        return allowed;
    }
};

} // namespace

TEST_P(WarehouseRules, GridLayoutFollowsTheColumns)
{
    db::Recordset rs(db(), u"SELECT * FROM 仓库"_s);
    const CTableGridLayout layout = TableGridLayout(rs);
    EXPECT_EQ(layout.titles, (QStringList{u"序号"_s, u"编码"_s, u"仓库代号"_s, u"仓库名称"_s,
                                          u"产品数量"_s, u"备注"_s}));
    EXPECT_EQ(layout.widths, (QVector<int>{40, 40, 100, 150, 80, 150}));
    const GridRows rows = TableGridRows(rs);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1], (QStringList{u"2"_s, u"2"_s, u"002"_s, u"二号仓"_s, QString(), QString()}));
}

TEST_P(WarehouseRules, SecondSaveDoesNotDuplicateAnAddedWarehouse)
{
    // The added row has no key in cell 1. The first save inserts it and puts the new key, 4, into
    // that cell; the second save then takes it for an existing row, so four names remain and not
    // five. With trim on, " 004 " is stored as 004.
    GridRows rows = warehouseRows();
    rows.append({u"4"_s, QString(), u" 004 "_s, u"四号仓"_s, QString(), u"新"_s});
    rows[0][3] = u"一号库"_s;
    ASSERT_TRUE(saveTable(u"SELECT * FROM 仓库"_s, rows, true));
    EXPECT_EQ(rows[3][1], u"4"_s);
    ASSERT_TRUE(saveTable(u"SELECT * FROM 仓库"_s, rows, true));
    EXPECT_EQ(column(u"SELECT * FROM 仓库"_s, u"仓库名称"_s),
              (QStringList{u"一号库"_s, u"二号仓"_s, u"三号仓"_s, u"四号仓"_s}));
    EXPECT_EQ(column(u"SELECT * FROM 仓库"_s, u"仓库代号"_s).last(), u"004"_s);
}

TEST_P(WarehouseRules, TooLongTextWritesNothing)
{
    GridRows rows = warehouseRows();
    // A valid edit placed ahead of the refused one: the eleven-character code in the next row must
    // keep this name from being written as well.
    rows[0][3] = u"改名"_s;
    rows[1][2] = u"12345678901"_s;
    EXPECT_FALSE(saveTable(u"SELECT * FROM 仓库"_s, rows, true));
    EXPECT_EQ(MessageBox::shownTexts().size(), 1);
    EXPECT_EQ(column(u"SELECT * FROM 仓库"_s, u"仓库名称"_s).first(), u"一号仓"_s);
}

TEST_P(WarehouseRules, DeletingAWarehouseKeepsOperatorsOnTheirWarehouses)
{
    addUser(u"甲"_s, RIGHT_SALES | W(0) | W(2));
    addUser(u"乙"_s, W(1));
    addUser(u"丙"_s, RIGHTS_ADMIN);
    // Removing position 1 moves the later bits down by one: 甲 goes from W(0) and W(2) to W(0) and
    // W(1), still meaning 一号仓 and 三号仓. 乙 held only the removed warehouse and ends with 0, while
    // the administrator's mask stays as it was.
    const GridRows rows = warehouseRows();
    ASSERT_TRUE(DeleteWarehouse(db(), rows[1][1]));
    EXPECT_EQ(column(u"SELECT * FROM 仓库"_s, u"仓库名称"_s),
              (QStringList{u"一号仓"_s, u"三号仓"_s}));
    EXPECT_EQ(rightsOf(u"甲"_s), RIGHT_SALES | W(0) | W(1));
    EXPECT_EQ(rightsOf(u"乙"_s), 0);
    EXPECT_EQ(rightsOf(u"丙"_s), RIGHTS_ADMIN);
    EXPECT_FALSE(DeleteWarehouse(db(), rows[1][1]));
}

TEST_P(WarehouseRules, SettingTheCurrentWarehouseWritesTheFile)
{
    const CWarehouseRules rules{1, 0, 1, 0};
    EXPECT_EQ(SetCurrentWarehouse(u"一号仓"_s, allowedOf(RIGHT_WAREHOUSES | W(0)), rules),
              QString());
    EXPECT_EQ(text::readLines(m_folder.file(u"当前仓库.txt"_s)),
              (QStringList{u"001"_s, u"一号仓"_s, u"1"_s, u"0"_s, u"1"_s, u"0"_s}));
    QFile file(m_folder.file(u"当前仓库.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // readLines() has already split the lines, so the raw bytes are read to pin the CRLF endings,
    // including the one after the last line.
    EXPECT_TRUE(file.readAll().endsWith("1\r\n0\r\n"));
    EXPECT_EQ(theApp.m_strWarehouseCode, u"001"_s);
    EXPECT_EQ(theApp.m_bStockOutRemovesStock, 0);
    EXPECT_EQ(MainWindowTitle(), u"Quenlo进销存 4.29(当前仓库:一号仓) 当前操作员:张三"_s);

    // An empty name keeps the code and clears the name.
    EXPECT_EQ(SetCurrentWarehouse(QString(), allowedOf(0), rules), QString());
    EXPECT_EQ(text::readLines(m_folder.file(u"当前仓库.txt"_s)).mid(0, 2),
              (QStringList{u"001"_s, QString()}));
    EXPECT_EQ(MainWindowTitle(), u"Quenlo进销存 4.29当前操作员:张三"_s);
}

TEST_P(WarehouseRules, RefusedNamesChangeNothing)
{
    QList<QPair<QString, QString>> nine;
    for (int i = 0; i < 9; ++i)
        nine.append({u"00%1"_s.arg(i + 1), u"仓%1"_s.arg(i + 1)});
    setWarehouses(nine, false);
    // 仓2 is at position 1 but its mask grants only position 0. 门店 and 新仓 are not among the nine.
    // 仓9 is at position 8, past the flags, so even -1, with its bits all set, does not help. 仓8 at
    // position 7 is the last that can be chosen.
    const struct
    {
        QString name;
        int rights;
    } cases[] = {{u"仓2"_s, W(0)},
                 {u"门店"_s, RIGHTS_ADMIN},
                 {u"新仓"_s, RIGHTS_ADMIN},
                 {u"仓9"_s, RIGHTS_ADMIN},
                 {u"仓9"_s, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SetCurrentWarehouse(c.name, allowedOf(c.rights), {}),
                  u"无权设置“"_s + c.name + u"”为当前仓库！"_s);
    EXPECT_FALSE(QFile::exists(m_folder.file(u"当前仓库.txt"_s)));
    EXPECT_TRUE(theApp.m_strWarehouseName.isEmpty());
    EXPECT_EQ(SetCurrentWarehouse(u"仓8"_s, allowedOf(RIGHTS_ADMIN), {}), QString());
}

TEST_P(WarehouseRules, FillProductsAddsMissingRowsOnce)
{
    product(u"桌"_s, u"001"_s);
    product(u"椅"_s, u"001"_s);
    product(u"柜"_s, u"001"_s);
    product(u"床"_s, u"002"_s);
    // 柜 is already listed in another warehouse.
    db().execute(
        u"INSERT INTO 产品仓库分布 (产品编码, 产品名称, 仓库代号, 产品数量) VALUES (3, '柜', '003', 5)"_s);

    // Of the three products of 001, 柜 already has a row in 003 and is passed over, which leaves 桌
    // and 椅; 床 belongs to 002. The second call finds nothing to add, so filling can be repeated.
    EXPECT_EQ(FillWarehouseProducts(db(), u"001"_s, u"一号仓"_s), 2);
    EXPECT_EQ(FillWarehouseProducts(db(), u"001"_s, u"一号仓"_s), 0);
    const db::BoundStatement list = WarehouseStockQuery(u"001"_s, false, false);
    EXPECT_EQ(column(list, u"产品名称"_s), (QStringList{u"桌"_s, u"椅"_s}));
    EXPECT_EQ(column(list, u"产品数量"_s), (QStringList{u"0"_s, u"0"_s}));
    EXPECT_EQ(column(list, u"产品规格"_s), (QStringList{u"大"_s, u"大"_s}));
    EXPECT_EQ(column(list, u"仓库名称"_s).first(), u"一号仓"_s);
}

TEST_P(WarehouseRules, StockFiltersAndSave)
{
    db().execute(u"INSERT INTO 产品仓库分布 (产品编码, 仓库代号, 产品数量) VALUES (1, '001', 0)"_s);
    db().execute(u"INSERT INTO 产品仓库分布 (产品编码, 仓库代号, 产品数量) VALUES (2, '001', 4)"_s);
    db().execute(
        u"INSERT INTO 产品仓库分布 (产品编码, 仓库代号, 产品数量) VALUES (3, '001', -2)"_s);
    db().execute(u"INSERT INTO 产品仓库分布 (产品编码, 仓库代号, 产品数量) VALUES (4, '002', 0)"_s);
    // The first flag keeps quantities above zero and the second those equal to zero, so -2 shows
    // under neither; with both off, the three rows of 001 are listed. Product 4 also has 0 but is
    // in 002.
    EXPECT_EQ(column(WarehouseStockQuery(u"001"_s, true, false), u"产品编码"_s),
              QStringList{u"2"_s});
    EXPECT_EQ(column(WarehouseStockQuery(u"001"_s, false, true), u"产品编码"_s),
              QStringList{u"1"_s});
    EXPECT_EQ(rowCountOf(db(), WarehouseStockQuery(u"001"_s, false, false)), 3);

    const db::BoundStatement list = WarehouseStockQuery(u"001"_s, false, false);
    db::Recordset rs(db(), list.sql, list.values);
    GridRows rows = TableGridRows(rs);
    rs.close();
    // Cell 5 is 产品数量 and cell 8 is 备注. The 7 is acceptable by itself, yet it is held back with the
    // rest because of x1.
    rows[0][5] = u"7"_s;
    rows[1][5] = u"x1"_s;
    rows[1][9 - 1] = u"备"_s;
    // A value the column cannot take stops the whole save: told, nothing written.
    EXPECT_FALSE(saveTable(list, rows, false));
    EXPECT_EQ(MessageBox::shownTexts().size(), 1);
    EXPECT_EQ(column(list, u"产品数量"_s), (QStringList{u"0"_s, u"4"_s, u"-2"_s}));

    rows[1][5] = u"4"_s;
    ASSERT_TRUE(saveTable(list, rows, false));
    EXPECT_EQ(column(list, u"产品数量"_s), (QStringList{u"7"_s, u"4"_s, u"-2"_s}));
    EXPECT_EQ(column(list, u"备注"_s).at(1), u"备"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, WarehouseRules, shopEngines(), ShopEngineName());

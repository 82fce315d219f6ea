#include "PostingFixture.h"

#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"
#include "posting/TextRules.h"

namespace {

// Two workstations with the customer list open: rows as the list shows them, the fill
// remembered, saves in one transaction each.
class GridWriteBackTest : public PostingFixture
{
protected:
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (!ready())
            return;
        for (const QString& name : {u"甲"_s, u"乙"_s}) {
            db::Recordset rs(conn(), u"SELECT * FROM 客户"_s);
            rs.addNew();
            rs.setValue(u"客户名"_s, name);
            rs.setValue(u"电话"_s, u"111"_s);
            rs.setValue(u"应收款"_s, 0.0);
            rs.update();
        }
    }

    // The list as filled: grid column c = field c - 1.
    GridRows fill(db::Connection& connection, CFilledRecords& filled)
    {
        GridRows rows;
        filled.Clear();
        db::Recordset rs(connection, u"SELECT * FROM 客户"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList row{QString::number(rows.size() + 1)};
            for (int i = 0; i < rs.fieldCount(); ++i)
                row.append(fieldtext::FieldText(rs, i));
            rows.append(row);
            filled.Remember(rs);
        }
        return rows;
    }

    int column(const QString& field)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 客户 WHERE 1=0"_s);
        return rs.fieldIndex(field) + 1;
    }

    // One save: the write-back in a transaction; the refusal's text, or "" when stored.
    QString save(db::Connection& connection, GridRows& rows, CFilledRecords& filled)
    {
        CGridWriteBack writeBack(connection, u"SELECT * FROM 客户"_s);
        try {
            db::Transaction transaction(connection);
            writeBack.Write(rows, filled);
            transaction.commit();
        } catch (const CRefusal& refusal) {
            return refusal.Report().Texts().join(u'|');
        }
        writeBack.Apply(rows, filled);
        return QString();
    }

    QString stored(const QString& name, const QString& field)
    {
        return scalar(u"SELECT "_s + field + u" FROM 客户 WHERE 客户名="_s + db::quote(name))
            .toString();
    }
};

TEST_P(GridWriteBackTest, ChangesMadeElsewhereSurviveAndConflictsAreRefused)
{
    if (!ready())
        return;
    auto second = other();
    CFilledRecords filled;
    GridRows rows = fill(*second, filled);

    // The first workstation moves 甲's balance and phone after the second filled its list.
    conn().execute(u"UPDATE 客户 SET 应收款=应收款+100, 电话='222' WHERE 客户名='甲'"_s);

    // The second changes 乙's address only: both changes stay.
    rows[1][column(u"地址"_s)] = u"北街1号"_s;
    EXPECT_EQ(save(*second, rows, filled), QString());
    EXPECT_EQ(stored(u"甲"_s, u"电话"_s), u"222"_s);
    EXPECT_DOUBLE_EQ(stored(u"甲"_s, u"应收款"_s).toDouble(), 100.0);
    EXPECT_EQ(stored(u"乙"_s, u"地址"_s), u"北街1号"_s);

    // Had it changed 甲's phone too, it is told and nothing of that save is written.
    rows[0][column(u"电话"_s)] = u"333"_s;
    rows[1][column(u"地址"_s)] = u"南街2号"_s;
    const QString refusal = save(*second, rows, filled);
    EXPECT_TRUE(refusal.contains(u"电话"_s)) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(u"222"_s));
    EXPECT_EQ(stored(u"甲"_s, u"电话"_s), u"222"_s);
    EXPECT_EQ(stored(u"乙"_s, u"地址"_s), u"北街1号"_s);

    // After a fresh fill the same change goes through.
    rows = fill(*second, filled);
    rows[0][column(u"电话"_s)] = u"333"_s;
    EXPECT_EQ(save(*second, rows, filled), QString());
    EXPECT_EQ(stored(u"甲"_s, u"电话"_s), u"333"_s);
}

TEST_P(GridWriteBackTest, DeletedRecordsAreReportedNotAddedBack)
{
    if (!ready())
        return;
    CFilledRecords filled;
    GridRows rows = fill(conn(), filled);
    conn().execute(u"DELETE FROM 客户 WHERE 客户名='甲'"_s);

    // An unchanged row of a deleted record is no reason to refuse.
    rows[1][column(u"地址"_s)] = u"北街1号"_s;
    EXPECT_EQ(save(conn(), rows, filled), QString());

    rows[0][column(u"地址"_s)] = u"西街"_s;
    EXPECT_TRUE(save(conn(), rows, filled).contains(u"删除"_s));
    EXPECT_EQ(count(u"客户"_s), 1);
}

TEST_P(GridWriteBackTest, NewRowsGetTheirKeysOnlyOnceStored)
{
    if (!ready())
        return;
    CFilledRecords filled;
    GridRows rows = fill(conn(), filled);
    QStringList added(rows[0].size());
    added[column(u"客户名"_s)] = u"丙"_s;
    added[column(u"应收款"_s)] = u"5"_s;
    rows.append(added);

    // A refused value anywhere rolls the whole save back: no key, nothing stored.
    rows[0][column(u"应收款"_s)] = u"12a"_s;
    EXPECT_EQ(save(conn(), rows, filled), u"应收款:12a数据中有非法字符!"_s);
    EXPECT_EQ(rows[2][1], QString());
    EXPECT_EQ(count(u"客户"_s), 2);

    rows[0][column(u"应收款"_s)] = u"12"_s;
    EXPECT_EQ(save(conn(), rows, filled), QString());
    EXPECT_FALSE(rows[2][1].isEmpty());
    EXPECT_EQ(count(u"客户"_s), 3);
    EXPECT_DOUBLE_EQ(stored(u"甲"_s, u"应收款"_s).toDouble(), 12.0);

    // A second save adds nothing and writes nothing.
    CGridWriteBack again(conn(), u"SELECT * FROM 客户"_s);
    {
        db::Transaction transaction(conn());
        again.Write(rows, filled);
        transaction.commit();
    }
    EXPECT_EQ(again.Written(), 0);
    EXPECT_EQ(count(u"客户"_s), 3);
}

TEST_P(GridWriteBackTest, LikePrefixTakesTheCategoryLiterally)
{
    if (!ready())
        return;
    // The names of the customers whose category the condition keeps.
    auto kept = [&](const db::BoundStatement& condition) {
        const db::BoundStatement statement = u"SELECT 客户名 FROM 客户 WHERE "_s + condition;
        QStringList names;
        for (db::Recordset rs(conn(), statement.sql, statement.values); !rs.isEOF(); rs.moveNext())
            names << rs.value(0).toString();
        names.sort();
        return names.join(u';');
    };
    conn().execute(u"UPDATE 客户 SET 客户类别='a_b' WHERE 客户名='甲'"_s);
    conn().execute(u"UPDATE 客户 SET 客户类别='axb' WHERE 客户名='乙'"_s);
    EXPECT_EQ(kept(textrules::LikePrefix(u"客户类别"_s, u"a_"_s)), u"甲"_s);
    EXPECT_EQ(kept(textrules::LikePrefix(u"客户类别"_s, u"A"_s)), u"乙;甲"_s);

    conn().execute(u"UPDATE 客户 SET 客户类别='50%[折]#1?!\\' WHERE 客户名='乙'"_s);
    EXPECT_EQ(kept(textrules::LikePrefix(u"客户类别"_s, u"50%[折]#1?!\\"_s)), u"乙"_s);
    EXPECT_EQ(kept(textrules::LikePrefix(u"客户类别"_s, u"50_"_s)), u""_s);
    EXPECT_EQ(kept(textrules::LikeContaining(u"客户类别"_s, u"[折]#"_s)), u"乙"_s);
    EXPECT_EQ(kept(textrules::LikeContaining(u"客户类别"_s, u"!\\"_s)), u"乙"_s);
    EXPECT_EQ(kept(textrules::LikeContaining(u"客户类别"_s, u"%["_s)), u"乙"_s);
    EXPECT_EQ(kept(textrules::LikeContaining(u"客户类别"_s, u"_b"_s)), u"甲"_s);
    // One statement text for every value: the data layer prepares it once.
    EXPECT_EQ(textrules::LikePrefix(u"客户类别"_s, u"a"_s).sql,
              textrules::LikePrefix(u"客户类别"_s, u"%'!"_s).sql);
}

// A list remembers what it read: exact values of every type, whatever the recordset it read
// them from does afterwards, from lists of different fields alike.
TEST_P(GridWriteBackTest, RememberedValuesAreThoseOfTheFill)
{
    if (!ready())
        return;
    // Movements 1 and 2 stay unlisted: the listed ones have keys of their own, not the customers'.
    for (int i = 0; i < 2; ++i)
        conn().execute(u"INSERT INTO 出入库明细 (产品名称) VALUES ('椅')"_s);
    conn().execute(u"INSERT INTO 出入库明细 (日期, 产品编码, 产品名称, 数量, 备注) VALUES "
                   "('2024-03-01 10:05:00', 7, '书桌', 1.23456, NULL)"_s);
    conn().execute(u"INSERT INTO 出入库明细 (日期, 产品编码, 产品名称, 数量, 备注) VALUES "
                   "(NULL, NULL, '', -2, '备注 ')"_s);
    CFilledRecords filled, kept; // remembered with their keys, kept without (made when looked up)
    EXPECT_TRUE(filled.IsEmpty());
    QHash<QString, QVector<QVariant>> read;
    for (const QString& statement :
         {u"SELECT * FROM 出入库明细 WHERE 序号>2"_s, u"SELECT * FROM 客户"_s,
          u"SELECT 序号, 备注 FROM 出入库明细 WHERE 序号>2"_s}) {
        db::Recordset rs(conn(), statement);
        for (; !rs.isEOF(); rs.moveNext()) {
            // The third list has the keys of the first: its values replace theirs.
            read.insert(CFilledRecords::KeyOf(rs), RecordValues(rs));
            EXPECT_EQ(filled.Remember(rs), CFilledRecords::KeyOf(rs));
            kept.Keep(rs);
        }
        if (statement.contains(u"客户"_s)) {
            // The recordset changes the row it read; the list's memory does not.
            rs.moveFirst();
            rs.setValue(u"电话"_s, u"999"_s);
            rs.update();
        }
    }
    ASSERT_EQ(read.size(), 4);
    for (const CFilledRecords* records : {&filled, &kept}) {
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QVector<QVariant>* found = records->Find(it.key());
            ASSERT_NE(found, nullptr);
            ASSERT_EQ(found->size(), it.value().size());
            for (qsizetype f = 0; f < found->size(); ++f) {
                EXPECT_TRUE(SameValue(found->at(f), it.value()[f])) << f;
                EXPECT_EQ(found->at(f).typeId(), it.value()[f].typeId()) << f;
            }
        }
    }

    // A copy kept after values given replaces them; a record without a key is not remembered.
    {
        db::Recordset rs(conn(),
                         u"SELECT 备注, 序号 FROM 出入库明细 WHERE 序号>2 ORDER BY 序号 DESC"_s);
        const QString key = CFilledRecords::KeyOf(rs);
        ASSERT_EQ(key, u"备注"_s);
        kept.Remember(key, {QVariant(1)});
        kept.Keep(rs);
        ASSERT_NE(kept.Find(key), nullptr);
        EXPECT_EQ(kept.Find(key)->size(), 2);
        CFilledRecords keyless;
        rs.moveNext();
        ASSERT_TRUE(CFilledRecords::KeyOf(rs).isEmpty());
        keyless.Keep(rs);
        EXPECT_TRUE(keyless.IsEmpty());
        EXPECT_EQ(keyless.Find(QString()), nullptr);
    }

    // Values given later replace the copy; forgetting leaves nothing.
    const QString key = read.cbegin().key();
    filled.Remember(key, {QVariant(1)});
    ASSERT_NE(filled.Find(key), nullptr);
    EXPECT_EQ(filled.Find(key)->size(), 1);
    filled.Forget(key);
    EXPECT_EQ(filled.Find(key), nullptr);
    filled.Clear();
    EXPECT_TRUE(filled.IsEmpty());
    EXPECT_EQ(filled.Find(read.cbegin().key()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, GridWriteBackTest, allEngines(), EngineParamName());

} // namespace

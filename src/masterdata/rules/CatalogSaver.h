#pragma once

#include "platform/db/BoundStatement.h"
#include "platform/db/FieldInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <unordered_map>
#include <vector>

// One catalogue row's texts end to end, as a fill reads it: the text of position p runs from
// ends[p - 1] (0 for p = 0) to ends[p]. A fill keeps one and reads each row into it.
struct CCatalogRowTexts
{
    QString text;
    std::vector<quint32> ends;

    QStringView Cell(size_t p) const
    {
        const quint32 from = p == 0 ? 0 : ends[p - 1];
        return QStringView(text).mid(qsizetype(from), qsizetype(ends[p] - from));
    }
    QStringList Cells() const;
};

namespace db {
class Connection;
class Recordset;
} // namespace db

// The values of the product record form, as texts (numbers are empty or pass the form's checks).
struct CProductFields
{
    QString category;
    QString name;
    QString alias;
    QString pinyin;
    QString model;
    QString unit;
    QString midUnit;
    QString maxUnit;
    QString factor1;
    QString factor2;
    QString lastPrice;
    QString retailPrice;
    QString shopQty;
    QString warehouseQty;
    QString maker;
    QString supplier;
    QString remark;
    QString serialNo;
    QString costPrice;
    QString color;
    QString warehouseCode;
};

// The first value of the form that its column of 产品 cannot hold (columns count characters):
// "<column>长度不能大于N个字符！", with the column's name in *column; empty when every value
// fits. Columns missing from `columns` are not checked.
QString ProductFieldTooLong(const CProductFields& fields, const QVector<db::FieldInfo>& columns,
                            QString* column = nullptr);

// Writes the product catalogue's changes to table 产品. A catalogue row is a list of display
// texts by table position: row[p] is the text of the column at position p (1 = 产品编码), row[0]
// is not used. Rows are matched to records by 产品编码, never by position.
//
// Every write runs in one transaction; a data-layer error (db::DbError) abandons it whole and
// is thrown to the caller. The shop's stock always stays 库存数 = 门店数 + 仓库数, and the stock
// counters are moved by the difference the operator made, so that stock posted meanwhile by
// another workstation is kept.
class CCatalogSaver
{
public:
    explicit CCatalogSaver(db::Connection& connection);

    // Column names by table position; [0] is "序号", the caption of the row-number column.
    const QStringList& FieldNames() const { return m_names; }
    int FieldCount() const { return int(m_names.size()) - 1; }
    int Position(const QString& name) const { return int(m_names.indexOf(name)); }
    // The columns of 产品 in table order.
    const QVector<db::FieldInfo>& Columns() const { return m_fields; }

    // The display texts of the recordset's current record by position (a picture shows as "").
    // (A walk over many records reads them with CCatalogRowReader.)
    QStringList RowFromRecord(db::Recordset& rs) const;
    // The stored record of a code as a row; empty when there is none.
    QStringList ReadRow(const QString& code);

    // The texts a row had when the list was filled (or last saved); 存盘 writes only what differs.
    void ClearLoaded();
    void RememberLoaded(const QStringList& row);
    void RememberLoaded(const CCatalogRowTexts& row);
    bool IsLoaded(const QString& code) const { return Loaded().contains(code.trimmed()); }

    // Which cells SaveRows writes: every cell changed since the fill (存盘), or only the changed
    // cells that hold a text (a category rename or move, which never empties a cell).
    enum CellsWritten { ChangedCells, FilledCells };

    // 存盘: checks every cell to be written first (numbers, dates, whole numbers, lengths) and
    // refuses the whole save with the first fault, then writes each row's cells; a row whose code
    // matches no record becomes a new record and gets its new code. Rows are updated in place
    // (codes, stock figures). Returns the number of records written. progress(r) is called for
    // each row r (0-based).
    int SaveRows(QVector<QStringList>& rows, const std::function<void(int)>& progress = {},
                 CellsWritten cells = ChangedCells);

    // 增加: a new product from the form with the given 序号; returns its row (with the new code).
    QStringList AddProduct(const CProductFields& fields, const QString& serial,
                           const QString& picturePath = QString());
    // 修改: the form's values into the record of `shown` (the row as the grid shows it and the
    // form was filled from), under the row's lock: only the values the clerk changed (from the row
    // as the list was filled, when it was remembered, else from `shown`) are written,
    // the stock counts moved by the change he made; an emptied number keeps the stored value. A
    // changed value whose column was changed meanwhile elsewhere refuses the save (CRefusal with
    // the stale screen's message), nothing written. Returns the stored row afterwards (empty when
    // the product no longer exists).
    QStringList ChangeProduct(const QStringList& shown, const CProductFields& fields,
                              const QString& picturePath = QString());
    // 删除: false when no record has that code.
    bool DeleteProduct(const QString& code);
    // 清空: deletes every product the statement lists; returns how many.
    int DeleteListed(const db::BoundStatement& listStatement);

    // Renames a category in the rows' 产品类别 (rows whose category begins with oldPath get every
    // occurrence replaced); returns the number of rows changed. SaveRows stores them.
    int RenameCategory(QVector<QStringList>& rows, const QString& oldPath,
                       const QString& newPath) const;

    // 更新序号: numbers the listed products first, first + 1, ... in list order and gives each the
    // code of the warehouse whose name begins its category. Returns the 序号 texts in list order;
    // *unmatched receives one "第n条记录 <category> 没有对应的仓库代号" per product without
    // warehouse.
    QStringList Renumber(const db::BoundStatement& listStatement, int first,
                         const QStringList& warehouseNames, const QStringList& warehouseCodes,
                         QStringList* unmatched, const std::function<void(int)>& progress = {});

    // 加入计划: puts the product into 生产计划表 and 生产计划月表 (one row each, plan figures
    // kept). Returns the plan name; empty when no product has the code.
    QString AddToPlan(const QString& code);

    // The name a plan row shows: 名称, or 名称(规格).
    static QString PlanName(const QString& name, const QString& model);

private:
    // The product of a code as a cell holds it; no row when the text is no product's code.
    db::Recordset productOfCode(const QString& code);
    // shown: the row the form was filled from (修改), stored: the row as it stands now; both null
    // for a new product.
    void putFields(db::Recordset& rs, const CProductFields& fields, const QStringList* shown,
                   const QStringList* stored);
    void keepStockRule(const QString& code);
    QList<int> cellsToWrite(const QStringList& row, int slot, CellsWritten cells) const;

    // Cell p of the row remembered in `slot`.
    QStringView LoadedCell(int slot, int p) const;
    const QHash<QString, int>& Loaded() const; // the index of codes, brought up to date
    void ForgetLoaded(const QString& code);

    db::Connection& m_connection;
    QStringList m_names;
    QVector<db::FieldInfo> m_fields; // by position - 1
    int m_picture = -1;
    // The remembered rows, their texts back to back in chunks that never move (a list of 10^5
    // products would otherwise keep millions of small strings): code -> slot, the code's text
    // being the one in the chunk; a slot's text is in chunk m_loadedAt[slot].first from
    // m_loadedAt[slot].second on, its cells ending at the slot's FieldCount() + 1 ends counted
    // from there (two bytes each; a row of more than 65535 characters keeps its ends in
    // m_longEnds). A row remembered again is appended anew.
    mutable QHash<QString, int> m_loaded;
    mutable size_t m_indexed = 0; // the slots m_loaded has taken in
    std::vector<QString> m_loadedChunks;
    std::vector<std::pair<quint32, quint32>> m_loadedAt;
    std::vector<quint16> m_loadedEnds;
    std::unordered_map<int, std::vector<quint32>> m_longEnds;

    friend class CCatalogRowReader;
};

// Reads the catalogue rows of one recordset as CCatalogSaver::RowFromRecord does, with each
// column's place and type looked up once instead of by name for every cell.
class CCatalogRowReader
{
public:
    CCatalogRowReader(const CCatalogSaver& saver, db::Recordset& rs);
    // The texts of the current record by position, row[0] empty.
    QStringList Row() const;
    // The same texts into row (its buffers reused from one row to the next).
    void Read(CCatalogRowTexts& row) const;

private:
    struct Column
    {
        int index = -1; // in the recordset; -1 for the picture and unknown columns
        int type = 0;   // db::FieldType
    };
    const CCatalogSaver& m_saver;
    db::Recordset& m_rs;
    std::vector<Column> m_columns; // by position
    int m_stock = -1;              // 库存数, shown as the stock text
};

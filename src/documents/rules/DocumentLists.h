#pragma once

#include "DocumentModes.h"
#include "posting/ListColumns.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {
class Connection;
}

// The document list as the query shows it: one row per document that is not void (备注 "无效"),
// in the statement's order; [0] the row number, [c] the c-th field (column 1 the key). The text
// search reads the void documents too (withVoid).
struct CDocumentList
{
    QVector<db::FieldInfo> fields;
    QVector<QStringList> rows;
    QVector<qint64> keys;
    double balance = 0; // Σ (due − paid) over the rows, to the cent
};
CDocumentList ReadDocumentList(db::Connection& connection, CDocumentMode mode,
                               const db::BoundStatement& statement, bool withVoid = false);

// A line cell as the line list shows it. 金额 is 数量 × 单价 "%.2f" when that is not 0;
// 单价 and 金额 get ".00" after a whole number and "0" after one decimal.
QString LineCellText(const QString& field, const QString& text, double quantity, double price);

// A line list row is tinted by its 结帐情况 (现金 light) or, for slips, its 出入库 (出库 light).
enum class CLineTint { None, Light, Dark };
CLineTint LineTint(const QString& field, const QString& text);

struct CSearchTerms;
// 内容查询 keeps a document row (void ones too) when its texts, hidden columns included, hold the
// search; with openOnly (赊帐 in a trading mode) only rows whose due and paid columns (3, 4)
// differ. Column 0, the row number, is not searched.
bool DocumentRowKept(const QStringList& row, const CSearchTerms& terms, bool openOnly);
// A line row likewise; with creditOnly its 结帐情况 cell must not read 现金.
bool LineRowKept(const QStringList& row, const CSearchTerms& terms, bool creditOnly,
                 int settledColumn);

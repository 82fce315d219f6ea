#pragma once

// The product catalogue both benchmark files build: the same columns and values on either engine.

#include <QDateTime>
#include <QString>

namespace bench {

using namespace Qt::StringLiterals;

inline constexpr int kRows = 100000;
inline constexpr int kInserts = 10000;

struct Column
{
    const char* name;
    const char* type; // i int, d double, c char, t datetime
    int size;
};

// A product catalogue as the program keeps it: the key, texts, prices and stock counts.
inline const Column kColumns[] = {
    {"产品类别", "c", 50}, {"产品名称", "c", 50}, {"产品代号", "c", 20}, {"拼音码", "c", 20},
    {"规格型号", "c", 50}, {"单位", "c", 10},     {"中间单位", "c", 10}, {"最大单位", "c", 10},
    {"系数1", "d", 0},     {"系数2", "d", 0},     {"最后进价", "d", 0},  {"零售价", "d", 0},
    {"批发价", "d", 0},    {"库存数", "d", 0},    {"门店数", "d", 0},    {"仓库数", "d", 0},
    {"生产厂家", "c", 50}, {"供应商", "c", 50},   {"备注", "c", 50},     {"门店基数", "d", 0},
    {"产品编号", "c", 50}, {"成本价", "d", 0},    {"颜色", "c", 10},     {"仓库代号", "c", 10},
    {"序号", "i", 0},      {"入库数", "d", 0},    {"出库数", "d", 0},    {"上期盘存", "d", 0},
    {"建档日期", "t", 0},
};
inline constexpr int kColumnCount = int(sizeof kColumns / sizeof kColumns[0]);

inline QString createStatement(const QString& table)
{
    QString sql = u"CREATE TABLE "_s + table + u" (产品编码 int IDENTITY(1,1)"_s;
    for (const Column& c : kColumns) {
        sql += u", "_s + QString::fromUtf8(c.name) + u' ';
        switch (c.type[0]) {
        case 'i': sql += u"int"_s; break;
        case 'd': sql += u"double"_s; break;
        case 't': sql += u"datetime"_s; break;
        default: sql += u"char(%1)"_s.arg(c.size); break;
        }
    }
    return sql + u')';
}

inline QString textValue(int row, int column)
{
    return u"产品%1-%2"_s.arg(row).arg(column).left(kColumns[column].size);
}

inline double numberValue(int row, int column)
{
    return (row % 1000) * 0.25 + column;
}

inline QDateTime dateValue(int row)
{
    return QDateTime(QDate(2020, 1, 1).addDays(row % 2000), QTime(row % 24, 30));
}

// The server half (BenchPg.cpp): registered when a server answers.
bool registerServerBenchmarks();
void dropServerFixture();

} // namespace bench

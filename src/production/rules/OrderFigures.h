#pragma once

#include "posting/GridRows.h"

#include <QString>

namespace db {
class Connection;
}

// The figures a production order carries, checked as the clerk types them: each function gives
// the message for the first text that cannot stand (empty when all can), naming the field as the
// clerk sees it.

// How many pieces to make: a number above 0.
QString QuantityRefusal(const QString& caption, const QString& text);
// The line form: its 数量, then its 交货日期.
QString LineFormRefusal(const QString& quantity, const QString& deliveryDate);

// 数量 of the order lines a list saves (rows[k] by field position of 生产明细: list row k + 1):
// the first number of 0 or below, told as the order entry tells it ("第2行数量必须大于0！"); empty
// when all can stand. A text that is no number is left to the field rules of the save; an empty
// cell counts as 0 unless emptyKept (the save leaves its field as it is).
QString LineQuantitiesRefusal(db::Connection& connection, const GridRows& rows, bool emptyKept);

#pragma once

#include <QString>

// The figures a production order carries, checked as the clerk types them: each function gives
// the message for the first text that cannot stand (empty when all can), naming the field as the
// clerk sees it.

// How many pieces to make: a number above 0.
QString QuantityRefusal(const QString& caption, const QString& text);
// The line form: its 数量, then its 交货日期.
QString LineFormRefusal(const QString& quantity, const QString& deliveryDate);

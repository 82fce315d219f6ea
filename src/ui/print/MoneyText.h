#pragma once

#include <QString>

// Money on printed pages: the page total in Chinese capital numerals and in figures. Both take
// the magnitude; the page writes the sign of a negative total itself.

// "零" .. "玖" for '0' .. '9'; "" for any other character.
QString DigitToCapital(char digit);

// Two decimals with "," between groups of three integer digits: 1234.5 gives "1,234.50".
// 0 gives "". A negative amount keeps its "-" in front of the first digit.
QString FormatMoney(double amount);

// The amount in capitals with 元 角 分 拾 佰 仟 万 亿: 205000 gives "贰拾万零伍仟元整",
// 1.05 gives "壹元零伍分". 0 gives "". The sign of a negative amount is ignored.
QString AmountToChineseCapital(double amount);

#pragma once

#include <QString>
#include <optional>

// Quantities and amounts the clerk types into the amount box for a return or a settlement.
// Digits with at most one point and a leading "-", blanks around: anything else ("", "abc",
// "1x", "4OO", a lone "." or "-") is no number at all, never the number its first digits make.
std::optional<double> TypedNumber(const QString& text);

// The first check a typed quantity or amount fails: not a number, zero or below, or above the
// limit given. Empty when it passes.
struct CTypedLimits
{
    QString what;               // 数量 / 金额: named in the messages
    std::optional<double> most; // none: no upper limit
    QString mostText;           // the limit as the message shows it
};
QString TypedNumberRefusal(const QString& text, const CTypedLimits& limits);

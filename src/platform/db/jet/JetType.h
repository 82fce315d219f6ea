#pragma once

namespace db {

// The old engine's type of a value, as far as the statement shows it; Unknown where the rows
// decide it (IIf of a text and a number, a bound value).
enum class JetType { Unknown, Null, Text, Number, Currency, Date, Boolean };

// Number, Currency or a truth value: what arithmetic takes as a number.
inline bool isNumericJetType(JetType type)
{
    return type == JetType::Number || type == JetType::Currency || type == JetType::Boolean;
}

// The one type of two values the old engine takes as one (IIf's arms, a UNION's column).
inline JetType commonJetType(JetType a, JetType b)
{
    if (a == JetType::Null)
        return b;
    if (b == JetType::Null || a == b)
        return a;
    if (isNumericJetType(a) && isNumericJetType(b))
        return JetType::Number;
    return JetType::Unknown;
}

} // namespace db

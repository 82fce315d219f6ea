#pragma once

#include "platform/db/FieldInfo.h"
#include "platform/db/Statement.h"
#include "platform/db/jet/JetType.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace db {

// What the types of a statement's expressions are read from: its significant tokens and the
// columns its names stand for.
class JetTypeSource
{
public:
    virtual const Token& at(int s) const = 0;
    // The declared type of the column whose name starts at s ("col", "t.col"; extent: its
    // tokens, within to); nothing when s names no column of a table the statement reads.
    virtual std::optional<FieldType> columnTypeAt(int s, int to, int& extent) const = 0;

protected:
    ~JetTypeSource() = default;
};

// The old engine's type of each expression of one statement, from its columns, literals,
// functions and operators, so that the translation converts by type as the old engine did.
class JetTypes
{
public:
    explicit JetTypes(const JetTypeSource& source) : m_source(source) {}

    // The type of the expression [from, to) of significant tokens.
    JetType typeOf(int from, int to) const;
    // Whether [from, to) is a condition by its own form: a comparison, LIKE, IN, BETWEEN, IS,
    // EXISTS or a combination by AND, OR, NOT, outside its parentheses and CASE expressions.
    bool isCondition(int from, int to) const;

    // The type of a call of the dialect's function name with arguments of these types.
    static JetType functionType(QStringView name, const std::vector<JetType>& arguments);
    // The one type of two values the old engine takes as one (IIf's arms, a UNION's column).
    static JetType common(JetType a, JetType b) { return commonJetType(a, b); }
    // A column's type as a value's.
    static JetType ofField(FieldType type);
    // Number, Currency or a truth value: what arithmetic takes as a number.
    static bool isNumeric(JetType type) { return isNumericJetType(type); }

private:
    JetType compute(int from, int to) const;
    JetType primaryType(int from, int to) const;
    JetType caseType(int from, int to) const;
    JetType subqueryType(int selectAt, int to) const;
    const Token& at(int s) const { return m_source.at(s); }
    int matching(int s, int to) const;

    const JetTypeSource& m_source;
    mutable QHash<quint64, JetType> m_known;
};

} // namespace db

#pragma once

#include "platform/db/FieldInfo.h"
#include "platform/db/Statement.h"
#include "platform/db/jet/JetSyntax.h"
#include "platform/db/jet/JetType.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace db {

// What the types of a statement's expressions are read from besides its tree: the columns its
// names stand for.
class JetTypeSource
{
public:
    // The declared type of the column a Column node names ("col", "t.col"); nothing when it
    // names no column of a table the statement reads.
    virtual std::optional<FieldType> columnType(const JetNode& column) const = 0;
    // The node of the select item whose alias the name at s stands for (an earlier item of its
    // list, where the name is no column); -1 for none.
    virtual int aliasedAt(int) const { return -1; }

protected:
    ~JetTypeSource() = default;
};

// The old engine's type of each expression of one statement, from its columns, literals,
// functions and operators, so that the translation converts by type as the old engine did.
class JetTypes
{
public:
    explicit JetTypes(const JetTypeSource& source) : m_source(source) {}

    // Types each node of the statement's tree, in one pass over its nodes (a node's children
    // come before it). Of a statement the grammar does not read whole, the tree holds the
    // expressions read before the place it could not read; every other expression is of a type
    // the rows decide.
    void type(JetSyntaxTree tree);
    // The same in two steps: the tree is held first (each node's parent known), and typed once
    // the columns of the tables it reads are known.
    void read(JetSyntaxTree tree);
    void type();
    const JetSyntaxTree& tree() const { return m_tree; }
    bool typed() const { return !m_types.empty(); }

    // The type of a node of the tree.
    JetType typeOfNode(int node) const { return m_types[size_t(node)]; }
    // The node that has node as a child; -1 for one that none has.
    int parentOf(int node) const { return m_parents[size_t(node)]; }

    // The one type of two values the old engine takes as one (IIf's arms, a UNION's column).
    static JetType common(JetType a, JetType b) { return commonJetType(a, b); }
    // A column's type as a value's.
    static JetType ofField(FieldType type);
    // Number, Currency or a truth value: what arithmetic takes as a number.
    static bool isNumeric(JetType type) { return isNumericJetType(type); }

private:
    JetType nodeType(const JetNode& node) const;
    JetType caseType(const JetNode& node) const;

    const JetTypeSource& m_source;
    JetSyntaxTree m_tree;
    std::vector<JetType> m_types;
    std::vector<int> m_parents; // by node: the node that has it as a child
};

} // namespace db

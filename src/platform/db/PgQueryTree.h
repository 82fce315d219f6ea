#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace db {

struct PgTreeField;

// A statement as the server parsed it, in the server's own text of a parse tree (what it keeps
// of a view): nodes {NAME :field value ...}, lists ( ... ) and plain tokens. Each node names the
// functions, operators and types the server resolved by their numbers, whatever the statement
// wrote.
struct PgTreeValue
{
    enum class Kind { Token, Node, List };
    Kind kind = Kind::Token;
    // A token as written; a node's name; a constant's value: the bytes it stands for.
    QByteArray text;
    std::vector<PgTreeField> fields; // a node's, in order
    std::vector<PgTreeValue> items;  // a list's (its mark of kind first: o, i, b, x)

    bool isNode(const char* name) const;
    // The node's field of that name (without its colon); null when it has none.
    const PgTreeValue* field(const char* name) const;
    // A token as a whole number; 0 for anything else.
    qint64 number() const;
    // Reads text; nothing when it is no tree, or nests deeper than a statement could.
    static std::optional<PgTreeValue> parse(const QByteArray& text);
};

struct PgTreeField
{
    QByteArray name;
    PgTreeValue value;
};

} // namespace db

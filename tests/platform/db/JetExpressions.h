#pragma once

#include <QString>

#include <vector>

// Expressions of the old dialect made at random from a seed, as an operator might write them over
// the small shop (JetShop.h): its columns, literals of each type, the dialect's functions and
// operators, nested a few levels, with and without parentheses. Each part knows the old engine's
// type of what was made, so that most of them are statements that give rows.

enum class JetType { Text, Number, Date, Boolean, Null };

struct JetExpr
{
    enum class Kind { Column, Literal, Call, Operator, Parens };
    Kind kind = Kind::Literal;
    JetType type = JetType::Null;
    // The column; the literal as written; the function or operator in small letters ("&", "mod",
    // "like", "in", "between", "is null", "is not null", "not", "and", "or", "neg" for the sign).
    QString name;
    QString text; // as written
    std::vector<JetExpr> parts;
    bool condition = false; // a comparison, LIKE, IN, BETWEEN, Is Null or Not, And, Or of them
    // What the place it stands in takes: the type of a function's argument, an operator's
    // operand, the other side of a comparison; Null where any value goes.
    JetType taken = JetType::Null;
};

struct JetColumn
{
    QString name;
    JetType type;
};

struct JetTable
{
    QString name;
    QString key;
    std::vector<JetColumn> columns;
};

// Where the expression stands: a select item (several in one statement), the argument of an
// aggregate, the condition of WHERE, the expression of ORDER BY or of GROUP BY.
enum class JetForm { Item, Aggregate, Where, OrderBy, GroupBy };

struct JetAgreementCase
{
    int number = 0; // its place in the sequence of its seed
    JetForm form = JetForm::Item;
    const JetTable* table = nullptr;
    JetExpr expr; // for JetForm::Aggregate the aggregate's call
    bool descending = false;
};

// Case number of seed's sequence: the same case for the same two, whatever was made before it.
JetAgreementCase makeJetCase(quint64 seed, int number);

// The statement that runs the case alone.
QString jetCaseStatement(const JetAgreementCase& c);

// The functions the maker calls: name in small letters, least and most arguments (-1: any number,
// as the engine's table of functions writes it).
struct JetSignature
{
    QString name;
    int least;
    int most;
};
std::vector<JetSignature> madeJetFunctions();

// Whether e or a part of it, at any depth, is such that applies(part, parent) (parent null at the
// top).
template <typename F> bool anyPart(const JetExpr& e, F&& applies, const JetExpr* parent = nullptr)
{
    if (applies(e, parent))
        return true;
    for (const JetExpr& part : e.parts) {
        if (anyPart(part, applies, &e))
            return true;
    }
    return false;
}

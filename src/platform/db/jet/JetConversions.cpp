#include "platform/db/jet/JetEmitter.h"

#include "platform/db/jet/JetTranslation.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetTypes.h"

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/Value.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace db::jet {

const JetNode& JetEmitter::node(int n) const
{
    return m_types.tree().nodes[size_t(n)];
}

bool JetEmitter::holdsAggregate(int n) const
{
    // (An aggregate of a subquery is that subquery's own.)
    std::vector<int> open{n};
    while (!open.empty()) {
        const JetNode& x = node(open.back());
        open.pop_back();
        if (x.kind == JetNode::Kind::Call && x.op >= 0 && isAggregate(at(x.op)))
            return true;
        if (x.kind != JetNode::Kind::Subquery)
            open.insert(open.end(), x.children.begin(), x.children.end());
    }
    return false;
}

int JetEmitter::takerOf(int n, size_t* place) const
{
    int p = m_types.parentOf(n);
    while (p >= 0 && node(p).kind == JetNode::Kind::Group) {
        n = p;
        p = m_types.parentOf(p);
    }
    if (p >= 0 && place) {
        const std::vector<int>& children = node(p).children;
        *place = size_t(std::find(children.begin(), children.end(), n) - children.begin());
    }
    return p;
}

const JetFunction* JetEmitter::operatorOf(int n) const
{
    const JetNode& x = node(n);
    if (x.kind != JetNode::Kind::Binary && x.kind != JetNode::Kind::Unary)
        return nullptr;
    return x.function;
}

bool JetEmitter::isConditionNode(int n) const
{
    if (isConditionKind(node(n).kind))
        return true;
    const JetFunction* op = operatorOf(n);
    return op && op->result == JetResult::Boolean;
}

bool JetEmitter::isBooleanColumn(int n) const
{
    return node(n).kind == JetNode::Kind::Column && m_types.typeOfNode(n) == JetType::Boolean;
}

void JetEmitter::decide(int at, Wrap::Kind kind, int n, int other)
{
    m_decided.push_back({at, {kind, n, other}});
}

void JetEmitter::markCondition(int n, int at)
{
    using K = JetNode::Kind;
    const JetNode& x = node(n);
    // Within parentheses, and each operand of an operator that takes conditions (Not, And, Or,
    // ...), a condition still.
    const JetFunction* op = operatorOf(n);
    if (x.kind == K::Group || (op && op->param(0) == JetParam::Condition)) {
        for (int c : x.children)
            markCondition(c, at);
        return;
    }
    if (isConditionNode(n) || isBooleanColumn(n))
        return;
    decide(at, Wrap::Condition, n);
}

void JetEmitter::markValue(int n, int at)
{
    int inner = n;
    while (node(inner).kind == JetNode::Kind::Group)
        inner = node(inner).children.front();
    if (!isConditionNode(inner))
        return;
    decide(at, Wrap::Truth, n);
    markCondition(inner, at);
}

void JetEmitter::findCallWraps(int n)
{
    const JetNode& call = node(n);
    const JetFunction* f = call.function;
    const std::vector<int>& args = call.children;
    const size_t count = args.size();
    const int at = call.first;
    auto typeOf = [&](size_t k) { return m_types.typeOfNode(args[k]); };
    // Nz of one value that is a date or a number (within parentheses as written): the node of
    // the call, else -1.
    auto nzOfNoText = [&](int m) {
        while (node(m).kind == JetNode::Kind::Group)
            m = node(m).children.front();
        const JetNode& x = node(m);
        const JetFunction* g = x.kind == JetNode::Kind::Call ? x.function : nullptr;
        const JetType t =
            x.children.size() == 1 ? m_types.typeOfNode(x.children.front()) : JetType::Unknown;
        const bool noText = g && g->result == JetResult::Nz &&
                            (t == JetType::Date || t == JetType::Number || t == JetType::Currency);
        return noText ? m : -1;
    };
    for (size_t k = 0; k < count; ++k) {
        const JetParam param = f ? f->param(int(k)) : JetParam::Any;
        if (param == JetParam::Condition)
            markCondition(args[k], at);
        else if (isBooleanColumn(args[k]))
            // A truth value a function takes as a value is -1 or 0 (the local file stores 1, the
            // server's functions take no truth values).
            decide(at, Wrap::Truth, args[k]);
        else
            markValue(args[k], at);
        // A date taken as a text is the text the old engine shows of it, one taken as a number
        // its day number. (Nz of one date taken as a text is written as a text below.)
        if (typeOf(k) == JetType::Date) {
            if (param == JetParam::Text && nzOfNoText(args[k]) < 0)
                decide(at, Wrap::DateText, args[k]);
            else if (param == JetParam::Number)
                decide(at, Wrap::DayNumber, args[k]);
        }
    }
    if (!f)
        return;
    // The values IIf, Switch, Choose and Nz choose from, of texts and other values: each value
    // the text the old engine showed of it, so that the column is a text on both engines (dates
    // beside numbers likewise: neither engine has one type of both).
    if (f->choosesValue()) {
        bool texts = false, dates = false, numbers = false;
        for (size_t k = 0; k < count; ++k) {
            if (f->param(int(k)) != JetParam::Any)
                continue;
            texts = texts || typeOf(k) == JetType::Text;
            dates = dates || typeOf(k) == JetType::Date;
            numbers = numbers || JetTypes::isNumeric(typeOf(k));
        }
        const bool mixed = (texts && (dates || numbers)) || (dates && numbers);
        for (size_t k = 0; mixed && k < count; ++k) {
            if (f->param(int(k)) == JetParam::Any &&
                (typeOf(k) == JetType::Date || JetTypes::isNumeric(typeOf(k))))
                decide(at, Wrap::UnionText, args[k]);
        }
        // Sorted by, a choice of dates and numbers is read back as a number, a date as its day
        // number: the old engine compared the values it chose, which their texts do not sort as.
        // (Not where the rows are made distinct or united: the key must then be a shown column.)
        if (dates && numbers && !texts && call.role == JetNode::Role::OrderKey) {
            const int p = m_types.parentOf(n);
            if (p >= 0 && node(p).kind == JetNode::Kind::Select &&
                !wordAt(node(p).first + 1, u"distinct") &&
                !wordAt(node(p).first + 1, u"distinctrow"))
                decide(at, Wrap::TextNumber, n);
        }
    }
    // Int and Fix of a date: the date without its time.
    if (f->result == JetResult::Whole && count == 1 && typeOf(0) == JetType::Date)
        decide(at, Wrap::DateOnly, n);
    const bool nz = f->result == JetResult::Nz;
    // Nz of one date or number gives "" for a Null, where the server's column, of the value's one
    // type, keeps the Null: where a text is taken, where the value is only tested for Null, and
    // as a column the statement shows (a key of its groups or its order likewise, which the
    // column's values sort and group by) it is the text of the value, "" for a Null, on both
    // engines. (Taken as a number or a date, as in a sum or a subquery's column, it keeps its
    // type: there a Null stays Null on the server.)
    auto takenAsText = [&](int m) {
        size_t place = 0;
        const int p = takerOf(m, &place);
        int top = m;
        while (m_types.parentOf(top) >= 0 &&
               node(m_types.parentOf(top)).kind == JetNode::Kind::Group)
            top = m_types.parentOf(top);
        const JetNode::Role role = node(top).role;
        if ((role == JetNode::Role::Item || role == JetNode::Role::GroupKey ||
             role == JetNode::Role::OrderKey) &&
            m_types.parentOf(top) == m_types.tree().root)
            return true;
        if (p < 0)
            return false;
        const JetNode& taker = node(p);
        if (taker.kind == JetNode::Kind::IsNull)
            return true;
        const JetFunction* g = taker.kind == JetNode::Kind::Call ? taker.function : nullptr;
        return g && (g->testsNull || g->param(int(place)) == JetParam::Text);
    };
    const bool nzAsText = nz && nzOfNoText(n) == n && takenAsText(n);
    if (nzAsText)
        decide(at, Wrap::UnionText, args[0]);
    const bool textNz = nz && count == 1 && (typeOf(0) == JetType::Text || nzAsText);
    if (f->givesCaselessValue() && !textNz)
        decide(at, Wrap::Caseless, n);
    // (Within the Caseless wrap, which the same range takes first.)
    if ((f->result == JetResult::Pairs && count >= 2 && count % 2 == 0) ||
        (f->result == JetResult::Arms && count == 3))
        decide(at, Wrap::SwitchCase, n);
    if (f->result == JetResult::Choices && count >= 2)
        decide(at, Wrap::ChooseCase, n);
    if (f->inTableOrder && count == 1)
        decide(at, Wrap::TableOrder, n);
    if (textNz)
        decide(at, Wrap::TextNz, n);
    if (nz && count == 2 && (typeOf(0) == JetType::Null || typeOf(1) == JetType::Null))
        decide(at, Wrap::NzOfNull, n);
}

JetEmitter::InsertedParts JetEmitter::insertedParts(int n, const QVector<Target>& targets) const
{
    using K = JetNode::Kind;
    const JetNode& insert = node(n);
    InsertedParts parts;
    parts.afterColumns = node(insert.children[0]).last + 1;
    int query = -1;
    for (size_t c = 1; c < insert.children.size(); ++c) {
        const JetNode& part = node(insert.children[c]);
        if (part.role == JetNode::Role::SetTarget) {
            parts.columns << findTarget(targets, part.text);
            parts.named = true;
            parts.afterColumns = part.last + 2;
        } else if (part.kind == K::Row) {
            parts.rows.push_back(insert.children[c]);
        } else {
            query = insert.children[c];
        }
    }
    parts.select = query;
    while (parts.select >= 0 && node(parts.select).kind == K::Union)
        parts.select = node(parts.select).children.front();
    for (const int child : parts.select >= 0 ? node(parts.select).children : std::vector<int>()) {
        if (node(child).role == JetNode::Role::Item)
            parts.items.push_back(child);
    }
    if (!parts.named) {
        const qsizetype given =
            parts.rows.empty() ? -1 : qsizetype(node(parts.rows[0]).children.size());
        for (const Target& t : targets) {
            if (given == targets.size() || !t.field.autoIncrement)
                parts.columns << &t;
        }
    }
    return parts;
}

void JetEmitter::findInsertedValues(int n, std::vector<bool>& intoTruthColumn)
{
    const ScopeTable* table = scopeTableAt(node(node(n).children[0]).first);
    const InsertedParts parts = insertedParts(n, table ? table->columns : QVector<Target>());
    auto intoTruth = [&](int k) {
        const Target* column = parts.columns[k];
        return column && column->known && column->field.type == FieldType::Boolean;
    };
    // (A count of values other than of columns is the engine's to report.)
    if (parts.select >= 0) {
        if (parts.items.size() == size_t(parts.columns.size())) {
            for (size_t k = 0; k < parts.items.size(); ++k)
                intoTruthColumn[size_t(parts.items[k])] = intoTruth(int(k));
        }
        return;
    }
    for (const int row : parts.rows) {
        const std::vector<int>& values = node(row).children;
        for (size_t k = 0; values.size() == size_t(parts.columns.size()) && k < values.size(); ++k) {
            if (!intoTruth(int(k)))
                markValue(values[k], node(values[k]).first - 1);
        }
    }
}

void JetEmitter::findWraps()
{
    // (A statement the grammar does not read has no tree to decide by.)
    using K = JetNode::Kind;
    using R = JetNode::Role;
    const std::vector<JetNode>& nodes = m_types.tree().nodes;
    m_nodeWraps.assign(nodes.size(), {});
    m_itemAt.assign(size_t(count()) + 1, -1);
    // The values an INSERT writes into a column of truth values, which takes a condition as it is.
    std::vector<bool> intoTruthColumn(nodes.size(), false);
    for (int n = 0; n < int(nodes.size()); ++n) {
        if (nodes[size_t(n)].kind == K::Insert)
            findInsertedValues(n, intoTruthColumn);
    }
    for (int n = 0; n < int(nodes.size()); ++n) {
        const JetNode& x = nodes[size_t(n)];
        if (x.role == R::Item)
            m_itemAt[size_t(x.first)] = n;
        switch (x.role) {
        case R::Where:
        case R::Having:
        case R::On:
        case R::When:
            markCondition(n, x.first - 1);
            break;
        case R::Item:
        case R::GroupKey:
        case R::OrderKey:
            // A condition shown, grouped or sorted by is -1 or 0.
            if (!intoTruthColumn[size_t(n)])
                markValue(n, x.first - 1);
            break;
        default:
            break;
        }
        // A condition an UPDATE writes into a column is -1 or 0 there, but in a column of truth
        // values, which takes it as it is.
        for (size_t c = 1; x.kind == K::Update && c < x.children.size(); ++c) {
            const int value = x.children[c];
            const int target = x.children[c - 1];
            if (node(value).role == R::SetValue && !isBooleanColumn(target))
                markValue(value, node(value).first - 1);
        }
        if (x.kind == K::Call) {
            findCallWraps(n);
        } else if (x.kind == K::Quantified) {
            // A comparison with ALL, ANY or SOME rows of a subquery.
            decide(x.op, Wrap::Quantified, n, x.op);
        }
        // The operands of an operator that takes values: a condition there is -1 or 0, as
        // (a > 0) = True takes it.
        const JetFunction* op = operatorOf(n);
        const bool takesValues =
            (op && op->param(0) != JetParam::Condition) || x.kind == K::Quantified;
        for (size_t k = 0; takesValues && k < (x.kind == K::Binary ? 2u : 1u); ++k)
            markValue(x.children[k], node(x.children[k]).first);
        // The values IN and BETWEEN compare likewise: (a > 0) IN (True) takes -1 or 0.
        for (size_t k = 0; (x.kind == K::InList || x.kind == K::Between) && k < x.children.size();
             ++k)
            markValue(x.children[k], node(x.children[k]).first);
    }
    // Of the wraps decided over one range, the one decided by the construct that starts first
    // (the one holding the other) is the outer one.
    std::stable_sort(m_decided.begin(), m_decided.end(),
                     [](const Decided& a, const Decided& b) { return a.at < b.at; });
    for (const Decided& d : m_decided)
        m_nodeWraps[size_t(d.wrap.node)].push_back(d.wrap);
    m_decided.clear();
    m_leaves.assign(size_t(count()), Leaf());
    findConversions();
    findNumberReads();
    findUnionTexts();
    findCaselessItems();
    findOuterGroupKeys();
    findLeafConversions();
    // A subquery taken as a value (not a table, nor the rows of IN, EXISTS, ALL, ANY) gives one
    // row at most.
    if (m_byOperator && m_types.typed()) {
        std::vector<char> rows(nodes.size());
        for (const JetNode& n : nodes) {
            if (n.kind == K::Table || n.kind == K::InQuery || n.kind == K::Exists ||
                n.kind == K::Quantified)
                for (const int c : n.children)
                    rows[size_t(c)] = 1;
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].kind == K::Subquery && !rows[i])
                addWrap(Wrap::SingleRow, int(i));
        }
    }
    attach();
}

void JetEmitter::findConversions()
{
    // (A statement the grammar does not read has no types to convert by.)
    if (!m_types.typed())
        return;
    const JetSyntaxTree& tree = m_types.tree();
    using K = JetNode::Kind;
    for (const JetNode& node : tree.nodes) {
        // The values compared with each other, the left one first. (The "=" of an UPDATE's SET
        // assigns, and the column converts what it is given: it is no comparison of the tree.)
        const bool like = node.kind == K::Like;
        const bool between = node.kind == K::Between;
        const bool in = node.kind == K::InList;
        if (!(node.kind == K::Binary && isComparisonOperator(node.operation)) && !like &&
            !between && !in)
            continue;
        const std::vector<int>& operands = node.children;
        const size_t count = like ? 1 : operands.size();
        const int first = operands.front();
        if (like) {
            // LIKE tests the text of what it is given.
            const JetType type = m_types.typeOfNode(first);
            // (A function whose value the row decides gives a number or a text.)
            const bool call = tree.nodes[size_t(first)].kind == K::Call;
            if (type == JetType::Date)
                addWrap(Wrap::DateText, first);
            else if (JetTypes::isNumeric(type) || (type == JetType::Unknown && call))
                addWrap(Wrap::ValueText, first);
            continue;
        }
        // A comparison with Null as written is Null, its other side never computed (the
        // server would leave it out, the local file not); BETWEEN only of a Null value.
        bool nullSide = false;
        for (size_t k = 0; k < count && !in; ++k) {
            if ((!between || k == 0) && m_types.typeOfNode(operands[k]) == JetType::Null)
                nullSide = true;
        }
        if (nullSide) {
            // (The node of the whole comparison.)
            addWrap(Wrap::NullValue, int(&node - tree.nodes.data()));
            continue;
        }
        // Texts written in the statement compare without regard to case, as the columns do.
        const bool writtenTexts = std::all_of(operands.begin(), operands.end(), [&](int o) {
            return tree.nodes[size_t(o)].kind == K::Text;
        });
        if (writtenTexts) {
            addWrap(Wrap::CaselessText, first);
            continue;
        }
        // A text between a date and a text: the old engine compared it with each bound as that
        // bound's type, read as a date beside the date only (one type for all three would read
        // the text bound as a date too, which it need not be).
        if (between) {
            const JetType value = m_types.typeOfNode(operands[0]);
            const JetType low = m_types.typeOfNode(operands[1]);
            const JetType high = m_types.typeOfNode(operands[2]);
            if (value == JetType::Text && ((low == JetType::Date && high == JetType::Text) ||
                                           (low == JetType::Text && high == JetType::Date))) {
                addWrap(Wrap::PairedBetween, int(&node - tree.nodes.data()));
                continue;
            }
        }
        bool dates = false, texts = false, numbers = false;
        for (const int o : operands) {
            const JetType type = m_types.typeOfNode(o);
            dates = dates || type == JetType::Date;
            texts = texts || type == JetType::Text;
            numbers = numbers || type == JetType::Number || type == JetType::Currency;
        }
        // A text compared with a number: the old engine refused the statement, but for a
        // number written in it, which is compared as its text on both engines.
        if (texts && numbers && !dates) {
            for (const int o : operands) {
                const JetType type = m_types.typeOfNode(o);
                if (type != JetType::Number && type != JetType::Currency)
                    continue;
                const JetNode& x = tree.nodes[size_t(o)];
                if (x.kind != K::Number)
                    throw DbError(u"标准表达式中数据类型不匹配：文本不能与数字比较。"_s);
                m_leaves[size_t(x.first)] = {Leaf::NumberText, o};
            }
            continue;
        }
        if (!dates)
            continue;
        // A text compared with a date is read as a date, a number as the date of that day
        // count.
        for (const int o : operands) {
            const JetType type = m_types.typeOfNode(o);
            if (type == JetType::Text || type == JetType::Number || type == JetType::Currency)
                addWrap(Wrap::TextDate, o);
        }
    }
}

void JetEmitter::findNumberReads()
{
    if (!m_types.typed())
        return;
    const JetSyntaxTree& tree = m_types.tree();
    for (const JetNode& node : tree.nodes) {
        if (node.kind != JetNode::Kind::Binary)
            continue;
        const JetFunction* op = node.function;
        if (!op || !(op->result == JetResult::Plus || op->result == JetResult::Minus ||
                     op->result == JetResult::Arithmetic))
            continue;
        const JetType left = m_types.typeOfNode(node.children[0]);
        const JetType right = m_types.typeOfNode(node.children[1]);
        if (op->result != JetResult::Arithmetic) {
            // "+" and "-": a text beside a number only (two texts join, a date moves).
            if (left == JetType::Text && JetTypes::isNumeric(right))
                addWrap(Wrap::TextNumber, node.children[0]);
            else if (right == JetType::Text && JetTypes::isNumeric(left))
                addWrap(Wrap::TextNumber, node.children[1]);
            continue;
        }
        // Each operand as the operator takes it: a text read as a number, a date as its day
        // number.
        const JetType types[] = {left, right};
        for (int k = 0; k < 2; ++k) {
            if (types[k] == JetType::Text)
                addWrap(Wrap::TextNumber, node.children[size_t(k)]);
            else if (types[k] == JetType::Date && op->param(k) == JetParam::Number)
                addWrap(Wrap::DayNumber, node.children[size_t(k)]);
        }
    }
}

void JetEmitter::findCaselessItems()
{
    using K = JetNode::Kind;
    if (!m_types.typed())
        return;
    const std::vector<JetNode>& nodes = m_types.tree().nodes;
    for (int n = 0; n < int(nodes.size()); ++n) {
        const JetNode& x = nodes[size_t(n)];
        if (x.kind != K::Text || x.role != JetNode::Role::Item)
            continue;
        // (The rows an INSERT writes: the column takes the text as its own type.)
        bool inserted = false;
        for (int p = m_types.parentOf(n); p >= 0 && !inserted; p = m_types.parentOf(p))
            inserted = nodes[size_t(p)].kind == K::Insert;
        if (!inserted)
            addWrap(Wrap::CaselessText, n);
    }
}

void JetEmitter::findOuterGroupKeys()
{
    using K = JetNode::Kind;
    if (!m_types.typed())
        return;
    const std::vector<JetNode>& nodes = m_types.tree().nodes;
    // The nodes under n, n first, in the order they are written.
    auto walk = [&](int n, auto&& visit) {
        std::vector<int> open{n};
        while (!open.empty()) {
            const int m = open.back();
            open.pop_back();
            if (visit(m))
                open.insert(open.end(), nodes[size_t(m)].children.rbegin(),
                            nodes[size_t(m)].children.rend());
        }
    };
    for (int s = 0; s < int(nodes.size()); ++s) {
        if (nodes[size_t(s)].kind != K::Select)
            continue;
        std::vector<int> keys;
        for (const int c : nodes[size_t(s)].children) {
            if (nodes[size_t(c)].role == JetNode::Role::GroupKey &&
                nodes[size_t(c)].kind != K::Column)
                keys.push_back(c);
        }
        if (keys.empty())
            continue;
        // The names the grouped query's tables are read by.
        QStringList outer;
        for (const int c : nodes[size_t(s)].children) {
            if (nodes[size_t(c)].role == JetNode::Role::None)
                for (const ScopeTable* t : tablesRead(*this, c))
                    outer << (t->alias.isEmpty() ? t->name : t->alias).toLower();
        }
        // Each subquery of the query, with the names its own tables are read by: a key read
        // there names the grouped query's tables alone, each with its qualifier.
        walk(s, [&](int q) {
            if (q == s || nodes[size_t(q)].kind != K::Subquery)
                return true;
            QStringList inner;
            walk(q, [&](int m) {
                if (nodes[size_t(m)].kind == K::Table)
                    if (const ScopeTable* t = scopeTableAt(nodes[size_t(m)].first))
                        inner << (t->alias.isEmpty() ? t->name : t->alias).toLower();
                return true;
            });
            auto readsOuterOnly = [&](int m) {
                bool only = true, any = false;
                walk(m, [&](int c) {
                    const JetNode& x = nodes[size_t(c)];
                    if (x.kind == K::Subquery) {
                        only = false;
                        return false;
                    }
                    if (x.kind == K::Column) {
                        const QString name = x.qualifier.toLower();
                        any = true;
                        only = only && !name.isEmpty() && outer.contains(name) &&
                               !inner.contains(name);
                    }
                    return only;
                });
                return only && any;
            };
            walk(q, [&](int m) {
                const JetNode& x = nodes[size_t(m)];
                for (const int k : keys) {
                    if (writtenAlike(*this, {x.first, x.last + 1},
                                     {nodes[size_t(k)].first, nodes[size_t(k)].last + 1}) &&
                        readsOuterOnly(m)) {
                        addWrap(Wrap::OuterGroupKey, m);
                        return false;
                    }
                }
                return true;
            });
            return false;
        });
    }
}

void JetEmitter::findUnionTexts()
{
    using K = JetNode::Kind;
    const std::vector<JetNode>& nodes = m_types.tree().nodes;
    std::vector<char> innerUnion(nodes.size(), 0); // a part of a UNION that is one itself
    for (const JetNode& x : nodes) {
        for (size_t k = 0; x.kind == K::Union && k < 2; ++k)
            innerUnion[size_t(x.children[k])] = nodes[size_t(x.children[k])].kind == K::Union;
    }
    for (int n = 0; n < int(nodes.size()); ++n) {
        // Each UNION once, from the outermost: the select lists of all its parts.
        const JetNode& x = nodes[size_t(n)];
        if (x.kind != K::Union)
            continue;
        if (innerUnion[size_t(n)])
            continue;
        std::vector<std::vector<int>> lists;
        std::vector<int> parts{n};
        while (!parts.empty()) {
            const JetNode& part = nodes[size_t(parts.back())];
            parts.pop_back();
            if (part.kind == K::Union) {
                // (The right part first off the stack after the left one.)
                parts.push_back(part.children[1]);
                parts.push_back(part.children[0]);
            } else if (part.kind == K::Select) {
                lists.emplace_back();
                for (int c : part.children) {
                    if (nodes[size_t(c)].role == JetNode::Role::Item)
                        lists.back().push_back(c);
                }
            }
        }
        size_t columns = 0;
        for (const std::vector<int>& list : lists)
            columns = std::max(columns, list.size());
        for (size_t column = 0; column < columns; ++column) {
            bool text = false, other = false;
            for (const std::vector<int>& list : lists) {
                if (column >= list.size())
                    continue;
                const JetType type = m_types.typeOfNode(list[column]);
                text = text || type == JetType::Text;
                other = other || JetTypes::isNumeric(type) || type == JetType::Date;
            }
            if (!text || !other)
                continue;
            for (const std::vector<int>& list : lists) {
                if (column >= list.size())
                    continue;
                const JetType type = m_types.typeOfNode(list[column]);
                if (JetTypes::isNumeric(type) || type == JetType::Date)
                    addWrap(Wrap::UnionText, list[column]);
            }
        }
    }
}

void JetEmitter::attach()
{
    // Of wraps over one expression, those that write it anew (from its arguments) come
    // innermost, so that the others still wrap what they write; a truth value's -1 or 0 comes
    // within the text made of it; the others in the order they were decided.
    auto depth = [](Wrap::Kind k) {
        if (k == Wrap::TableOrder || k == Wrap::TextNz || k == Wrap::DateOnly ||
            k == Wrap::SwitchCase || k == Wrap::ChooseCase || k == Wrap::NzOfNull ||
            k == Wrap::NullValue || k == Wrap::Quantified)
            return 2;
        return k == Wrap::Truth ? 1 : 0;
    };
    const std::vector<JetNode>& nodes = m_types.tree().nodes;
    m_nodeWraps.resize(nodes.size());
    m_nodesAt.assign(size_t(count()) + 1, {});
    // An operator's node writes its operation, within its wraps.
    m_nodeOperation.assign(nodes.size(), -1);
    for (size_t i = 0; i < m_operations.size(); ++i)
        m_nodeOperation[size_t(m_operations[i].node)] = int(i);
    for (int n = 0; n < int(nodes.size()); ++n) {
        std::vector<Wrap>& wraps = m_nodeWraps[size_t(n)];
        if (wraps.empty() && m_nodeOperation[size_t(n)] < 0)
            continue;
        std::stable_sort(wraps.begin(), wraps.end(), [&](const Wrap& a, const Wrap& b) {
            return depth(a.kind) < depth(b.kind);
        });
        m_nodesAt[size_t(nodes[size_t(n)].first)].push_back(n);
    }
    // The widest first.
    for (std::vector<int>& at : m_nodesAt)
        std::sort(at.begin(), at.end(),
                  [&](int a, int b) { return nodes[size_t(a)].last > nodes[size_t(b)].last; });
}

int JetEmitter::nodeToWrite(int s, int to, int within) const
{
    if (size_t(s) >= m_nodesAt.size())
        return -1;
    for (const int n : m_nodesAt[size_t(s)]) {
        if (n != within && node(n).last < to)
            return n;
    }
    return -1;
}

bool JetEmitter::isWrittenValue(JetNode::Kind kind)
{
    using K = JetNode::Kind;
    return kind == K::Number || kind == K::Text || kind == K::Date || kind == K::Null ||
           kind == K::Truth;
}

bool JetEmitter::writtenFromTree(int n) const
{
    using K = JetNode::Kind;
    switch (node(n).kind) {
    case K::Number:
    case K::Text:
    case K::Date:
    case K::Null:
    case K::Truth:
    case K::Parameter:
    case K::Column:
    case K::Call:
    case K::Unary:
    case K::Binary:
    case K::IsNull:
    case K::InList:
    case K::Between:
    case K::Like:
    case K::Case:
    case K::Group:
    case K::InQuery:
    case K::Exists:
    case K::Table:
    case K::Join:
        return true;
    // Written by what they are, not over their tokens here: a comparison with the rows of a
    // subquery by its wrap, a subquery by the translation of queries (emitOwn hands it on), the
    // rows an INSERT writes and the statements by their own translations.
    case K::Quantified:
    case K::Subquery:
    case K::Row:
    case K::Select:
    case K::Union:
    case K::Crosstab:
    case K::Insert:
    case K::Update:
    case K::Delete:
        return false;
    }
    return false; // (no other kind: the compiler names one left out above)
}

QString JetEmitter::emitSubquery(int n) const
{
    // (A derived table without a name gets one after its closing parenthesis.)
    const JetNode& x = node(n);
    int next = x.last + 1;
    return u'(' + subqueryText(x.children.front()) + (blankBefore(x.last) ? u" "_s : QString()) +
           emitAt(x.last, x.last + 1, next);
}

QString JetEmitter::emitOwn(int n, int from, int to) const
{
    if (node(n).kind == JetNode::Kind::Subquery && from == node(n).first && to == node(n).last + 1)
        return emitSubquery(n);
    if (!writtenFromTree(n))
        return emitRange(from, to, n);
    // The nodes being written, outermost first, each with its next child: a child with nothing
    // of its own to write (no wrap, no operation) is written on in this walk, not in a call of
    // its own, so that a chain of a thousand conditions joined by OR does not nest as deep.
    struct Level
    {
        int node;
        size_t child = 0;
    };
    std::vector<Level> levels{{n}};
    QString out;
    for (int s = from; s < to;) {
        while (levels.size() > 1 && node(levels.back().node).last < s)
            levels.pop_back();
        Level& level = levels.back();
        const JetNode& x = node(level.node);
        while (level.child < x.children.size() && node(x.children[level.child]).first < s)
            ++level.child;
        const int child = level.child < x.children.size() ? x.children[level.child] : -1;
        const bool plain = child >= 0 && m_nodeWraps[size_t(child)].empty() &&
                           m_nodeOperation[size_t(child)] < 0 && !m_standIns.contains(child);
        // A comparison or a list that its column writes whole (the column as it is).
        const Leaf leaf = leafAt(s);
        const bool writtenByColumn =
            plain && leaf.node == level.node &&
            (leaf.kind == Leaf::TextComparison || leaf.kind == Leaf::TruthComparison ||
             leaf.kind == Leaf::TextList);
        const bool childHere = child >= 0 && node(child).first == s && !writtenByColumn;
        if (childHere && plain && writtenFromTree(child)) {
            levels.push_back({child});
            continue;
        }
        if (s > from && blankBefore(s))
            out += u' ';
        if (childHere) {
            append(out, emitNode(child));
            s = node(child).last + 1;
            continue;
        }
        // A value written in the statement, from its node.
        if (isWrittenValue(x.kind) && s == x.first && x.last < to) {
            appendOwn(out, emitValue(level.node));
            s = x.last + 1;
            continue;
        }
        int next = s + 1;
        appendOwn(out, emitAt(s, to, next));
        s = next;
    }
    return out;
}

QString JetEmitter::writeNode(int n, size_t k) const
{
    JetWork::add();
    if (k == 0) {
        if (const auto standIn = m_standIns.constFind(n); standIn != m_standIns.cend())
            return *standIn;
    }
    const JetNode& x = node(n);
    const std::vector<Wrap>& wraps = m_nodeWraps[size_t(n)];
    if (k == wraps.size()) {
        const int op = m_nodeOperation[size_t(n)];
        return op >= 0 ? emitOperation(m_operations[size_t(op)]) : emitOwn(n);
    }
    const Wrap& w = wraps[k];
    const int from = x.first; // the node's tokens [from, to)
    const int to = x.last + 1;
    auto argument = [&](size_t a) {
        return emitNode(x.children[a]).trimmed();
    };
    QString inner;
    if (w.kind == Wrap::TableOrder) {
        // The rows of the table the aggregate reads (the next one the statement names).
        QString key;
        for (const ScopeTable& t : m_scope) {
            if (t.at > from && !t.resolved.isEmpty()) {
                key = m_sql.aggregateOrder(
                    (t.alias.isEmpty() ? m_sql.quoteIdentifier(t.resolved) : t.alias) + u'.' +
                    m_backend.insertionKey(t.resolved));
                break;
            }
        }
        inner = emitOwn(n, from, to - 1).trimmed() + key + u')';
    } else if (w.kind == Wrap::TextNz) {
        inner = m_sql.functionName(at(from).text) + u'(' + emitOwn(n, from + 2, to - 1).trimmed() +
                u", '')"_s;
    } else if (w.kind == Wrap::DateOnly) {
        inner = emitOwn(n, from + 2, to - 1).trimmed();
    } else if (w.kind == Wrap::Quantified) {
        const int op = w.other;
        inner = m_sql.quantified(argument(0), at(op).text, wordAt(op + 1, u"all"), argument(1));
    } else if (w.kind == Wrap::NullValue) {
        return u"NULL"_s;
    } else if (w.kind == Wrap::NzOfNull) {
        // The one that is not Null (the server would not know the type of the Null).
        const size_t kept = m_types.typeOfNode(x.children[0]) == JetType::Null;
        inner = u'(' + argument(kept) + u')';
    } else if (w.kind == Wrap::SwitchCase || w.kind == Wrap::ChooseCase) {
        // The old engine computed the value it took, not the others, on both engines alike;
        // Choose's index rounded as Round rounds it.
        const bool choose = w.kind == Wrap::ChooseCase;
        if (m_types.typeOfNode(n) == JetType::Null)
            return u"NULL"_s; // of Nulls alone (the server would need a type)
        inner = u"(CASE"_s;
        if (choose)
            inner += u' ' + m_sql.functionName(u"round"_s) + u'(' + argument(0) + u')';
        const JetFunction* f = x.function;
        const bool arms = f && f->result == JetResult::Arms;
        for (size_t a = choose ? 1 : 0; a < x.children.size(); a += choose ? 1 : 2) {
            if (arms && a == 2)
                inner += u" ELSE "_s + argument(a);
            else
                inner += choose ? u" WHEN "_s + QString::number(a) + u" THEN "_s + argument(a)
                                : u" WHEN "_s + argument(a) + u" THEN "_s + argument(a + 1);
        }
        inner += u" END)"_s;
        // A choice of texts is a text of the old engine's, compared and sorted without regard
        // to case as every text; the written texts of the server's CASE are not.
        if (m_types.typeOfNode(n) == JetType::Text)
            inner = m_sql.caselessText(inner);
    } else if (w.kind == Wrap::PairedBetween) {
        // The value and each bound are written twice below: an expression among them is
        // computed once, in a row of its own that the comparisons read (a value written in the
        // statement, a column or a mark is written again as it is, and keeps the type its
        // comparison gives it). Where an aggregate is among them all stay where they are, their
        // group's: the local file computes no aggregate of the rows around a subquery.
        static const char16_t* const kRowNames[] = {u"_mv_v", u"_mv_l", u"_mv_h"};
        const bool ownRow = !holdsAggregate(n);
        QStringList rowItems;
        QString part[3];
        for (size_t a = 0; a < 3; ++a) {
            const JetNode::Kind kind = node(x.children[a]).kind;
            const bool leaf = isWrittenValue(kind) || kind == JetNode::Kind::Column ||
                              kind == JetNode::Kind::Parameter;
            part[a] = argument(a);
            if (ownRow && !leaf) {
                rowItems << part[a] + u" AS "_s + QString::fromUtf16(kRowNames[a]);
                part[a] = QString::fromUtf16(kRowNames[a]);
            }
        }
        const JetNode& value = node(x.children[0]);
        QString asDate = m_sql.functionName(u"cdate"_s) + u'(' + part[0] + u')';
        if (value.kind == JetNode::Kind::Text) {
            if (const std::optional<QDateTime> date = parseDateLiteralText(value.text))
                asDate = m_sql.dateLiteral(*date);
        }
        const bool lowDate = m_types.typeOfNode(x.children[1]) == JetType::Date;
        const QString low =
            u"(("_s + (lowDate ? asDate : part[0]) + u") >= ("_s + part[1] + u"))"_s;
        const QString high =
            u"(("_s + (lowDate ? part[0] : asDate) + u") <= ("_s + part[2] + u"))"_s;
        // Low AND high, the low bound's comparison first on both engines (the server would
        // order them by their cost, and only one may fail).
        inner = u"(CASE WHEN "_s + low + u" THEN "_s + high + u" WHEN NOT "_s + low +
                u" THEN (1 = 0) WHEN NOT "_s + high + u" THEN (1 = 0) END)"_s;
        if (!rowItems.isEmpty())
            inner = u"(SELECT "_s + inner + u" FROM (SELECT "_s + rowItems.join(u", "_s) +
                    m_sql.computedOnce() + u") AS _mv_b)"_s;
        return x.negated ? u"(NOT "_s + inner + u')' : inner;
    } else if (w.kind == Wrap::TextDate && x.kind == JetNode::Kind::Text) {
        // A text written in the statement is read as a date once, here; one that is no
        // date is left to the engine's CDate, which refuses it as the old engine did.
        if (const std::optional<QDateTime> date = parseDateLiteralText(x.text))
            return m_sql.dateLiteral(*date);
        inner = emitNode(n, k + 1).trimmed();
    } else {
        inner = emitNode(n, k + 1).trimmed();
    }
    switch (w.kind) {
    case Wrap::TableOrder:
        return inner;
    case Wrap::Caseless:
    case Wrap::TextNz:
        return m_sql.caseless(inner);
    case Wrap::DayNumber:
        return m_sql.functionName(u"mv_daynumber"_s) + u'(' + inner + u')';
    case Wrap::DateText:
        return m_sql.dateAsText(inner);
    case Wrap::ValueText:
        return m_sql.textOf(inner);
    case Wrap::TextDate:
        return m_sql.functionName(u"cdate"_s) + u'(' + inner + u')';
    case Wrap::DateOnly:
        return m_sql.functionName(u"datevalue"_s) + u'(' + inner + u')';
    case Wrap::SwitchCase:
    case Wrap::ChooseCase:
    case Wrap::NzOfNull:
    case Wrap::NullValue:
    case Wrap::Quantified:
        return inner;
    case Wrap::CaselessText:
        return m_sql.caselessText(inner);
    case Wrap::SingleRow:
        return m_sql.singleRow(inner);
    case Wrap::PairedBetween:
        return inner;
    case Wrap::OuterGroupKey:
        // (A condition, unless it is written as -1 or 0 within.)
        return m_sql.outerGroupValue(
            inner, m_types.typeOfNode(n) == JetType::Boolean &&
                       std::none_of(wraps.begin() + std::ptrdiff_t(k) + 1, wraps.end(),
                                    [](const Wrap& v) { return v.kind == Wrap::Truth; }));
    case Wrap::TextNumber:
        return m_sql.functionName(u"cdbl"_s) + u'(' + inner + u')';
    case Wrap::UnionText:
        return m_types.typeOfNode(n) == JetType::Date
                   ? m_sql.dateAsText(inner)
                   : m_sql.functionName(u"cstr"_s) + u'(' + inner + u')';
    case Wrap::Condition:
        return m_sql.condition(inner);
    case Wrap::Truth:
        return m_sql.truthValue(inner);
    case Wrap::Heading:
        return inner + u" AS "_s + m_sql.quoteIdentifier(m_headings.value(from));
    }
    return inner;
}

} // namespace db::jet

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

bool JetEmitter::callsFunction(int s) const
{
    static const char16_t* const keywords[] = {
        u"in",     u"exists", u"values", u"and",      u"or",   u"not",        u"on",   u"where",
        u"when",   u"then",   u"else",   u"select",   u"from", u"join",       u"as",   u"by",
        u"having", u"into",   u"table",  u"is",       u"like", u"between",    u"set",  u"union",
        u"all",    u"any",    u"some",   u"over",     u"key",  u"references", u"case", u"end",
        u"xor",    u"mod",    u"with",   u"distinct", u"top",  u"percent",    u"pivot"};
    const Token& t = at(s);
    if (t.kind != Token::Kind::Word || isDigit(t.text[0]) || s + 1 >= count() ||
        !isPunct(at(s + 1), u"("))
        return false;
    for (const char16_t* w : keywords) {
        if (t.text.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return false;
    }
    return scopeTableAt(s) == nullptr;
}

void JetEmitter::markCondition(int from, int to)
{
    int depth = 0, cases = 0;
    bool between = false;
    int start = from;
    auto operand = [&](int a, int b) {
        while (a < b && isWord(at(a), u"not"))
            ++a;
        if (a >= b)
            return;
        if (isPunct(at(a), u"(") && matching(a) == b - 1 && !wordAt(a + 1, u"select")) {
            markCondition(a + 1, b - 1);
            return;
        }
        if (isConditionRange(a, b))
            return;
        int extent = 1;
        const Target* c = columnAt(a, b, extent);
        if (c && a + extent == b && c->known && c->field.type == FieldType::Boolean)
            return;
        m_wraps.push_back({a, b, Wrap::Condition});
    };
    for (int s = from; s < to; ++s) {
        const Token& t = at(s);
        if (isPunct(t, u"("))
            ++depth;
        else if (isPunct(t, u")"))
            --depth;
        else if (isWord(t, u"case"))
            ++cases;
        else if (isWord(t, u"end"))
            --cases;
        else if (depth == 0 && cases == 0 && isWord(t, u"between"))
            between = true;
        else if (depth == 0 && cases == 0 &&
                 (isWord(t, u"and") || isWord(t, u"or") || isWord(t, u"xor"))) {
            if (between && isWord(t, u"and")) {
                between = false;
                continue;
            }
            operand(start, s);
            start = s + 1;
        }
    }
    operand(start, to);
}

bool JetEmitter::isBooleanColumn(int from, int to) const
{
    int extent = 1;
    const Target* c = from < to ? columnAt(from, to, extent) : nullptr;
    return c && c->known && c->field.type == FieldType::Boolean && from + extent == to;
}

void JetEmitter::markValue(int from, int to)
{
    int a = from, b = to;
    while (b - a > 2 && isPunct(at(a), u"(") && matching(a) == b - 1 &&
           !wordAt(a + 1, u"select")) {
        ++a;
        --b;
    }
    if (a < b && isConditionRange(a, b)) {
        m_wraps.push_back({from, to, Wrap::Truth});
        markCondition(a, b);
    }
}

int JetEmitter::conditionEnd(int s) const
{
    int depth = 0;
    for (int i = s + 1; i < count(); ++i) {
        const Token& t = at(i);
        if (isPunct(t, u"(")) {
            ++depth;
        } else if (isPunct(t, u")")) {
            if (--depth < 0)
                return i;
        } else if (depth == 0 &&
                   (isWord(t, u"group") || isWord(t, u"order") || isWord(t, u"having") ||
                    isWord(t, u"union") || isWord(t, u"where") || isWord(t, u"join") ||
                    isWord(t, u"inner") || isWord(t, u"limit") || isWord(t, u"pivot") ||
                    ((isWord(t, u"left") || isWord(t, u"right") || isWord(t, u"full")) &&
                     !(i + 1 < count() && isPunct(at(i + 1), u"("))) ||
                    isPunct(t, u";"))) {
            return i;
        }
    }
    return count();
}

void JetEmitter::findWraps()
{
    bool assigning = false; // within an UPDATE's SET list
    for (int s = 0; s < count(); ++s) {
        const Token& t = at(s);
        if (isComparison(t) &&
            (wordAt(s + 1, u"all") || wordAt(s + 1, u"any") || wordAt(s + 1, u"some")) &&
            s + 3 < count() && isPunct(at(s + 2), u"(") && wordAt(s + 3, u"select")) {
            const int left = operandBefore(s);
            if (left < s)
                m_wraps.push_back({left, matching(s + 2) + 1, Wrap::Quantified, s});
        }
        if (isWord(t, u"set") && wordAt(0, u"update"))
            assigning = true;
        if (isWord(t, u"where") || isWord(t, u"having") || isWord(t, u"on")) {
            assigning = false;
            markCondition(s + 1, conditionEnd(s));
        } else if (isWord(t, u"when")) {
            int then = s + 1;
            for (int depth = 0; then < count(); ++then) {
                if (isPunct(at(then), u"("))
                    ++depth;
                else if (isPunct(at(then), u")"))
                    --depth;
                else if (depth == 0 && isWord(at(then), u"then"))
                    break;
            }
            markCondition(s + 1, then);
        } else if (isWord(t, u"select")) {
            const auto [p, end] = selectList(s);
            for (auto [a, b] : items(p, end)) {
                if (b - a >= 3 && wordAt(b - 2, u"as"))
                    b -= 2;
                markValue(a, b);
            }
        } else if (callsFunction(s)) {
            const int close = matching(s + 1);
            const auto args = items(s + 2, close);
            const JetFunction* f = JetFunctionTable::function(t.text);
            const bool iif = isWord(t, u"iif");
            const bool choices = isWord(t, u"switch");
            for (size_t k = 0; k < args.size(); ++k) {
                const JetParam param = f ? f->param(int(k)) : JetParam::Any;
                if (param == JetParam::Condition)
                    markCondition(args[k].first, args[k].second);
                else if (isBooleanColumn(args[k].first, args[k].second))
                    // A truth value a function takes as a value is -1 or 0 (the local file
                    // stores 1, the server's functions take no truth values).
                    m_wraps.push_back({args[k].first, args[k].second, Wrap::Truth});
                else
                    markValue(args[k].first, args[k].second);
                // A date taken as a text is the text the old engine shows of it, one taken
                // as a number its day number.
                if (m_types.typeOf(args[k].first, args[k].second) == JetType::Date) {
                    if (param == JetParam::Text)
                        m_wraps.push_back({args[k].first, args[k].second, Wrap::DateText});
                    else if (param == JetParam::Number)
                        m_wraps.push_back({args[k].first, args[k].second, Wrap::DayNumber});
                }
            }
            // IIf, Switch, Choose and Nz of texts and other values: each value the text the
            // old engine showed of it, so that the column is a text on both engines.
            const bool choose = isWord(t, u"choose");
            const bool nzOfTwo = isWord(t, u"nz") && args.size() == 2;
            if (iif || choices || choose || nzOfTwo) {
                std::vector<std::pair<int, int>> values;
                for (size_t k = 0; k < args.size(); ++k) {
                    if ((iif && k > 0) || (choices && k % 2 == 1) || (choose && k > 0) ||
                        nzOfTwo)
                        values.push_back(args[k]);
                }
                // (Dates beside numbers likewise: neither engine has one type of both.)
                bool texts = false, dates = false, numbers = false;
                for (const auto& [a, b] : values) {
                    const JetType type = m_types.typeOf(a, b);
                    texts = texts || type == JetType::Text;
                    dates = dates || type == JetType::Date;
                    numbers = numbers || JetTypes::isNumeric(type);
                }
                const bool mixed = (texts && (dates || numbers)) || (dates && numbers);
                for (const auto& [a, b] : values) {
                    const JetType type = m_types.typeOf(a, b);
                    if (mixed && (type == JetType::Date || JetTypes::isNumeric(type)))
                        m_wraps.push_back({a, b, Wrap::UnionText});
                }
            }
            // Int and Fix of a date: the date without its time.
            if ((isWord(t, u"int") || isWord(t, u"fix")) && args.size() == 1 &&
                m_types.typeOf(args[0].first, args[0].second) == JetType::Date)
                m_wraps.push_back({s, close + 1, Wrap::DateOnly});
            const bool textNz = isWord(t, u"nz") && args.size() == 1 &&
                                m_types.typeOf(s + 2, close) == JetType::Text;
            if (f && f->givesCaselessValue() && !textNz)
                m_wraps.push_back({s, close + 1, Wrap::Caseless});
            // (Within the Caseless wrap, which the same range takes first.)
            if ((choices && args.size() >= 2 && args.size() % 2 == 0) ||
                (iif && args.size() == 3))
                m_wraps.push_back({s, close + 1, Wrap::SwitchCase});
            if (choose && args.size() >= 2)
                m_wraps.push_back({s, close + 1, Wrap::ChooseCase});
            if ((isWord(t, u"first") || isWord(t, u"last")) && args.size() == 1)
                m_wraps.push_back({s, close + 1, Wrap::TableOrder});
            if (textNz)
                m_wraps.push_back({s, close + 1, Wrap::TextNz});
            if (isWord(t, u"nz") && args.size() == 2 &&
                (m_types.typeOf(args[0].first, args[0].second) == JetType::Null ||
                 m_types.typeOf(args[1].first, args[1].second) == JetType::Null))
                m_wraps.push_back({s, close + 1, Wrap::NzOfNull});
        } else if (isPunct(t, u"(") && !wordAt(s + 1, u"select") &&
                   !(s > 0 && (isWord(at(s - 1), u"in") || callsFunction(s - 1)))) {
            // (a > 0) = True: a comparison in parentheses taken as a value.
            const int close = matching(s);
            // (Not the "=" of an UPDATE's SET, which writes the condition as it is.)
            const bool valueBefore = s > 0 &&
                                     (isComparison(at(s - 1)) || precedence(s - 1) > 0) &&
                                     !(assigning && isPunct(at(s - 1), u"="));
            const bool valueAfter = close + 1 < count() &&
                                    (isComparison(at(close + 1)) || precedence(close + 1) > 0);
            // ((a > 0)) & 'x': the comparison within any number of parentheses (only the
            // outermost stands beside an operator, so each is peeled once).
            int a = s + 1, b = close;
            while ((valueBefore || valueAfter) && b - a > 2 && isPunct(at(a), u"(") &&
                   matching(a) == b - 1 && !wordAt(a + 1, u"select")) {
                ++a;
                --b;
            }
            if ((valueBefore || valueAfter) && isConditionRange(a, b)) {
                m_wraps.push_back({s, close + 1, Wrap::Truth});
                markCondition(a, b);
            }
        } else if (isWord(t, u"by") && s > 0 &&
                   (isWord(at(s - 1), u"group") || isWord(at(s - 1), u"order"))) {
            // A condition grouped or sorted by is -1 or 0 there too.
            for (auto [a, b] : items(s + 1, conditionEnd(s))) {
                if (b - a >= 2 && (isWord(at(b - 1), u"asc") || isWord(at(b - 1), u"desc")))
                    --b;
                markValue(a, b);
            }
        } else if (isPunct(t, u"/") && !isSign(s)) {
            const auto [from, to] = operands(s);
            const bool literal = to == s + 2 && at(s + 1).kind == Token::Kind::Number &&
                                 parseNumberText(at(s + 1).text).value_or(0) != 0;
            // Null divided by anything is Null: the old engine never looked at the divisor.
            const bool nullDividend = m_types.typeOf(from, s) == JetType::Null;
            if (to > s + 1 && !literal && !nullDividend)
                m_wraps.push_back({s + 1, to, Wrap::Divisor, from, s});
        }
    }
    findConversions();
    findNumberReads();
    findUnionTexts();
    // A subquery taken as a value (not a table, nor the rows of IN, EXISTS, ALL, ANY) gives one
    // row at most.
    if (m_byOperator && m_types.typed()) {
        using K = JetNode::Kind;
        const std::vector<JetNode>& nodes = m_types.tree().nodes;
        std::vector<char> rows(nodes.size());
        for (const JetNode& n : nodes) {
            if (n.kind == K::Table || n.kind == K::InQuery || n.kind == K::Exists ||
                n.kind == K::Quantified)
                for (const int c : n.children)
                    rows[size_t(c)] = 1;
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].kind == K::Subquery && !rows[i])
                m_wraps.push_back({nodes[i].first, nodes[i].last + 1, Wrap::SingleRow});
        }
    }
    m_active.assign(m_wraps.size(), 0);
}

int JetEmitter::operandBefore(int end) const
{
    int from = end;
    for (int i = end - 1, depth = 0; i >= 0; --i) {
        if (isPunct(at(i), u")")) {
            ++depth;
        } else if (isPunct(at(i), u"(")) {
            if (--depth < 0)
                break;
        } else if (depth == 0 && boundaryAt(i)) {
            break;
        }
        from = i;
    }
    return from;
}

void JetEmitter::findConversions()
{
    // (A statement the grammar does not read has no types to convert by.)
    if (!m_types.typed())
        return;
    const JetSyntaxTree& tree = m_types.tree();
    using K = JetNode::Kind;
    auto range = [&](int node) {
        const JetNode& n = tree.nodes[size_t(node)];
        return std::pair<int, int>{n.first, n.last + 1};
    };
    for (const JetNode& node : tree.nodes) {
        // The values compared with each other, the left one first. (The "=" of an UPDATE's SET
        // assigns, and the column converts what it is given: it is no comparison of the tree.)
        const bool like = node.kind == K::Like;
        const bool between = node.kind == K::Between;
        const bool in = node.kind == K::InList;
        if (!(node.kind == K::Binary && isComparison(at(node.op))) && !like && !between && !in)
            continue;
        std::vector<std::pair<int, int>> operands;
        for (size_t k = 0; k < (like ? 1 : node.children.size()); ++k)
            operands.push_back(range(node.children[k]));
        const auto [from, to] = operands.front();
        if (like) {
            // LIKE tests the text of what it is given.
            const JetType type = m_types.typeOf(from, to);
            // (A function whose value the row decides gives a number or a text.)
            const JetNode& value = tree.nodes[size_t(node.children.front())];
            const bool call = value.kind == K::Call && callsFunction(value.first);
            if (type == JetType::Date)
                m_wraps.push_back({from, to, Wrap::DateText});
            else if (JetTypes::isNumeric(type) || (type == JetType::Unknown && call))
                m_wraps.push_back({from, to, Wrap::ValueText});
            continue;
        }
        // A comparison with Null as written is Null, its other side never computed (the
        // server would leave it out, the local file not); BETWEEN only of a Null value.
        bool nullSide = false;
        for (size_t k = 0; k < operands.size() && !in; ++k) {
            if ((!between || k == 0) &&
                m_types.typeOf(operands[k].first, operands[k].second) == JetType::Null)
                nullSide = true;
        }
        if (nullSide) {
            m_wraps.push_back({operands.front().first, operands.back().second, Wrap::NullValue});
            continue;
        }
        // Texts written in the statement compare without regard to case, as the columns do.
        const bool writtenTexts =
            std::all_of(operands.begin(), operands.end(), [&](const std::pair<int, int>& o) {
                return o.second == o.first + 1 && at(o.first).kind == Token::Kind::String;
            });
        if (writtenTexts) {
            m_wraps.push_back({from, to, Wrap::CaselessText});
            continue;
        }
        bool dates = false, texts = false, numbers = false;
        for (const auto& [a, b] : operands) {
            const JetType type = m_types.typeOf(a, b);
            dates = dates || type == JetType::Date;
            texts = texts || type == JetType::Text;
            numbers = numbers || type == JetType::Number || type == JetType::Currency;
        }
        // A text compared with a number: the old engine refused the statement, but for a
        // number written in it, which is compared as its text on both engines.
        if (texts && numbers && !dates) {
            for (const auto& [a, b] : operands) {
                const JetType type = m_types.typeOf(a, b);
                if (type != JetType::Number && type != JetType::Currency)
                    continue;
                if (b != a + 1 || at(a).kind != Token::Kind::Number)
                    throw DbError(u"标准表达式中数据类型不匹配：文本不能与数字比较。"_s);
                m_numberTexts.push_back(a);
            }
            continue;
        }
        if (!dates)
            continue;
        // A text compared with a date is read as a date, a number as the date of that day
        // count.
        for (const auto& [a, b] : operands) {
            const JetType type = m_types.typeOf(a, b);
            if (type == JetType::Text || type == JetType::Number || type == JetType::Currency)
                m_wraps.push_back({a, b, Wrap::TextDate});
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
        const JetFunction* op = JetFunctionTable::operatorOf(at(node.op).text);
        if (!op || !(op->result == JetResult::Plus || op->result == JetResult::Minus ||
                     op->result == JetResult::Arithmetic))
            continue;
        const JetNode& l = tree.nodes[size_t(node.children[0])];
        const JetNode& r = tree.nodes[size_t(node.children[1])];
        const JetType left = m_types.typeOfNode(node.children[0]);
        const JetType right = m_types.typeOfNode(node.children[1]);
        if (op->result != JetResult::Arithmetic) {
            // "+" and "-": a text beside a number only (two texts join, a date moves).
            if (left == JetType::Text && JetTypes::isNumeric(right))
                m_wraps.push_back({l.first, l.last + 1, Wrap::TextNumber});
            else if (right == JetType::Text && JetTypes::isNumeric(left))
                m_wraps.push_back({r.first, r.last + 1, Wrap::TextNumber});
            continue;
        }
        // Each operand as the operator takes it: a text read as a number, a date as its day
        // number.
        const JetNode* operands[] = {&l, &r};
        const JetType types[] = {left, right};
        for (int k = 0; k < 2; ++k) {
            if (types[k] == JetType::Text)
                m_wraps.push_back({operands[k]->first, operands[k]->last + 1, Wrap::TextNumber});
            else if (types[k] == JetType::Date && op->param(k) == JetParam::Number)
                m_wraps.push_back({operands[k]->first, operands[k]->last + 1, Wrap::DayNumber});
        }
    }
}

void JetEmitter::findUnionTexts()
{
    // Each SELECT's list, by the depth it stands at, chained where a UNION joins them.
    struct List
    {
        int depth;
        std::vector<std::pair<int, int>> items;
        bool continues; // a UNION before it joins it to the one before
    };
    std::vector<List> lists;
    int depth = 0;
    for (int s = 0; s < count(); ++s) {
        if (isPunct(at(s), u"(")) {
            ++depth;
        } else if (isPunct(at(s), u")")) {
            --depth;
        } else if (isWord(at(s), u"select")) {
            const auto [p, end] = selectList(s);
            const bool united = s > 0 && (wordAt(s - 1, u"union") ||
                                          (wordAt(s - 1, u"all") && wordAt(s - 2, u"union")));
            lists.push_back({depth, items(p, end), united});
        }
    }
    // The lists of one UNION: each joined to the one before it at its depth.
    std::vector<std::vector<const List*>> unions;
    std::vector<size_t> unionOf(lists.size());
    for (size_t l = 0; l < lists.size(); ++l) {
        size_t before = l;
        while (before > 0 && lists[before - 1].depth != lists[l].depth)
            --before;
        if (lists[l].continues && before > 0) {
            unionOf[l] = unionOf[before - 1];
        } else {
            unionOf[l] = unions.size();
            unions.emplace_back();
        }
        unions[unionOf[l]].push_back(&lists[l]);
    }
    for (const std::vector<const List*>& branches : unions) {
        size_t columns = 0;
        for (const List* list : branches)
            columns = std::max(columns, list->items.size());
        for (size_t column = 0; branches.size() > 1 && column < columns; ++column) {
            bool text = false, other = false;
            for (const List* list : branches) {
                if (column >= list->items.size())
                    continue;
                const auto [a, b] = list->items[column];
                const JetType type = m_types.typeOf(a, itemEnd(a, b));
                text = text || type == JetType::Text;
                other = other || JetTypes::isNumeric(type) || type == JetType::Date;
            }
            if (!text || !other)
                continue;
            for (const List* list : branches) {
                if (column >= list->items.size())
                    continue;
                const auto [a, b] = list->items[column];
                const JetType type = m_types.typeOf(a, itemEnd(a, b));
                if (JetTypes::isNumeric(type) || type == JetType::Date)
                    m_wraps.push_back({a, itemEnd(a, b), Wrap::UnionText});
            }
        }
    }
}

int JetEmitter::itemEnd(int from, int to) const
{
    return to - from >= 3 && wordAt(to - 2, u"as") ? to - 2 : to;
}

std::vector<std::pair<int, int>> JetEmitter::items(int from, int to) const
{
    std::vector<std::pair<int, int>> out;
    int depth = 0;
    int start = from;
    for (int i = from; i < to; ++i) {
        if (isPunct(at(i), u"("))
            ++depth;
        else if (isPunct(at(i), u")"))
            --depth;
        else if (depth == 0 && isPunct(at(i), u",")) {
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (start < to)
        out.emplace_back(start, to);
    return out;
}

int JetEmitter::wrapAt(int s, int to) const
{
    // Of wraps over the same range, those that write the range anew (from its arguments)
    // come innermost, so that the others still wrap what they write.
    auto rewrites = [](Wrap::Kind k) {
        return k == Wrap::TableOrder || k == Wrap::TextNz || k == Wrap::DateOnly ||
               k == Wrap::SwitchCase || k == Wrap::ChooseCase || k == Wrap::NzOfNull ||
               k == Wrap::NullValue || k == Wrap::Quantified;
    };
    int best = -1;
    for (const int i : indexed(m_wraps, m_wrapsFrom, m_wrapsIndexed, s)) {
        const Wrap& w = m_wraps[size_t(i)];
        if (w.to > to || m_active[size_t(i)])
            continue;
        const Wrap* b = best < 0 ? nullptr : &m_wraps[size_t(best)];
        if (!b || w.to > b->to || (w.to == b->to && rewrites(b->kind) && !rewrites(w.kind)))
            best = i;
    }
    return best;
}

QString JetEmitter::emitWrap(size_t i) const
{
    const Wrap& w = m_wraps[i];
    m_active[i] = 1;
    QString inner;
    if (w.kind == Wrap::TableOrder) {
        // The rows of the table the aggregate reads (the next one the statement names).
        QString key;
        for (const ScopeTable& t : m_scope) {
            if (t.at > w.from && !t.resolved.isEmpty()) {
                key = m_sql.aggregateOrder(
                    (t.alias.isEmpty() ? m_backend.quoteIdentifier(t.resolved) : t.alias) + u'.' +
                    m_backend.insertionKey(t.resolved));
                break;
            }
        }
        inner = emitRange(w.from, w.to - 1).trimmed() + key + u')';
    } else if (w.kind == Wrap::TextNz) {
        inner = m_backend.functionName(at(w.from).text) + u'(' +
                emitRange(w.from + 2, w.to - 1).trimmed() + u", '')"_s;
    } else if (w.kind == Wrap::DateOnly) {
        inner = emitRange(w.from + 2, w.to - 1).trimmed();
    } else if (w.kind == Wrap::Quantified) {
        const int op = w.dividendFrom;
        inner = m_sql.quantified(emitRange(w.from, op).trimmed(), at(op).text,
                                 wordAt(op + 1, u"all"), emitRange(op + 2, w.to).trimmed());
    } else if (w.kind == Wrap::NullValue) {
        m_active[i] = 0;
        return u"NULL"_s;
    } else if (w.kind == Wrap::NzOfNull) {
        // The one that is not Null (the server would not know the type of the Null).
        const auto args = items(w.from + 2, w.to - 1);
        const size_t kept = m_types.typeOf(args[0].first, args[0].second) == JetType::Null;
        inner = u'(' + emitRange(args[kept].first, args[kept].second).trimmed() + u')';
    } else if (w.kind == Wrap::SwitchCase || w.kind == Wrap::ChooseCase) {
        // The old engine computed the value it took, not the others, on both engines alike;
        // Choose's index rounded as Round rounds it.
        const auto args = items(w.from + 2, w.to - 1);
        const bool choose = w.kind == Wrap::ChooseCase;
        if (m_types.typeOf(w.from, w.to) == JetType::Null) {
            m_active[i] = 0;
            return u"NULL"_s; // of Nulls alone (the server would need a type)
        }
        auto part = [&](size_t k) {
            return emitRange(args[k].first, args[k].second).trimmed();
        };
        inner = u"(CASE"_s;
        if (choose)
            inner += u' ' + m_backend.functionName(u"round"_s) + u'(' + part(0) + u')';
        const bool iif = isWord(at(w.from), u"iif");
        for (size_t k = choose ? 1 : 0; k < args.size(); k += choose ? 1 : 2) {
            if (iif && k == 2)
                inner += u" ELSE "_s + part(k);
            else
                inner += choose ? u" WHEN "_s + QString::number(k) + u" THEN "_s + part(k)
                                : u" WHEN "_s + part(k) + u" THEN "_s + part(k + 1);
        }
        inner += u" END)"_s;
        // A choice of texts is a text of the old engine's, compared and sorted without regard
        // to case as every text; the written texts of the server's CASE are not.
        if (m_types.typeOf(w.from, w.to) == JetType::Text)
            inner = m_sql.caselessText(inner);
    } else if (w.kind == Wrap::TextDate && w.to == w.from + 1 &&
               at(w.from).kind == Token::Kind::String) {
        // A text written in the statement is read as a date once, here; one that is no
        // date is left to the engine's CDate, which refuses it as the old engine did.
        if (const std::optional<QDateTime> date = parseDateLiteralText(at(w.from).text)) {
            m_active[i] = 0;
            return m_sql.dateLiteral(*date);
        }
        inner = emitRange(w.from, w.to).trimmed();
    } else {
        inner = emitRange(w.from, w.to).trimmed();
    }
    m_active[i] = 0;
    switch (w.kind) {
    case Wrap::TableOrder:
        return inner;
    case Wrap::Caseless:
    case Wrap::TextNz:
        return m_sql.caseless(inner);
    case Wrap::Divisor:
        return m_sql.divisor(inner, emitRange(w.dividendFrom, w.dividendTo).trimmed());
    case Wrap::DayNumber:
        return m_backend.functionName(u"mv_daynumber"_s) + u'(' + inner + u')';
    case Wrap::DateText:
        return m_sql.dateAsText(inner);
    case Wrap::ValueText:
        return m_sql.textOf(inner);
    case Wrap::TextDate:
        return m_backend.functionName(u"cdate"_s) + u'(' + inner + u')';
    case Wrap::DateOnly:
        return m_backend.functionName(u"datevalue"_s) + u'(' + inner + u')';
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
    case Wrap::TextNumber:
        return m_backend.functionName(u"cdbl"_s) + u'(' + inner + u')';
    case Wrap::UnionText:
        return m_types.typeOf(w.from, w.to) == JetType::Date
                   ? m_sql.dateAsText(inner)
                   : m_backend.functionName(u"cstr"_s) + u'(' + inner + u')';
    case Wrap::Condition:
        return m_sql.condition(inner);
    case Wrap::Truth:
        return u"(CASE WHEN "_s + inner + u" THEN -1 WHEN NOT ("_s + inner + u") THEN 0 END)"_s;
    case Wrap::Heading:
        return inner + u" AS "_s + m_backend.quoteIdentifier(m_headings.value(w.from));
    }
    return inner;
}

} // namespace db::jet

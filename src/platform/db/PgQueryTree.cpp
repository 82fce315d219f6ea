/*
 * Turns the server's bracketed text of a parse tree into nested values by recursive descent, then
 * answers simple lookups on the result. One cursor moves forward through the text: tokens are cut
 * at blanks and brackets, and the first token of a value decides whether a node, a list or a plain
 * token follows. A failure at any depth passes straight up, so a caller gets a whole tree or
 * nothing.
 */
#include "PgQueryTree.h"

#include <cstring>

namespace db {

namespace {

// Deeper than the server itself parses a statement.
constexpr int kDeepest = 3000;

class TreeReader
{
public:
    explicit TreeReader(const QByteArray& text) : m_text(text) {}

    bool read(PgTreeValue& out)
    {
        if (!value(out, 0))
            return false;
        skipBlanks();
        // Anything but blanks after the first value makes the whole text invalid.
        return m_at == m_text.size();
    }

private:
    static bool isBreak(char c)
    {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '(' || c == ')' ||
               c == '{' || c == '}';
    }
    void skipBlanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\t' || m_text[m_at] == '\r'))
            ++m_at;
    }
    // The next token: a bracket alone, or characters up to a blank or bracket (a backslash
    // keeps the character after it).
    QByteArray token()
    {
        skipBlanks();
        if (m_at >= m_text.size())
            return {};
        const char c = m_text[m_at];
        if (c == '(' || c == ')' || c == '{' || c == '}') {
            ++m_at;
            return QByteArray(1, c);
        }
        QByteArray t;
        while (m_at < m_text.size() && !isBreak(m_text[m_at])) {
            if (m_text[m_at] == '\\' && m_at + 1 < m_text.size())
                ++m_at;
            t += m_text[m_at++];
        }
        return t;
    }
    char peek()
    {
        skipBlanks();
        return m_at < m_text.size() ? m_text[m_at] : '\0';
    }

    bool value(PgTreeValue& out, int depth)
    {
        // Each nested list or node costs stack frames, so the limit ends the recursion before the
        // input can decide its depth.
        if (depth > kDeepest)
            return false;
        const QByteArray t = token();
        if (t.isEmpty())
            return false;
        if (t == "{")
            return node(out, depth);
        if (t == "(") {
            out.kind = PgTreeValue::Kind::List;
            while (peek() != ')') {
                if (peek() == '\0')
                    return false;
                out.items.emplace_back();
                // The item is filled in place; the reference holds because deeper calls grow only
                // the item's own vectors.
                if (!value(out.items.back(), depth + 1))
                    return false;
            }
            token();
            return true;
        }
        if (t == ")" || t == "}")
            return false;
        out.text = t;
        return true;
    }

    // Called with "{" already consumed: "{VAR :varno 1}" gives text "VAR" and one field, "varno",
    // holding the token "1".
    bool node(PgTreeValue& out, int depth)
    {
        out.kind = PgTreeValue::Kind::Node;
        out.text = token();
        for (;;) {
            const char next = peek();
            if (next == '}') {
                token();
                return true;
            }
            if (next == '\0')
                return false;
            const QByteArray name = token();
            if (!name.startsWith(':'))
                return false;
            out.fields.push_back({name.mid(1), {}});
            PgTreeValue& v = out.fields.back().value;
            // A general read would stop after the length, and "[" would then fail as a field name.
            if (name == ":constvalue") {
                if (!constant(v))
                    return false;
            } else if (!value(v, depth + 1)) {
                return false;
            }
        }
    }

    // A constant's value: "<>" (none), or its length and its bytes "[ 20 0 0 0 97 ]".
    bool constant(PgTreeValue& out)
    {
        const QByteArray length = token();
        if (length == "<>")
            return true;
        bool ok = false;
        const qint64 n = length.toLongLong(&ok);
        // Each listed byte takes at least one character, so a length beyond the text's size is
        // refused before memory is reserved.
        if (!ok || n < 0 || n > m_text.size() || token() != "[")
            return false;
        out.text.reserve(n);
        for (QByteArray b = token(); b != "]"; b = token()) {
            const int byte = b.toInt(&ok);
            if (!ok || b.isEmpty())
                return false;
            // Signed and unsigned spellings give the same byte: -28 and 228 both become 0xE4.
            out.text += char(byte);
        }
        return true;
    }

    const QByteArray& m_text;
    qsizetype m_at = 0;
};

} // namespace

bool PgTreeValue::isNode(const char* name) const
{
    return kind == Kind::Node && text == name;
}

// The pointer leads into this value's own fields, so it is valid only while they are unchanged.
const PgTreeValue* PgTreeValue::field(const char* name) const
{
    for (const PgTreeField& f : fields) {
        if (f.name == name)
            return &f.value;
    }
    return nullptr;
}

qint64 PgTreeValue::number() const
{
    return kind == Kind::Token ? text.toLongLong() : 0;
}

std::optional<PgTreeValue> PgTreeValue::parse(const QByteArray& text)
{
    PgTreeValue out;
    if (!TreeReader(text).read(out))
        return std::nullopt;
    return out;
}

} // namespace db

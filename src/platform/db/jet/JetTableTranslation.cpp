/*
 * Reads the tokens of CREATE TABLE and ALTER TABLE and fills a TranslatedStatement, mostly as data
 * (table, columns, constraints) and not as finished SQL. Both paths send a column through
 * parseColumnDef, which takes its words strictly from left to right, and then through
 * definitionOf. The type text is judged by JetTranslator::jetColumnType, which also says whether
 * the type makes the column an automatic key. An ALTER TABLE that neither adds a column nor sets a
 * default is passed on as SQL text.
 */
#include "platform/db/jet/JetTranslator.h"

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

namespace {

// One column definition [from, to): name type [(n)] [IDENTITY(1,1)] [other words].
struct ColumnDef
{
    QString name;
    FieldType type = FieldType::Text;
    // Set by jetColumnType together with type, from the number in the type's parentheses if it has
    // one.
    int size = 0;
    bool autoKey = false;
    QString rest; // NOT NULL, DEFAULT ... as given
};

// Throws when the name or the type is missing or the type is unknown. For "price decimal(10, 2)
// not null" the type text is "decimal(10,2)" and the words "not null" go to rest.
ColumnDef parseColumnDef(const JetEmitter& e, int from, int to)
{
    ColumnDef def;
    // The range is tested before the token is read: an empty item, as in "a int,,b int", arrives
    // here with from equal to to.
    if (from >= to || !isName(e.at(from)))
        throw DbError(u"列定义中缺少列名。"_s);
    def.name = e.at(from).text;
    int p = from + 1;
    if (p >= to || e.at(p).kind != Token::Kind::Word)
        throw DbError(u"列“"_s + def.name + u"”缺少类型。"_s);
    QString typeText = e.at(p++).text;
    // A type of two words ("double precision", "character varying") must reach jetColumnType as
    // one text.
    if (p < to && (isWord(e.at(p), u"precision") || isWord(e.at(p), u"varying")))
        typeText += u' ' + e.at(p++).text;
    if (p < to && isPunct(e.at(p), u"(")) {
        int close = e.matching(p);
        typeText += u'(';
        for (int i = p + 1; i < close; ++i)
            typeText += e.at(i).text;
        typeText += u')';
        p = close + 1;
    }
    if (p < to && isWord(e.at(p), u"identity")) {
        def.autoKey = true;
        ++p;
        // The start and step in the parentheses are skipped; only the fact that the key is
        // automatic is kept.
        if (p < to && isPunct(e.at(p), u"("))
            p = e.matching(p) + 1;
    } else if (p < to && isWord(e.at(p), u"autoincrement")) {
        def.autoKey = true;
        ++p;
    }
    // A local of its own, because jetColumnType resets this argument to false and would wipe out
    // an IDENTITY found above.
    bool autoKey = false;
    if (!JetTranslator::jetColumnType(typeText, def.type, def.size, autoKey))
        throw DbError(u"列“"_s + def.name + u"”的类型“"_s + typeText + u"”无法识别。"_s);
    def.autoKey = def.autoKey || autoKey;
    // The automatic key carries its own PRIMARY KEY / NOT NULL.
    QString rest;
    for (int i = p; i < to; ++i) {
        if (def.autoKey &&
            ((isWord(e.at(i), u"primary") && i + 1 < to && isWord(e.at(i + 1), u"key")) ||
             (isWord(e.at(i), u"not") && i + 1 < to && isWord(e.at(i + 1), u"null")))) {
            // Together with the loop's own step this passes both words of the pair; a "not" or
            // "primary" without its second word is kept.
            ++i;
            continue;
        }
        rest += u' ' + e.emitToken(e.at(i));
    }
    def.rest = rest;
    return def;
}

ColumnDefinition definitionOf(const ColumnDef& def)
{
    ColumnDefinition d;
    d.name = def.name;
    d.type = def.type;
    d.size = def.size;
    d.autoKey = def.autoKey;
    d.constraints = def.rest;
    return d;
}

// The comma-separated items [from, to) of a table's definition, at its own level.
std::vector<std::pair<int, int>> splitItems(const JetEmitter& e, int from, int to)
{
    // Ranges are half-open and leave the comma out. In "a int, b decimal(10,2)" the second comma
    // stands at depth 1, so there are two items, not three.
    std::vector<std::pair<int, int>> items;
    int depth = 0;
    int start = from;
    for (int i = from; i < to; ++i) {
        if (isPunct(e.at(i), u"("))
            ++depth;
        else if (isPunct(e.at(i), u")"))
            --depth;
        else if (depth == 0 && isPunct(e.at(i), u",")) {
            items.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (start < to)
        items.emplace_back(start, to);
    return items;
}

} // namespace

TranslatedStatement translateCreateTable(const JetEmitter& e)
{
    TranslatedStatement st;
    st.kind = TranslatedStatement::Kind::CreateTable;
    // Tokens 0 and 1 are the words CREATE TABLE; IF NOT EXISTS moves the table's name from 2 to 5.
    int p = 2;
    if (e.wordAt(p, u"if") && e.wordAt(p + 1, u"not") && e.wordAt(p + 2, u"exists")) {
        st.ifNotExists = true;
        p += 3;
    }
    st.table = e.nameAt(p++);
    if (p >= e.count()) {
        // A bare "CREATE TABLE t" is no error: the flag tells the caller that no column list was
        // given.
        st.createsEmptyTable = true;
        return st;
    }
    // The list's closing parenthesis must be the statement's last token, so words after it are
    // refused as well.
    if (!isPunct(e.at(p), u"(") || e.matching(p) != e.count() - 1)
        throw DbError(u"CREATE TABLE 语句的列表不完整。"_s);
    for (auto [from, to] : splitItems(e, p + 1, e.count() - 1)) {
        const Token& first = e.at(from);
        // isWord matches plain words only, so a column named [check] in brackets is still read as
        // a column.
        if (isWord(first, u"constraint") || isWord(first, u"primary") || isWord(first, u"unique") ||
            isWord(first, u"foreign") || isWord(first, u"check"))
            st.tableConstraints << e.emitRange(from, to).trimmed();
        else
            st.columns << definitionOf(parseColumnDef(e, from, to));
    }
    return st;
}

TranslatedStatement translateAlterTable(const JetEmitter& e)
{
    TranslatedStatement st;
    st.kind = TranslatedStatement::Kind::AlterTable;
    st.table = e.nameAt(2);
    int p = 3;
    if (e.wordAt(p, u"alter")) {
        // A second index, so that an ALTER of another form falls through with p still at the word
        // "alter" and is passed on whole.
        int q = p + 1;
        if (e.wordAt(q, u"column"))
            ++q;
        // At least one token must follow DEFAULT; all up to the end of the statement is the
        // default's expression.
        if (q + 3 < e.count() && isName(e.at(q)) && e.wordAt(q + 1, u"set") &&
            e.wordAt(q + 2, u"default")) {
            st.alteredColumn = e.at(q).text;
            st.columnDefault = e.emitRange(q + 3, e.count()).trimmed();
            return st;
        }
    }
    if (!e.wordAt(p, u"add")) {
        st.sql = u"ALTER TABLE "_s + e.m_sql.quoteIdentifier(st.table) + u' ' +
                 e.emitRange(p, e.count());
        return st;
    }
    ++p;
    if (e.wordAt(p, u"column"))
        ++p;
    const ColumnDef def = parseColumnDef(e, p, e.count());
    // Set only where the engine cannot add such a column itself; the column is described in
    // columns either way.
    st.addsAutoKey = def.autoKey && !e.m_sql.canAddAutoKeyColumn();
    st.newColumn = def.name;
    st.columns << definitionOf(def);
    return st;
}

} // namespace db::jet

namespace db {

using namespace jet;

// Returns false for an unknown type and for an automatic key whose type is not Integer;
// parseColumnDef turns that into an error. autoKey is overwritten, never merged with the caller's
// value.
bool JetTranslator::jetColumnType(const QString& typeText, FieldType& type, int& size,
                                  bool& autoKey)
{
    QString t = typeText.trimmed();
    autoKey = false;
    int identity = t.indexOf(u"identity", 0, Qt::CaseInsensitive);
    if (identity >= 0) {
        autoKey = true;
        // Whatever follows the word goes too: "int identity(1,1)" leaves "int".
        t = t.left(identity).trimmed();
    }
    if (t.compare(u"counter", Qt::CaseInsensitive) == 0 ||
        t.compare(u"autoincrement", Qt::CaseInsensitive) == 0)
        autoKey = true;
    if (!fieldTypeFromDeclared(t, type, size))
        return false;
    if (autoKey && type != FieldType::Integer)
        return false;
    return true;
}

} // namespace db

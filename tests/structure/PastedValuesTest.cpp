// Values reach the rules' statements bound to "?", never pasted into the text. Read from the
// sources of the rules (src/posting, the subsystems' rules folders, the bills of materials): in a
// statement of code that holds a statement text (a literal with SQL words, or "%1=%2"), a value
// turned into text (a quoted text, a date or number written out) or a ".arg(" of anything but a
// table or column name fails here, with its file and line. The program's own names pass: a
// constant (kName), a variable or member named for what it holds (…table, …Column, …columns),
// a quoted identifier (n(…), q(…), quoteIdentifier(…)) or a field's name read from the table.

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct CPaste
{
    QString file; // relative to src/
    int line = 0;
    QString text;
};

// What is still written into statement text, by file; a file not named keeps none, and the
// counts only go down.
const QHash<QString, int>& composedListAllowance()
{
    static const QHash<QString, int> allowance = {};
    return allowance;
}

bool isRulesSource(const QString& relative)
{
    return relative.startsWith(u"posting/"_s) || relative.startsWith(u"production/bom/"_s) ||
           relative.contains(u"/rules/"_s);
}

// The text with comments blanked (line breaks kept) and every string literal's content kept
// apart: literals[i] is the content of the literal that starts at literalAt[i].
struct CSource
{
    QString code;
    QVector<qsizetype> literalAt;
    QStringList literals;
};

CSource readSource(const QString& text)
{
    CSource source;
    source.code = text;
    QString& s = source.code;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'/') {
            while (i < s.size() && s[i] != u'\n')
                s[i++] = u' ';
        } else if (s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            while (i + 1 < s.size() && !(s[i] == u'*' && s[i + 1] == u'/')) {
                if (s[i] != u'\n')
                    s[i] = u' ';
                ++i;
            }
            if (i + 1 < s.size())
                s[i] = s[i + 1] = u' ';
        } else if (s[i] == u'\'') {
            // A character literal, possibly ' " ' or an escaped one.
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != u'\'' && s[j] != u'\n')
                j += s[j] == u'\\' ? 2 : 1;
            i = j;
        } else if (s[i] == u'"') {
            const qsizetype start = i;
            QString content;
            ++i;
            while (i < s.size() && s[i] != u'"') {
                if (s[i] == u'\\' && i + 1 < s.size())
                    content += s[i++];
                content += s[i++];
            }
            source.literalAt.append(start);
            source.literals.append(content);
        }
    }
    return source;
}

bool isStatementText(const QString& literal)
{
    static const QRegularExpression words(
        uR"((?i)\b(select|update|delete|insert|where|and|or|order by|group by|values|like|set)\b)"_s);
    static const QRegularExpression comparison(uR"(%\d\s*(=|<>|<|>)|(=|<>|<|>)\s*%\d)"_s);
    return words.match(literal).hasMatch() || comparison.match(literal).hasMatch();
}

// Whether an argument of .arg( names a table or a column the program knows.
bool isName(const QString& argument)
{
    static const QRegularExpression name(
        uR"(^(u?"[^"]*"(_s)?|k[A-Z]\w*|[\w.>\-\[\]()]*(table|Table|column|Column|columns|Columns)(\(\))?|(\w+\.)?(n|q|quoteIdentifier)\(.*\)|[\w.>\-]*(fieldInfo\(.*\)|fields\[.*\])\.name|\w+\.nullsOrder\(\w*\))$)"_s);
    return name.match(argument.trimmed()).hasMatch();
}

// Whether a variable joined into statement text with "+" holds statement text: a name (above)
// or a fragment named for what it is (a condition, a clause, a filter, a field's expression, a
// table's alias, an operator).
bool isFragmentVariable(const QString& operand)
{
    static const QRegularExpression fragment(
        uR"((^|[.>])(\w*([Cc]ondition|[Cc]lause|[Ff]ilter|[Ff]ield|[Ss]ql|[Tt]ail|[Ww]here|[Ss]ets|[Mm]arks|Alias|Operator))$)"_s);
    return isName(operand) || fragment.match(operand).hasMatch();
}

// The arguments of the call whose "(" is at open; end: the index after its ")".
QStringList argumentsAt(const QString& code, qsizetype open, qsizetype* end)
{
    QStringList arguments;
    int depth = 0;
    QString current;
    bool inString = false;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inString) {
            current += c;
            if (c == u'\\' && i + 1 < code.size())
                current += code[++i];
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
            current += c;
            continue;
        }
        if (c == u'(' || c == u'{' || c == u'[') {
            if (depth++ > 0)
                current += c;
            continue;
        }
        if (c == u')' || c == u'}' || c == u']') {
            if (--depth == 0) {
                arguments << current;
                *end = i + 1;
                return arguments;
            }
            current += c;
            continue;
        }
        if (c == u',' && depth == 1) {
            arguments << current;
            current.clear();
            continue;
        }
        current += c;
    }
    *end = code.size();
    return arguments;
}

int lineAt(const QString& code, qsizetype at)
{
    return int(QStringView(code).left(at).count(u'\n')) + 1;
}

QVector<CPaste> pastesIn(const QString& relative, const QString& text)
{
    static const QRegularExpression valueText(
        uR"(\b(db::quote|(?!QStringLiteral)\w*[Ll]iteral\w*|QString::number|formatNumber|asprintf)\s*\()"_s);
    const CSource source = readSource(text);
    const QString& code = source.code;
    QVector<CPaste> pastes;
    // Statements end at ";" or a brace outside literals.
    QVector<qsizetype> ends;
    {
        bool inString = false;
        for (qsizetype i = 0; i < code.size(); ++i) {
            const QChar c = code[i];
            if (inString) {
                if (c == u'\\')
                    ++i;
                else if (c == u'"')
                    inString = false;
            } else if (c == u'"') {
                inString = true;
            } else if (c == u'\'') {
                qsizetype j = i + 1;
                while (j < code.size() && code[j] != u'\'' && code[j] != u'\n')
                    j += code[j] == u'\\' ? 2 : 1;
                i = j;
            } else if (c == u';' || c == u'{' || c == u'}') {
                ends << i;
            }
        }
        ends << code.size();
    }
    qsizetype from = 0;
    int literal = 0;
    for (qsizetype end : ends) {
        bool statement = false;
        while (literal < source.literalAt.size() && source.literalAt[literal] < end) {
            if (source.literalAt[literal] >= from && isStatementText(source.literals[literal]))
                statement = true;
            ++literal;
        }
        if (statement) {
            const QString part = code.mid(from, end - from);
            // Blank the literals so that their words are not read as code.
            QString bare = part;
            bool inString = false;
            for (qsizetype i = 0; i < bare.size(); ++i) {
                const QChar c = bare[i];
                if (inString) {
                    if (c == u'\\') {
                        bare[i] = u' ';
                        if (i + 1 < bare.size())
                            bare[++i] = u' ';
                        continue;
                    }
                    if (c == u'"')
                        inString = false;
                    else if (c != u'\n')
                        bare[i] = u' ';
                } else if (c == u'"') {
                    inString = true;
                }
            }
            for (auto it = valueText.globalMatch(bare); it.hasNext();) {
                const auto m = it.next();
                pastes.append(
                    {relative, lineAt(code, from + m.capturedStart()), m.captured(1) + u"(…)"_s});
            }
            // A variable joined with "+": a call's result is checked by what it calls (above),
            // a literal is statement text, anything else must hold statement text itself.
            static const QRegularExpression joined(
                uR"(\+=?\s*([A-Za-z_](?:\w|::|\.|->)*)(?=\s*([^\w\s(:.\-]|$|-[^>])))"_s);
            for (auto it = joined.globalMatch(bare); it.hasNext();) {
                const auto m = it.next();
                const QString operand = m.captured(1);
                if (operand == u"u"_s || operand.startsWith(u"db::BoundStatement"_s) ||
                    isFragmentVariable(operand))
                    continue;
                pastes.append(
                    {relative, lineAt(code, from + m.capturedStart()), u"+ "_s + operand});
            }
            for (qsizetype at = bare.indexOf(u".arg("_s); at >= 0;
                 at = bare.indexOf(u".arg("_s, at + 1)) {
                qsizetype after = 0;
                const QStringList arguments = argumentsAt(part, at + 4, &after);
                for (const QString& argument : arguments) {
                    if (!isName(argument))
                        pastes.append({relative, lineAt(code, from + at),
                                       u".arg("_s + argument.simplified() + u')'});
                }
            }
        }
        from = end + 1;
    }
    return pastes;
}

QVector<CPaste> pastesUnder(const QString& root)
{
    QVector<CPaste> pastes;
    QDirIterator it(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (!isRulesSource(relative))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        pastes += pastesIn(relative, QString::fromUtf8(file.readAll()));
    }
    return pastes;
}

TEST(PastedValues, TheCheckFindsEachWayOfPastingAValue)
{
    struct Case
    {
        QString code;
        int pastes;
    };
    const QVector<Case> cases = {
        {u"rs.open(c, u\"SELECT * FROM 产品 WHERE 产品编码=%1\"_s.arg(code));"_s, 1},
        {u"c.execute(u\"UPDATE 产品 SET 备注=\"_s + db::quote(text));"_s, 1},
        {u"c.execute(u\"DELETE FROM 收支明细表 WHERE 序号=\"_s + QString::number(key));"_s, 1},
        {u"auto s = u\"%1=%2\"_s.arg(column).arg(*key);"_s, 1},
        {u"auto s = u\" AND 日期>=\"_s + db::dateLiteral(from);"_s, 1},
        {u"c.execute(u\"DELETE FROM 工作记录 WHERE 派工时间<\"_s + MomentLiteral(cut));"_s, 1},
        {u"c.execute(u\"UPDATE %1 SET %2=?\"_s.arg(info.headerTable, info.paidColumn), {v});"_s, 0},
        {u"c.execute(u\"SELECT \"_s + kFigureColumns + u\" FROM 产品 WHERE 产品编码=?\"_s, {k});"_s,
         0},
        {u"b.execute(u\"DELETE FROM %1 WHERE %2=?\"_s.arg(n(u\"产品\"_s), "
         "b.quoteIdentifier(shape.fieldInfo(0).name)), {k});"_s,
         0},
        // A variable joined with "+" holds a value unless it is named for a name or a fragment.
        {u"c.execute(u\"SELECT * FROM 产品 WHERE 名称='\"_s + name + u\"'\"_s);"_s, 1},
        {u"Recordset rs(db(), u\"SELECT * FROM 产品 WHERE 产品编码=\"_s + material.code);"_s, 1},
        {u"c.execute(u\"UPDATE \"_s + table + u\" SET \"_s + dateColumn + u\"=?\"_s, {d});"_s, 0},
        {u"Recordset rs(db(), u\"SELECT * FROM 产品 WHERE 1=1\"_s + condition + orderClause);"_s,
         0},
        {u"auto s = u\"SELECT * FROM 产品 WHERE \"_s + WarehouseFilter(codes) + tail;"_s, 0},
        // Messages are no statements.
        {u"report.Refuse(u\"第%1行的%2已被改为“%3”\"_s.arg(r + 1).arg(name, text));"_s, 0},
        // A value in a comment is no paste: // WHERE x=\" + db::quote(y)
        {u"// c.execute(u\"WHERE x=\"_s + db::quote(y));"_s, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pastesIn(u"x/rules/X.cpp"_s, c.code).size(), c.pastes) << c.code.toStdString();
}

TEST(PastedValues, RulesBindTheirValues)
{
    const QVector<CPaste> pastes = pastesUnder(QStringLiteral(MERVANTA_SOURCE_DIR));
    QHash<QString, QVector<CPaste>> byFile;
    for (const CPaste& paste : pastes)
        byFile[paste.file].append(paste);
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
        const int allowed = composedListAllowance().value(it.key(), 0);
        if (it.value().size() <= allowed)
            continue;
        QStringList where;
        for (const CPaste& paste : it.value())
            where << u"%1:%2: %3"_s.arg(paste.file).arg(paste.line).arg(paste.text);
        ADD_FAILURE() << "A value pasted into statement text (bind it to a \"?\" instead); "
                      << it.value().size() << " found, " << allowed << " allowed:\n"
                      << where.join(u'\n').toStdString();
    }
}

} // namespace

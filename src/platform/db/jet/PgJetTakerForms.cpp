#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/PgJetDefinitions.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace db::pgjet {

namespace {

// The head of a function's definition: its name, its parameters (with their defaults), what it
// returns and whether a Null argument gives Null without a call.
struct Head
{
    QString name;
    QStringList params;
    QString returns;
    bool strict = false;
};

std::optional<Head> headOf(const QString& definition)
{
    static const QRegularExpression kHead(
        uR"(^CREATE OR REPLACE FUNCTION mervanta\.("?)(\w+)\1\((.*?)\) RETURNS (.+?) LANGUAGE \w+ (?:IMMUTABLE|STABLE|VOLATILE)( STRICT)? AS )"_s);
    const QRegularExpressionMatch m = kHead.match(definition);
    if (!m.hasMatch())
        return std::nullopt;
    Head head{m.captured(2).toLower(), {}, m.captured(4), !m.captured(5).isEmpty()};
    if (!m.captured(3).isEmpty())
        head.params = m.captured(3).split(u", "_s);
    return head;
}

// A parameter's type, its default left out.
QString typeOf(const QString& param)
{
    return param.section(u" DEFAULT "_s, 0, 0);
}

QString key(const QString& name, const QStringList& types)
{
    return name + u'(' + types.join(u", "_s) + u')';
}

// The server's type of a letter of a form.
QString typeOfLetter(QChar letter)
{
    switch (letter.toLower().unicode()) {
    case u't':
        return u"text"_s;
    case u'n':
        return u"double precision"_s;
    default:
        return u"timestamp"_s;
    }
}

// The other types a place of a capital letter takes, and how each is converted to the letter's.
struct Given
{
    QString type;
    QString conversion; // {arg} the argument, {name} the function's name
};

QList<Given> othersOf(QChar letter)
{
    switch (letter.unicode()) {
    case u'T':
        return {{u"double precision"_s, u"mervanta.mv_astext({arg})"_s},
                {u"timestamp"_s, u"mervanta.mv_astext({arg})"_s}};
    case u'N':
        return {{u"text"_s, u"mervanta.mv_number({arg}, '{name}')"_s}};
    case u'D':
        return {{u"text"_s, u"mervanta.mv_cdate({arg}, '{name}')"_s},
                {u"double precision"_s, u"mervanta.mv_daycount({arg}, '{name}')"_s}};
    default:
        return {};
    }
}

// Each form of one written form with other types at its capital letters' places (not the written
// form itself): its parameters' types and its call of the written form.
QStringList formsOf(const JetFunction& f, const QString& name, const QString& letters,
                    const Head& base)
{
    // The choices at each place: the written type (unconverted) first, then the others.
    QList<QList<Given>> choices;
    for (int i = 0; i < letters.size(); ++i)
        choices << (QList<Given>{{typeOf(base.params[i]), QString()}} + othersOf(letters[i]));
    const QString jetName = QString::fromUtf16(f.name);
    QStringList forms;
    QList<int> at(letters.size(), 0);
    for (;;) {
        // The next combination, the last place fastest.
        int i = int(letters.size()) - 1;
        while (i >= 0 && ++at[i] == choices[i].size())
            at[i--] = 0;
        if (i < 0)
            break;
        QStringList params, arguments;
        for (int k = 0; k < letters.size(); ++k) {
            const Given& given = choices[k][at[k]];
            const QString argument = u'$' + QString::number(k + 1);
            QString param = base.params[k];
            params << param.replace(0, typeOf(param).size(), given.type);
            arguments << (given.conversion.isEmpty() ? argument
                                                     : QString(given.conversion)
                                                           .replace(u"{arg}"_s, argument)
                                                           .replace(u"{name}"_s, jetName));
        }
        forms << u"CREATE OR REPLACE FUNCTION mervanta.\"%1\"(%2) RETURNS %3 LANGUAGE sql "
                 "IMMUTABLE%4 AS $$SELECT mervanta.\"%1\"(%5)$$"_s.arg(
                     name, params.join(u", "_s), base.returns,
                     base.strict ? u" STRICT"_s : QString(), arguments.join(u", "_s));
    }
    return forms;
}

} // namespace

QString serverFunctionName(const JetFunction& f)
{
    return f.server.name ? QString::fromLatin1(f.server.name)
                         : QString::fromUtf16(f.name).toLower();
}

QStringList serverWrittenForms(const JetFunction& f)
{
    QStringList forms;
    for (const QString& letters :
         QString::fromUtf16(f.server.forms).split(u' ', Qt::SkipEmptyParts)) {
        QStringList types;
        for (QChar letter : letters)
            types << typeOfLetter(letter);
        forms << key(serverFunctionName(f), types);
    }
    return forms;
}

QStringList takerForms(const QStringList& written)
{
    QHash<QString, Head> heads;
    for (const QString& definition : written) {
        if (const std::optional<Head> head = headOf(definition)) {
            QStringList types;
            for (const QString& param : head->params)
                types << typeOf(param);
            heads.insert(key(head->name, types), *head);
        }
    }
    QStringList forms;
    for (const JetFunction* f : JetFunctionTable::functions()) {
        const QStringList letters =
            QString::fromUtf16(f->server.forms).split(u' ', Qt::SkipEmptyParts);
        const QStringList keys = serverWrittenForms(*f);
        for (int i = 0; i < letters.size(); ++i) {
            const auto base = heads.constFind(keys[i]);
            // (A form the table names but nobody wrote: the test of the forms names it.)
            if (base != heads.constEnd())
                forms << formsOf(*f, serverFunctionName(*f), letters[i], *base);
        }
    }
    return forms;
}

} // namespace db::pgjet

#include "SqliteFunctions.h"

#include "DbError.h"
#include "Value.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <cmath>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace db {

namespace {

QString textArg(sqlite3_value* v)
{
    const unsigned char* t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_value_bytes(v))
             : QString();
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

std::optional<QDateTime> dateArg(sqlite3_value* v)
{
    return parseDateTimeText(textArg(v));
}

template <int Part> void datePart(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<QDateTime> dt = dateArg(argv[0]);
    if (!dt) {
        sqlite3_result_error(ctx, "not a date", -1);
        return;
    }
    int value = 0;
    switch (Part) {
    case 0:
        value = dt->date().year();
        break;
    case 1:
        value = dt->date().month();
        break;
    case 2:
        value = dt->date().day();
        break;
    case 3:
        value = dt->time().hour();
        break;
    case 4:
        value = dt->time().minute();
        break;
    case 5:
        value = dt->time().second();
        break;
    case 6:
        value = dt->date().dayOfWeek() % 7 + 1;
        break; // Sunday = 1
    }
    sqlite3_result_int(ctx, value);
}

void nowFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, canonicalDateTime(QDateTime::currentDateTime()));
}

void dateFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, canonicalDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
}

void valFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The leading number of a text; 0 when there is none.
    const QString text = textArg(argv[0]).trimmed();
    int end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    bool dot = false;
    while (end < text.size() && (text[end].isDigit() || (text[end] == u'.' && !dot))) {
        dot = dot || text[end] == u'.';
        ++end;
    }
    std::optional<double> n = parseNumberText(QStringView(text).left(end));
    sqlite3_result_double(ctx, n ? *n : 0.0);
}

void leftFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, textArg(argv[0]).left(qMax(0, sqlite3_value_int(argv[1]))));
}

void rightFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, textArg(argv[0]).right(qMax(0, sqlite3_value_int(argv[1]))));
}

void midFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    const int start = qMax(1, sqlite3_value_int(argv[1])) - 1;
    const int length = argc > 2 ? qMax(0, sqlite3_value_int(argv[2])) : -1;
    resultText(ctx, text.mid(start, length));
}

void lenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, characterCount(textArg(argv[0])));
}

void intFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, qint64(std::floor(sqlite3_value_double(argv[0]))));
}

void fixFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, qint64(std::trunc(sqlite3_value_double(argv[0]))));
}

void roundToIntFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, qint64(std::round(sqlite3_value_double(argv[0]))));
}

void doubleFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
}

void strFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        resultText(ctx, formatNumber(sqlite3_value_double(argv[0])));
    else
        resultText(ctx, textArg(argv[0]));
}

void nzFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_int(ctx, 0);
}

void caseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool upper)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(argv[0]);
    resultText(ctx, upper ? text.toUpper() : text.toLower());
}

void ucaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    caseFunction(ctx, argc, argv, true);
}

void lcaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    caseFunction(ctx, argc, argv, false);
}

// Format(value, pattern) for the patterns statements use: dates with yyyy/mm/dd/hh/nn/ss, and
// numbers with "0", "0.00", "#,##0.00".
void formatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = argc > 1 ? textArg(argv[1]) : QString();
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_TEXT) {
        if (std::optional<QDateTime> dt = dateArg(argv[0])) {
            if (pattern.isEmpty()) {
                const QDateTime& d = *dt;
                resultText(ctx, d.time() == QTime(0, 0) ? d.toString(u"yyyy-M-d"_s)
                                                        : d.toString(u"yyyy-M-d H:mm:ss"_s));
                return;
            }
            QString qt = pattern;
            qt.replace(u"nn"_s, u"mm_minutes"_s, Qt::CaseInsensitive);
            qt.replace(u"mm"_s, u"MM"_s).replace(u"mm_minutes"_s, u"mm"_s);
            qt.replace(u"hh"_s, u"HH"_s);
            resultText(ctx, dt->toString(qt));
            return;
        }
        resultText(ctx, textArg(argv[0]));
        return;
    }
    const double value = sqlite3_value_double(argv[0]);
    if (pattern.isEmpty()) {
        resultText(ctx, formatNumber(value));
        return;
    }
    const int dot = pattern.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    QString text = QString::number(value, 'f', decimals);
    if (pattern.contains(u',')) {
        int intEnd = text.indexOf(u'.');
        if (intEnd < 0)
            intEnd = text.size();
        const int intStart = text.startsWith(u'-') ? 1 : 0;
        for (int i = intEnd - 3; i > intStart; i -= 3)
            text.insert(i, u',');
    }
    resultText(ctx, text);
}

QVariant valueArg(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return QVariant(textArg(v));
    }
}

void resultValue(sqlite3_context* ctx, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_result_int(ctx, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_result_int64(ctx, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        break;
    case QMetaType::QDateTime:
        resultText(ctx, canonicalDateTime(v.toDateTime()));
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        resultText(ctx, v.toString());
        break;
    }
}

// mv_store(value, type, size, column): the value a statement writes into a column, converted as
// an assignment to a recordset field converts it; a value the column cannot hold is an error.
void storeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    FieldInfo field;
    field.type = FieldType(sqlite3_value_int(argv[1]));
    field.definedSize = sqlite3_value_int(argv[2]);
    field.name = textArg(argv[3]);
    try {
        resultValue(ctx, convertForField(field, valueArg(argv[0])));
    } catch (const DbError& e) {
        const QByteArray message = e.description().toUtf8();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
    }
}

// regexp(pattern, value): "value REGEXP pattern", without regard to case; the compiled pattern
// is kept for the rows of one statement.
void regexpFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* re = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 0));
    if (!re) {
        re = new QRegularExpression(textArg(argv[0]),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
        if (!re->isValid()) {
            delete re;
            sqlite3_result_error(ctx, "invalid pattern", -1);
            return;
        }
        sqlite3_set_auxdata(ctx, 0, re,
                            [](void* p) { delete static_cast<QRegularExpression*>(p); });
        re = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 0));
        if (!re) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    sqlite3_result_int(ctx, re->match(textArg(argv[1])).hasMatch() ? 1 : 0);
}

struct FunctionDef
{
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

const FunctionDef kFunctions[] = {
    {"year", 1, datePart<0>, true},        {"month", 1, datePart<1>, true},
    {"day", 1, datePart<2>, true},         {"hour", 1, datePart<3>, true},
    {"minute", 1, datePart<4>, true},      {"second", 1, datePart<5>, true},
    {"weekday", 1, datePart<6>, true},     {"now", 0, nowFunction, false},
    {"date", 0, dateFunction, false},      {"val", 1, valFunction, true},
    {"left", 2, leftFunction, true},       {"right", 2, rightFunction, true},
    {"mid", 2, midFunction, true},         {"mid", 3, midFunction, true},
    {"len", 1, lenFunction, true},         {"int", 1, intFunction, true},
    {"fix", 1, fixFunction, true},         {"cint", 1, roundToIntFunction, true},
    {"clng", 1, roundToIntFunction, true}, {"cdbl", 1, doubleFunction, true},
    {"csng", 1, doubleFunction, true},     {"cstr", 1, strFunction, true},
    {"str", 1, strFunction, true},         {"nz", 1, nzFunction, true},
    {"nz", 2, nzFunction, true},           {"ucase", 1, ucaseFunction, true},
    {"lcase", 1, lcaseFunction, true},     {"format", 1, formatFunction, true},
    {"format", 2, formatFunction, true},   {"mv_store", 4, storeFunction, true},
    {"regexp", 2, regexpFunction, true},
};

} // namespace

void registerJetFunctions(sqlite3* db)
{
    for (const FunctionDef& f : kFunctions) {
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr,
                                            nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(u"无法登记数据库函数 "_s + QString::fromLatin1(f.name));
    }
}

} // namespace db

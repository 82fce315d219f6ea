#include "platform/db/jet/PgJetFunctions.h"

#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/PgJetDefinitions.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// Texts of values, which the other definitions call, and the first functions of the old
// dialect, as the local database registers them (same names, same results), in the support
// schema.
// clang-format off
const char* const kFirstDefinitions[] = {
    // The rule of case of every text (pgCaseless()): its letters in small letters by the
    // characters' tables, not the database's locale, then the characters' codes.
    R"(CREATE COLLATION IF NOT EXISTS mervanta.mv_caseless (provider = libc, locale = 'C.UTF-8'))",
    // Functions whose results became citext or whose counts take any number are made anew.
    R"(DROP FUNCTION IF EXISTS mervanta."left"(text, integer), mervanta."right"(text, integer), mervanta."mid"(text, integer), mervanta."mid"(text, integer, integer), mervanta."len"(anyelement), mervanta."cstr"(anyelement), mervanta."cstr"(text), mervanta."str"(double precision), mervanta."nz"(text), mervanta."ucase"(text), mervanta."lcase"(text), mervanta.chr(double precision), mervanta.space(double precision), mervanta.string(double precision, text), mervanta.string(double precision, integer))",
    R"(DROP FUNCTION IF EXISTS mervanta."format"(timestamp), mervanta."format"(double precision), mervanta."format"(text), mervanta."format"(text, text), mervanta."format"(timestamp, text), mervanta."format"(double precision, text))",
    // Format is one function per type of value, with the week's arguments defaulted.
    R"(DROP FUNCTION IF EXISTS mervanta."format"(boolean, text), mervanta.mv_dateformat(timestamp, text))",
    // Texts of numbers and dates as the old engine writes them: at most 15 significant digits, no
    // trailing zeros, an exponent only past 1E15 or below 1E-4.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_numtext(double precision) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN n = 0 THEN '0' WHEN abs(n) >= 1e15 OR abs(n) < 0.0001 THEN regexp_replace(upper(btrim(to_char(n, '9.99999999999999EEEE'))), '\.?0*E', 'E') ELSE trim_scale(n)::text END FROM (SELECT $1::numeric AS n) s$$)",
    // A date without its time, a time of day (on the day the old engine counts from) without its
    // date.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_datetext(timestamp) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT to_char($1, CASE WHEN $1 = date_trunc('day', $1) THEN 'YYYY-FMMM-FMDD' WHEN $1 < '1899-12-31' AND $1 >= '1899-12-30' THEN 'FMHH24:MI:SS' ELSE 'YYYY-FMMM-FMDD FMHH24:MI:SS' END)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_astext(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_astext(double precision) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_numtext($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_astext(timestamp) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_datetext($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_astext(boolean) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 THEN '-1' ELSE '0' END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."year"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(year FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."month"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(month FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."day"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(day FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."hour"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(hour FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."minute"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(minute FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."second"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT floor(extract(second FROM $1))::integer$$)",
    // Sunday = 1
    R"(CREATE OR REPLACE FUNCTION mervanta."weekday"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(dow FROM $1)::integer + 1$$)",
    // The first day of the week (0 to 7) and first week of the year (0 to 3) a function was given,
    // rounded; the first day back, else the statement's error.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_weekcheck(double precision, double precision, text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF NOT (round($1) BETWEEN 0 AND 7 AND round($2) BETWEEN 0 AND 3) THEN
        RAISE EXCEPTION USING MESSAGE = $3 || '：无效的星期参数。';
    END IF;
    RETURN round($1);
END
$$)",
    // The week starting on another day: 1 Sunday, 2 Monday, ... 7 Saturday; 0 the system's
    // (Monday, in the shop's locale). The functions that check their week arguments are never
    // inlined: a Null date gives Null before the check, as on the local file.
    R"(CREATE OR REPLACE FUNCTION mervanta."weekday"(timestamp, double precision) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN (SELECT (extract(dow FROM $1)::integer + 7 - CASE WHEN d < 1 THEN 2 ELSE d::integer END + 1) % 7 + 1 FROM (SELECT mervanta.mv_weekcheck($2, 1, 'Weekday') AS d) s);
END
$$)",
    // The workstation's clock in its own time zone (the session's), to the second.
    R"(CREATE OR REPLACE FUNCTION mervanta."now"() RETURNS timestamp LANGUAGE sql VOLATILE AS $$SELECT date_trunc('second', clock_timestamp()::timestamp)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."date"() RETURNS timestamp LANGUAGE sql VOLATILE AS $$SELECT date_trunc('day', clock_timestamp()::timestamp)$$)",
    // The leading number of a text, its blanks, tabs and line ends left out (" 2 45 7" is 2457);
    // &H and &O read hexadecimal and octal digits, as a 16-bit whole number when they fit in
    // one, else a 32-bit one (&HFFFF is -1); 0 when there is none.
    R"(CREATE OR REPLACE FUNCTION mervanta."val"(text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    s text := translate($1, E' \t\n\r', '');
    m text;
    v bigint := 0;
    radix integer := 16;
    most integer := 8;
BEGIN
    IF upper(left(s, 2)) IN ('&H', '&O') THEN
        IF upper(left(s, 2)) = '&O' THEN
            radix := 8;
            most := 11;
        END IF;
        m := substring(upper(substr(s, 3, 40)) FROM (CASE WHEN radix = 16 THEN '^[0-9A-F]*' ELSE '^[0-7]*' END));
        m := ltrim(m, '0');
        IF length(m) > most THEN
            RAISE EXCEPTION '%', 'Val：数值超出范围。';
        END IF;
        FOR k IN 1 .. length(m) LOOP
            v := v * radix + strpos('0123456789ABCDEF', substr(m, k, 1)) - 1;
        END LOOP;
        IF v > 4294967295 THEN
            RAISE EXCEPTION '%', 'Val：数值超出范围。';
        ELSIF v > 65535 THEN
            RETURN CASE WHEN v > 2147483647 THEN v - 4294967296 ELSE v END;
        END IF;
        RETURN CASE WHEN v > 32767 THEN v - 65536 ELSE v END;
    END IF;
    -- a number's digits, its point and an exponent after E or D ("1.5e2" is 150); too small a
    -- number is 0, too large one none the old engine held
    m := substring(s FROM '^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eEdD][+-]?[0-9]+)?');
    IF m IS NULL THEN
        RETURN 0;
    END IF;
    RETURN translate(m, 'dD', 'ee')::double precision;
EXCEPTION WHEN numeric_value_out_of_range THEN
    IF m ~* '[ed]-' THEN
        RETURN 0;
    END IF;
    RAISE EXCEPTION '%', 'Val：数值超出范围。';
END
$$)",
    // A length or a count a function takes (rounded, halves to the even one), or a start (from 1
    // on): another is the statement's error, as the old engine refused the call. Each takes the
    // values whose Null makes the call's Null first, so that the check is not made for them, as
    // on the local file (and the calls below stay strict, and inlined).
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_length(double precision, text) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF round($1) < 0 THEN
        RAISE EXCEPTION USING MESSAGE = $2 || '：长度不能小于0。';
    END IF;
    RETURN least(round($1), 2147483647)::integer;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_length(text, double precision, text) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$BEGIN RETURN mervanta.mv_length($2, $3); END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_length(text, double precision, double precision, text) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$BEGIN RETURN mervanta.mv_length($3, $4); END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_start(text, double precision, text) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF round($2) < 1 THEN
        RAISE EXCEPTION USING MESSAGE = $3 || '：起始位置必须大于0。';
    END IF;
    RETURN least(round($2), 2147483647)::integer;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_start(text, double precision, double precision, text) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$BEGIN RETURN mervanta.mv_start($1, $2, $4); END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."left"(text, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.left($1, mervanta.mv_length($1, $2, 'Left'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."right"(text, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.right($1, mervanta.mv_length($1, $2, 'Right'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."mid"(text, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT substr($1, mervanta.mv_start($1, $2, 'Mid'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."mid"(text, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT substr($1, mervanta.mv_start($1, $2, $3, 'Mid'), mervanta.mv_length($1, $2, $3, 'Mid'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."len"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT char_length($1)$$)",

    R"(CREATE OR REPLACE FUNCTION mervanta."int"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT floor($1)::bigint$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."fix"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT trunc($1)::bigint$$)",
    // Half away from zero, as the local database rounds.
    // Halves to the even neighbour; beyond the old engine's Integer or Long the value is out of
    // range.
    R"(CREATE OR REPLACE FUNCTION mervanta."cint"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1::smallint::bigint$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."clng"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1::integer::bigint$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."cdbl"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."csng"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."cstr"(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",

    // A leading blank where a minus sign would stand.
    R"(CREATE OR REPLACE FUNCTION mervanta."str"(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT (CASE WHEN $1 < 0 THEN '' ELSE ' ' END || mervanta.mv_numtext($1))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, $2)$$)",
    // Nz without a second value: a Null text (or a Null of no type) is "" in a query, as on the
    // local file; any other value keeps its type. A column has one type here: a Null number, date
    // or Yes/No stays Null, which the grid shows as the empty text.
    R"(DROP FUNCTION IF EXISTS mervanta."nz"(integer), mervanta."nz"(bigint), mervanta."nz"(double precision), mervanta."nz"(numeric))",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(boolean) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, '')$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."ucase"(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT upper($1 COLLATE mervanta.mv_caseless)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."lcase"(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT lower($1 COLLATE mervanta.mv_caseless)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."iif"(boolean, anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 THEN $2 ELSE $3 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(timestamp) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_datetext($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_numtext($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(boolean) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 THEN '-1' ELSE '0' END$$)",
};
// clang-format on

const char* const kPlanDefinitions[] = {
    // The plan of an operator's statement, given to the workstation only when it is of a size
    // the workstation reads (a plan shows the constants the server computed while planning).
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plan(text, integer) RETURNS text LANGUAGE plpgsql VOLATILE SECURITY INVOKER AS $$
DECLARE
    plan text;
    c refcursor;
BEGIN
    -- A cursor takes one statement alone, as the workstation's own EXPLAIN would.
    OPEN c NO SCROLL FOR EXECUTE 'EXPLAIN (VERBOSE, FORMAT JSON) ' || $1;
    FETCH c INTO plan;
    CLOSE c;
    IF octet_length(plan) > $2 THEN
        RAISE EXCEPTION USING MESSAGE = '查询的执行计划超过了 ' || ($2 / 1048576) || ' MB，不能执行。请缩短语句中很长的文字或数值列表。', ERRCODE = '54000';
    END IF;
    RETURN plan;
END
$$)",
};

} // namespace
QStringList pgJetFunctionDefinitions()
{
    using namespace pgjet;
    // In this order: each after the functions it calls.
    QStringList definitions = definitionList(kFirstDefinitions);
    definitions << dateDefinitions() << isNullDefinitions() << signDefinitions()
                << characterDefinitions() << arithmeticDefinitions() << storeDefinitions()
                << conversionDefinitions() << dayCountDefinitions() << choiceDefinitions()
                << trimCompareDefinitions() << valueTestDefinitions() << nameTimeDefinitions()
                << mathDefinitions() << aggregateDefinitions() << argumentCountDefinitions()
                << textOfOtherDefinitions() << textChoiceDefinitions() << patternDefinitions()
                << dateArithmeticDefinitions() << formatDefinitions() << weekDefinitions()
                << searchJoinDefinitions() << definitionList(kPlanDefinitions);
    definitions << strConvDefinitions();
    // Each function given other types than its written forms take, where its row says so.
    definitions << takerForms(definitions);
    definitions << dayNumberDefinitions();
    definitions << switchDefinitions();
    // None is computed while the server plans a statement: a value IIf, Switch or Choose does not
    // take, or a part beside a Null or a False that makes it needless, fails as little there as
    // in the old engine (and on the local file), which computed only what it used.
    for (QString& definition : definitions)
        definition.replace(u" IMMUTABLE"_s, u" STABLE"_s);
    return definitions;
}

QString pgJetFunctionsDigest(const QStringList& definitions)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& definition : definitions) {
        hash.addData(definition.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString pgJetFunctionsDigest()
{
    static const QString digest = pgJetFunctionsDigest(pgJetFunctionDefinitions());
    return digest;
}

QString pgJetFunctionName(const QString& name)
{
    const JetFunction* f = JetFunctionTable::function(name);
    if (!f) {
        // The power the translation writes for "^".
        if (name.compare(u"power"_s, Qt::CaseInsensitive) == 0)
            return u"mervanta.\"power\""_s;
        return name;
    }
    if (f->server.name)
        return *f->server.name ? u"mervanta."_s + QString::fromLatin1(f->server.name) : name;
    return u"mervanta.\""_s + pgjet::serverFunctionName(*f) + u'"';
}

} // namespace db

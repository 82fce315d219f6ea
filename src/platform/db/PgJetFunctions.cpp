/*
 * Gives a PostgreSQL database the functions of the old dialect, in two halves that must agree on
 * names. One half is a table of CREATE OR REPLACE FUNCTION statements for the schema mervanta,
 * handed out as text for a caller to run. The other turns a function's name into the qualified,
 * quoted name of its counterpart in that schema. The definitions have to be on the server before a
 * statement with a mapped name runs, or the server finds no such function. Nothing here talks to
 * the server or keeps state: both tables are constant. The helpers whose names start with mv_ are
 * defined but not mapped.
 */
#include "PgJetFunctions.h"

using namespace Qt::StringLiterals;

namespace db {

namespace {

// The functions of the old dialect, as the local database registers them (same names, same
// results), in the support schema.
const char* const kPgJetFunctions[] = {
    R"(CREATE OR REPLACE FUNCTION mervanta."year"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(year FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."month"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(month FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."day"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(day FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."hour"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(hour FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."minute"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(minute FROM $1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."second"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT floor(extract(second FROM $1))::integer$$)",
    // Sunday = 1
    R"(CREATE OR REPLACE FUNCTION mervanta."weekday"(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(dow FROM $1)::integer + 1$$)",
    // The workstation's clock in its own time zone (the session's), to the second.
    R"(CREATE OR REPLACE FUNCTION mervanta."now"() RETURNS timestamp LANGUAGE sql VOLATILE AS $$SELECT date_trunc('second', clock_timestamp()::timestamp)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."date"() RETURNS timestamp LANGUAGE sql VOLATILE AS $$SELECT date_trunc('day', clock_timestamp()::timestamp)$$)",
    // The leading number of a text; 0 when there is none.
    R"(CREATE OR REPLACE FUNCTION mervanta."val"(text) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN m ~ '[0-9]' THEN m::double precision ELSE 0 END FROM (SELECT substring(btrim($1) FROM '^[+-]?[0-9]*\.?[0-9]*') AS m) s$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."left"(text, integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.left($1, greatest($2, 0))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."right"(text, integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.right($1, greatest($2, 0))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."mid"(text, integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT substr($1, greatest($2, 1))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."mid"(text, integer, integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT substr($1, greatest($2, 1), greatest($3, 0))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."len"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT char_length($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."len"(anyelement) RETURNS integer LANGUAGE sql STABLE STRICT AS $$SELECT char_length($1::text)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."int"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT floor($1)::bigint$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."fix"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT trunc($1)::bigint$$)",
    // Half away from zero, as the local database rounds.
    R"(CREATE OR REPLACE FUNCTION mervanta."cint"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT round($1::numeric)::bigint$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."clng"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT round($1::numeric)::bigint$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."cdbl"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."csng"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."cstr"(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."cstr"(anyelement) RETURNS text LANGUAGE sql STABLE STRICT AS $$SELECT $1::text$$)",
    // A leading blank where a minus sign would stand.
    R"(CREATE OR REPLACE FUNCTION mervanta."str"(double precision) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 < 0 THEN '' ELSE ' ' END || CASE WHEN $1 = trunc($1) AND abs($1) < 1e15 THEN trunc($1)::bigint::text ELSE $1::text END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(integer) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, 0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(bigint) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, 0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, 0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, 0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."nz"(text) RETURNS text LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, '')$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."ucase"(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT upper($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."lcase"(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT lower($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."iif"(boolean, anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 THEN $2 ELSE $3 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(timestamp) RETURNS text LANGUAGE sql STABLE STRICT AS $$SELECT to_char($1, CASE WHEN $1 = date_trunc('day', $1) THEN 'YYYY-FMMM-FMDD' ELSE 'YYYY-FMMM-FMDD FMHH24:MI:SS' END)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(double precision) RETURNS text LANGUAGE sql STABLE STRICT AS $$SELECT $1::text$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(text, text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    // Date patterns: yyyy yy y q mm m nn n dd d hh h ss s ww w, in either letter case; "mm"
    // after h/hh or before s/ss is minutes; "quoted" text and everything else is copied.
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(timestamp, text) RETURNS text LANGUAGE plpgsql STABLE STRICT AS $$
DECLARE
    parts text[];
    codes text[];
    result text := '';
    part text;
    code text;
    previous text := '';
    following text;
    n integer;
BEGIN
    SELECT array_agg(m[1] ORDER BY o), array_agg(CASE WHEN m[1] ~* '^(y+|q|m+|n+|d+|h+|s+|w+)$' THEN lower(m[1]) ELSE '' END ORDER BY o)
      INTO parts, codes
      FROM regexp_matches($2, '(yyyy|yy|y|q|m+|n+|d+|h+|s+|w+|"[^"]*"|\\.|[^ymqndhsw"\\]+)', 'gi') WITH ORDINALITY AS r(m, o);
    n := coalesce(array_length(parts, 1), 0);
    FOR i IN 1 .. n LOOP
        part := parts[i];
        code := codes[i];
        IF code = '' THEN
            IF left(part, 1) = '"' THEN
                result := result || substr(part, 2, length(part) - 2);
            ELSIF left(part, 1) = '\' THEN
                result := result || substr(part, 2);
            ELSE
                result := result || part;
            END IF;
            CONTINUE;
        END IF;
        IF length(code) > 2 AND left(code, 1) <> 'y' THEN
            code := left(code, 2);
        END IF;
        IF left(code, 1) = 'm' THEN
            following := '';
            FOR j IN i + 1 .. n LOOP
                IF codes[j] <> '' THEN
                    following := codes[j];
                    EXIT;
                END IF;
            END LOOP;
            IF left(previous, 1) = 'h' OR left(following, 1) = 's' THEN
                code := CASE WHEN code = 'mm' THEN 'nn' ELSE 'n' END;
            END IF;
        END IF;
        previous := codes[i];
        result := result || CASE code
            WHEN 'yyyy' THEN to_char($1, 'YYYY') WHEN 'yy' THEN to_char($1, 'YY')
            WHEN 'y' THEN to_char($1, 'FMDDD') WHEN 'q' THEN to_char($1, 'Q')
            WHEN 'mm' THEN to_char($1, 'MM') WHEN 'm' THEN to_char($1, 'FMMM')
            WHEN 'dd' THEN to_char($1, 'DD') WHEN 'd' THEN to_char($1, 'FMDD')
            WHEN 'hh' THEN to_char($1, 'HH24') WHEN 'h' THEN to_char($1, 'FMHH24')
            WHEN 'nn' THEN to_char($1, 'MI') WHEN 'n' THEN to_char($1, 'FMMI')
            WHEN 'ss' THEN to_char($1, 'SS') WHEN 's' THEN to_char($1, 'FMSS')
            WHEN 'w' THEN (extract(dow FROM $1)::integer + 1)::text
            WHEN 'ww' THEN ((extract(doy FROM $1)::integer + extract(dow FROM date_trunc('year', $1))::integer - 1) / 7 + 1)::text
            ELSE part END;
    END LOOP;
    RETURN result;
END
$$)",
    // Number patterns "0", "0.00", "#,##0.00": the decimals after the point, groups with ",".
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(double precision, text) RETURNS text LANGUAGE sql STABLE STRICT AS $$SELECT CASE WHEN $2 = '' THEN $1::text ELSE to_char($1, 'FM' || CASE WHEN position(',' IN $2) > 0 THEN '999,999,999,999,999,990' ELSE '999999999999999990' END || CASE WHEN position('.' IN $2) > 0 THEN '.' || repeat('0', length($2) - position('.' IN $2)) ELSE '' END) END$$)",
    // Date arithmetic and the other functions of the old dialect; intervals yyyy q m y d w ww h n
    // s.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_interval(text, double precision) RETURNS interval LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n bigint := trunc($2);
BEGIN
    RETURN CASE lower(btrim($1))
        WHEN 'yyyy' THEN make_interval(years => n::integer) WHEN 'q' THEN make_interval(months => 3 * n::integer)
        WHEN 'm' THEN make_interval(months => n::integer) WHEN 'y' THEN make_interval(days => n::integer)
        WHEN 'd' THEN make_interval(days => n::integer) WHEN 'w' THEN make_interval(days => n::integer)
        WHEN 'ww' THEN make_interval(days => 7 * n::integer) WHEN 'h' THEN make_interval(hours => n::integer)
        WHEN 'n' THEN make_interval(mins => n::integer) WHEN 's' THEN make_interval(secs => n)
    END;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_check_interval(text, text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF lower(btrim($1)) NOT IN ('yyyy', 'q', 'm', 'y', 'd', 'w', 'ww', 'h', 'n', 's') THEN
        RAISE EXCEPTION USING MESSAGE = $2 || '：无效的间隔“' || $1 || '”。';
    END IF;
    RETURN lower(btrim($1));
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cdate(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT date_trunc('second', $1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cdate(text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    v text := btrim($1);
BEGIN
    IF v ~ '^[0-9]{4}[-/][0-9]{1,2}[-/][0-9]{1,2}( +[0-9]{1,2}(:[0-9]{1,2}){1,2})?$' THEN
        BEGIN
            RETURN replace(v, '/', '-')::timestamp(0);
        EXCEPTION WHEN others THEN
            NULL;
        END;
    END IF;
    RAISE EXCEPTION USING MESSAGE = 'CDate：“' || $1 || '”不是日期。';
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datevalue(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT date_trunc('day', $1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datevalue(text) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT date_trunc('day', mervanta.cdate($1))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.dateadd(text, double precision, timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT ($3 + mervanta.mv_interval(mervanta.mv_check_interval($1, 'DateAdd'), $2))::timestamp(0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.dateadd(text, double precision, text) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.dateadd($1, $2, mervanta.cdate($3))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, timestamp, timestamp) RETURNS bigint LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    i text := mervanta.mv_check_interval($1, 'DateDiff');
    da date := $2::date;
    db date := $3::date;
BEGIN
    RETURN CASE i
        WHEN 'yyyy' THEN extract(year FROM db) - extract(year FROM da)
        WHEN 'q' THEN (extract(year FROM db) * 4 + extract(quarter FROM db)) - (extract(year FROM da) * 4 + extract(quarter FROM da))
        WHEN 'm' THEN (extract(year FROM db) * 12 + extract(month FROM db)) - (extract(year FROM da) * 12 + extract(month FROM da))
        WHEN 'y' THEN db - da WHEN 'd' THEN db - da
        WHEN 'w' THEN trunc((db - da) / 7.0)
        WHEN 'ww' THEN ((db - extract(dow FROM db)::integer) - (da - extract(dow FROM da)::integer)) / 7
        WHEN 'h' THEN floor(extract(epoch FROM $3) / 3600) - floor(extract(epoch FROM $2) / 3600)
        WHEN 'n' THEN floor(extract(epoch FROM $3) / 60) - floor(extract(epoch FROM $2) / 60)
        ELSE extract(epoch FROM $3) - extract(epoch FROM $2) END;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, text, text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, mervanta.cdate($2), mervanta.cdate($3))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, timestamp, text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, $2, mervanta.cdate($3))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, text, timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, mervanta.cdate($2), $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE mervanta.mv_check_interval($1, 'DatePart')
        WHEN 'yyyy' THEN extract(year FROM $2) WHEN 'q' THEN extract(quarter FROM $2) WHEN 'm' THEN extract(month FROM $2)
        WHEN 'y' THEN extract(doy FROM $2) WHEN 'd' THEN extract(day FROM $2) WHEN 'w' THEN extract(dow FROM $2) + 1
        WHEN 'ww' THEN floor((extract(doy FROM $2) + extract(dow FROM date_trunc('year', $2)) - 1) / 7) + 1
        WHEN 'h' THEN extract(hour FROM $2) WHEN 'n' THEN extract(minute FROM $2) ELSE floor(extract(second FROM $2)) END::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datepart($1, mervanta.cdate($2))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.dateserial(double precision, double precision, double precision) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT make_timestamp(CASE WHEN $1 >= 0 AND $1 < 30 THEN $1::integer + 2000 WHEN $1 >= 30 AND $1 < 100 THEN $1::integer + 1900 ELSE $1::integer END, 1, 1, 0, 0, 0) + make_interval(months => $2::integer - 1, days => $3::integer - 1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."isnull"(anyelement) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."isnull"(text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.sgn(double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT sign($1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.sqr(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT sqrt($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.space(double precision) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT repeat(' ', greatest($1::integer, 0))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.string(double precision, text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT repeat(left($2, 1), greatest($1::integer, 0))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.string(double precision, integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT repeat(chr($2), greatest($1::integer, 0))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."asc"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT ascii($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.chr(double precision) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.chr($1::integer)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT strpos(lower($1), lower($2))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.instr(double precision, text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN strpos(lower(substr($2, $1::integer)), lower($3)) = 0 THEN 0 ELSE strpos(lower(substr($2, $1::integer)), lower($3)) + $1::integer - 1 END$$)",
    // Whole-number division and remainder of the operands rounded to whole numbers.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_idiv(double precision, double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.round($1)::bigint / pg_catalog.round($2)::bigint$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_mod(double precision, double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.round($1)::bigint % pg_catalog.round($2)::bigint$$)",
    // "+" and "-" of operands whose kinds the statement does not show, chosen by their types.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(text, text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1 || $2$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1 + $2$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(timestamp, double precision) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT ($1 + make_interval(secs => round($2 * 86400)))::timestamp(0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1 - $2$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(timestamp, double precision) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT ($1 - make_interval(secs => round($2 * 86400)))::timestamp(0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(timestamp, timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(epoch FROM $1 - $2)::double precision / 86400$$)",
    // Halves to the even neighbour (the server's rounding of a double).
    R"(CREATE OR REPLACE FUNCTION mervanta."round"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.round($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."round"(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.round($1 * 10 ^ $2::integer) / 10 ^ $2::integer$$)",
    // What a statement writes into a text column of a declared size, or a date column: converted
    // and refused as an assignment to a recordset field is (same descriptions).
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_text(text, integer, text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v text := rtrim($1, ' ');
BEGIN
    IF v IS NOT NULL AND $2 > 0 AND char_length(v) > $2 THEN
        RAISE EXCEPTION USING MESSAGE = $3 || ':' || $1 || ' 太长，此字段最多' || $2 || '个字符。';
    END IF;
    RETURN v;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_date(timestamp, text) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $$SELECT date_trunc('second', $1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_date(text, text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v text := btrim($1);
BEGIN
    IF v IS NULL OR v = '' THEN
        RETURN NULL;
    END IF;
    IF v ~ '^[0-9]{4}[-/][0-9]{1,2}[-/][0-9]{1,2}( +[0-9]{1,2}(:[0-9]{1,2}){1,2})?$' THEN
        BEGIN
            RETURN replace(v, '/', '-')::timestamp(0);
        EXCEPTION WHEN others THEN
            NULL;
        END;
    END IF;
    RAISE EXCEPTION USING MESSAGE = $2 || ':' || $1 || ' 不是有效的日期，正确的格式是2000-01-01 00:00:00。';
END
$$)",
};

// The names the translator calls in the support schema.
const char16_t* const kSupportFunctions[] = {
    u"year",      u"month",   u"day",      u"hour",     u"minute",     u"second", u"weekday",
    u"now",       u"date",    u"val",      u"left",     u"right",      u"mid",    u"len",
    u"int",       u"fix",     u"cint",     u"clng",     u"cdbl",       u"csng",   u"cstr",
    u"str",       u"nz",      u"ucase",    u"lcase",    u"iif",        u"format", u"cdate",
    u"datevalue", u"dateadd", u"datediff", u"datepart", u"dateserial", u"isnull", u"sgn",
    u"sqr",       u"space",   u"string",   u"asc",      u"chr",        u"instr",  u"round",
};

} // namespace

// Returns the definitions in the order of the table, and they are to be run in that order. With
// its default settings the server checks the body of a LANGUAGE sql function when it is created,
// so whatever the body calls must exist by then: mv_interval and mv_check_interval stand before
// dateadd, cdate(text) before datevalue(text), and datediff on two timestamps before its overloads
// on texts. A plpgsql body has its calls looked up only when it runs. The schema mervanta must
// exist before the first statement, as no entry creates it.
QStringList pgJetFunctionDefinitions()
{
    // Nearly all the functions that take arguments are STRICT: a null argument gives null and the
    // body is not run. nz, iif, isnull, mv_text and mv_date leave it out because they have to see
    // the null. With STRICT, nz(NULL, 5) would give null instead of 5, and isnull(NULL) null
    // instead of -1. The volatility matters as well: now and date are VOLATILE since they read
    // clock_timestamp(), which moves on even within a statement, while IMMUTABLE lets the server
    // work out a call on constants once, when it plans.
    QStringList definitions;
    // Decoded as UTF-8 because the messages raised by mv_check_interval, cdate, mv_text and
    // mv_date hold Chinese text; a Latin-1 conversion would garble them on the server. Each entry
    // is one whole statement. The semicolons inside its $$ body belong to the function, so a text
    // must not be split at them, and $1 or ? inside a body is a function argument or part of a
    // regular expression, not a parameter of the statement. A new entry may not contain a closing
    // parenthesis directly followed by a double quote, which would end its raw string literal.
    for (const char* sql : kPgJetFunctions)
        definitions << QString::fromUtf8(sql);
    // Running the list again replaces the functions in place, so it can be repeated on a database
    // that already has them. Replacing has limits a change must respect: PostgreSQL refuses CREATE
    // OR REPLACE when the return type differs from that of the existing function, and changed
    // argument types make a further overload beside the old one, which stays until it is dropped.
    // A stale overload can still be chosen for a call or make it ambiguous.
    return definitions;
}

// Maps a function name of the old dialect to the one to call on the server, whatever its letter
// case: "DateAdd" becomes mervanta."dateadd" and "IIf" becomes mervanta."iif". Only the name is
// looked at, not the arguments. Where several overloads exist, as for mid, nz, format or cdate,
// the server picks one by the argument types: cdate of a text checks its form and raises an error
// when it is no date, cdate of a timestamp only cuts it to the second.
QString pgJetFunctionName(const QString& name)
{
    // The entries of kSupportFunctions are in lower case and are compared letter for letter, so
    // the name has to be folded first. The folded form also goes into the result: a quoted
    // identifier keeps its letter case in PostgreSQL, and mervanta."DateAdd" would not find the
    // function created as dateadd.
    const QString lower = name.toLower();
    // The names are searched one after another, and their order has no effect since none occurs
    // twice. A name added here needs a definition in kPgJetFunctions, otherwise the translated
    // call fails on the server; a function that is only defined there is not reached through this
    // mapping. An overload of a name already listed needs no second entry.
    for (const char16_t* f : kSupportFunctions) {
        // The schema is written out because several names also belong to built-in functions that
        // behave differently. left('abcd', -1) gives 'abc' in pg_catalog, but mervanta."left"
        // raises the count to 0 first and gives an empty text. For the same reason the bodies of
        // left, right, chr and round name pg_catalog outright: they reach the built-in function,
        // and not themselves, whatever the search path is. The quotes make the server take the
        // name as a plain identifier even where it is a key word, such as left or int.
        if (lower == QStringView(f))
            return u"mervanta.\""_s + lower + u'"';
    }
    // A name not in the table comes back exactly as given, letter case included, and the server
    // resolves it by its own rules: "Count" stays "Count". This is no sign of an error, so a
    // caller that must tell the cases apart has to compare the result with what it passed. A name
    // that already carries a schema is also left alone, since no entry contains a dot. So are the
    // helpers: "mv_plus" returns without its schema, and code that wants mervanta.mv_plus has to
    // write the schema itself.
    return name;
}

} // namespace db

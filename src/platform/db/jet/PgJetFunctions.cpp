#include "platform/db/jet/PgJetFunctions.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// The functions of the old dialect, as the local database registers them (same names, same
// results), in the support schema.
const char* const kPgJetFunctions[] = {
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
    R"(CREATE OR REPLACE FUNCTION mervanta."ucase"(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT upper($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."lcase"(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT lower($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."iif"(boolean, anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 THEN $2 ELSE $3 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(timestamp) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_datetext($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_numtext($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(boolean) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 THEN '-1' ELSE '0' END$$)",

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
    // Dates read from text: y-m-d, y/m/d or y.m.d, m/d/y or m-d-y (a two-digit year 30..99 is
    // 19xx, else 20xx), with or without a time (h:mm or h:mm:ss, AM/PM or 上午/下午), or a time
    // alone (on the day the old engine counts from).
    R"(CREATE OR REPLACE FUNCTION mervanta.cdate(text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    v text := upper(btrim($1));
    m text[];
    d date;
    h integer := 0;
    mi integer := 0;
    s integer := 0;
    half text;
BEGIN
    m := regexp_match(v, '^(?:([0-9]{4})[-/.]([0-9]{1,2})[-/.]([0-9]{1,2})|([0-9]{1,2})([-/])([0-9]{1,2})\5([0-9]{4}|[0-9]{2}))?(?:(?:^| +)([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))? *(AM|PM|上午|下午)?)?$');
    IF m IS NOT NULL THEN
        m := m[1:4] || m[6:];
    END IF;
    IF m IS NULL OR v = '' THEN
        RAISE EXCEPTION USING MESSAGE = 'CDate：“' || $1 || '”不是日期。';
    END IF;
    BEGIN
        IF m[1] IS NOT NULL THEN
            d := make_date(m[1]::integer, m[2]::integer, m[3]::integer);
        ELSIF m[6] IS NOT NULL THEN
            d := make_date(CASE WHEN length(m[6]) = 4 THEN m[6]::integer WHEN m[6]::integer < 30 THEN 2000 + m[6]::integer ELSE 1900 + m[6]::integer END, m[4]::integer, m[5]::integer);
        ELSE
            d := DATE '1899-12-30';
        END IF;
        IF m[7] IS NOT NULL THEN
            h := m[7]::integer;
            mi := m[8]::integer;
            s := coalesce(m[9]::integer, 0);
            half := m[10];
            IF half IS NOT NULL AND (h < 1 OR h > 12) THEN
                RAISE EXCEPTION 'hour';
            ELSIF half IN ('PM', '下午') AND h < 12 THEN
                h := h + 12;
            ELSIF half IN ('AM', '上午') AND h = 12 THEN
                h := 0;
            END IF;
        END IF;
        RETURN d + make_time(h, mi, s);
    EXCEPTION WHEN others THEN
        RAISE EXCEPTION USING MESSAGE = 'CDate：“' || $1 || '”不是日期。';
    END;
END
$$)",
    // A text read as a date for the function named, which the statement's error names.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_cdate(text, text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN mervanta.cdate($1);
EXCEPTION WHEN raise_exception THEN
    RAISE EXCEPTION USING MESSAGE = $2 || '：“' || $1 || '”不是日期。';
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datevalue(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT date_trunc('day', $1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datevalue(text) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT date_trunc('day', mervanta.mv_cdate($1, 'DateValue'))$$)",
    // Year, Month, ... Second of a text read as a date.
    R"(CREATE OR REPLACE FUNCTION mervanta."year"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."year"(mervanta.mv_cdate($1, 'Year'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."month"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."month"(mervanta.mv_cdate($1, 'Month'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."day"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."day"(mervanta.mv_cdate($1, 'Day'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."hour"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."hour"(mervanta.mv_cdate($1, 'Hour'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."minute"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."minute"(mervanta.mv_cdate($1, 'Minute'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."second"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."second"(mervanta.mv_cdate($1, 'Second'))$$)",
    // A date DateAdd made outside the years 1 to 9999: the statement's error, as on the local file.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_addeddate(timestamp) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF extract(year FROM $1) < 1 OR extract(year FROM $1) > 9999 THEN
        RAISE EXCEPTION USING MESSAGE = 'DateAdd：结果超出日期的范围。';
    END IF;
    RETURN $1;
END
$$)",
    // Not inlined: the date is worked out before the interval is checked, as on the local file.
    R"(CREATE OR REPLACE FUNCTION mervanta.dateadd(text, double precision, timestamp) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN mervanta.mv_addeddate(($3 + mervanta.mv_interval(mervanta.mv_check_interval($1, 'DateAdd'), $2))::timestamp(0));
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.dateadd(text, double precision, text) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.dateadd($1, $2, mervanta.mv_cdate($3, 'DateAdd'))$$)",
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
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, text, text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, mervanta.mv_cdate($2, 'DateDiff'), mervanta.mv_cdate($3, 'DateDiff'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, timestamp, text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, $2, mervanta.mv_cdate($3, 'DateDiff'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, text, timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, mervanta.mv_cdate($2, 'DateDiff'), $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE mervanta.mv_check_interval($1, 'DatePart')
        WHEN 'yyyy' THEN extract(year FROM $2) WHEN 'q' THEN extract(quarter FROM $2) WHEN 'm' THEN extract(month FROM $2)
        WHEN 'y' THEN extract(doy FROM $2) WHEN 'd' THEN extract(day FROM $2) WHEN 'w' THEN extract(dow FROM $2) + 1
        WHEN 'ww' THEN floor((extract(doy FROM $2) + extract(dow FROM date_trunc('year', $2)) - 1) / 7) + 1
        WHEN 'h' THEN extract(hour FROM $2) WHEN 'n' THEN extract(minute FROM $2) ELSE floor(extract(second FROM $2)) END::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datepart($1, mervanta.mv_cdate($2, 'DatePart'))$$)",
    // The year, months and days rounded as the local file rounds them; a two-digit year in this
    // century or the last; a date outside the years 1 to 9999 the statement's error (months and
    // days may bring a year before 1 into them, as there).
    R"(CREATE OR REPLACE FUNCTION mervanta.dateserial(double precision, double precision, double precision) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    y double precision := round($1);
    d timestamp;
BEGIN
    IF abs(y) > 100000 OR abs(round($2)) > 200000 OR abs(round($3)) > 5000000 THEN
        RAISE EXCEPTION USING MESSAGE = 'DateSerial：无效的日期。';
    END IF;
    y := CASE WHEN y >= 0 AND y < 30 THEN y + 2000 WHEN y >= 30 AND y < 100 THEN y + 1900 ELSE y END;
    d := make_timestamp(y::integer, 1, 1, 0, 0, 0) + make_interval(months => round($2)::integer - 1) + make_interval(days => round($3)::integer - 1);
    IF extract(year FROM d) < 1 OR extract(year FROM d) > 9999 THEN
        RAISE EXCEPTION USING MESSAGE = 'DateSerial：无效的日期。';
    END IF;
    RETURN d;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."isnull"(anyelement) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."isnull"(text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.sgn(double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT sign($1)::integer$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.sqr(double precision) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF $1 < 0 THEN
        RAISE EXCEPTION USING MESSAGE = 'Sqr：负数不能开平方。';
    END IF;
    RETURN sqrt($1);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.space(double precision) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF $1 > 9437184 THEN
        RAISE EXCEPTION USING MESSAGE = '函数 Space 要生成的文字超过了 9 MB。';
    END IF;
    RETURN repeat(' ', mervanta.mv_length($1, 'Space'));
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.string(double precision, text) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n integer := mervanta.mv_length($1, 'String');
BEGIN
    IF $2 = '' THEN
        RAISE EXCEPTION USING MESSAGE = 'String：缺少字符。';
    ELSIF n::bigint * octet_length(left($2, 1)) > 9437184 THEN
        RAISE EXCEPTION USING MESSAGE = '函数 String 要生成的文字超过了 9 MB。';
    END IF;
    RETURN repeat(left($2, 1), n);
END
$$)",
    // A character code: above 255 its remainder by 256, as the old engine took it; no text holds
    // the zero character.
    R"(CREATE OR REPLACE FUNCTION mervanta.string(double precision, double precision) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n integer := mervanta.mv_length($1, 'String');
    code double precision := round($2);
BEGIN
    IF code < 0 OR code::numeric % 256 = 0 THEN
        RAISE EXCEPTION USING MESSAGE = 'String：无效的字符编码。';
    END IF;
    RETURN mervanta.string(n, chr((code::numeric % 256)::integer));
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."asc"(text) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF $1 = '' THEN
        RAISE EXCEPTION USING MESSAGE = 'Asc：空的文本。';
    END IF;
    RETURN ascii($1);
END
$$)",
    // A code from 1 to 65535 (a text holds no zero character here, and none beyond is one).
    R"(CREATE OR REPLACE FUNCTION mervanta.chr(double precision) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF NOT (round($1) BETWEEN 1 AND 65535) OR round($1) BETWEEN 55296 AND 57343 THEN
        RAISE EXCEPTION USING MESSAGE = 'Chr：字符编码必须在 1 到 65535 之间（代理码位除外）。';
    END IF;
    RETURN pg_catalog.chr(round($1)::integer);
END
$$)",
    // InStr(start, text, sought[, compare]): compare 0 tells letter case apart; 1, and 2 as a
    // query reads it, do not. Start and compare are whole numbers, halves to the even one.
    R"(CREATE OR REPLACE FUNCTION mervanta.instr(double precision, text, text, double precision) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    start integer := round(greatest(least($1, 2147483647), -2147483648))::integer;
BEGIN
    IF start < 1 THEN
        RAISE EXCEPTION USING MESSAGE = 'InStr：起始位置必须大于0。';
    END IF;
    IF round($4) NOT IN (0, 1, 2) THEN
        RAISE EXCEPTION USING MESSAGE = 'InStr：无效的比较方式。';
    END IF;
    IF start > char_length($2) THEN
        RETURN 0;
    END IF;
    IF round($4) = 0 THEN
        RETURN mervanta.mv_find($2, $3, start);
    END IF;
    RETURN mervanta.mv_find(lower($2), lower($3), start);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.instr(double precision, text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.instr($1, $2, $3, 1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.instr(1, $1, $2, 1)$$)",
    // Whole-number division and remainder of the operands rounded to whole numbers.
    // Not inlined: the server would divide written numbers while it plans, in a value IIf does
    // not take too.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_idiv(double precision, double precision) RETURNS bigint LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN pg_catalog.round($1)::bigint / pg_catalog.round($2)::bigint;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_mod(double precision, double precision) RETURNS bigint LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN pg_catalog.round($1)::bigint % pg_catalog.round($2)::bigint;
END
$$)",
    // "+" and "-" of operands whose kinds the statement does not show, chosen by their types.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(text, text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF octet_length($1) + octet_length($2) > 9437184 THEN
        RAISE EXCEPTION USING MESSAGE = '运算 + 要生成的文字超过了 9 MB。';
    END IF;
    RETURN $1 || $2;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1 + $2$$)",
    // A date moved by days stays within the dates a file holds (100-1-1 to 9999-12-31).
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_moveddate(timestamp, double precision) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    moved timestamp;
BEGIN
    IF NOT (abs($2) <= 4e6) THEN
        RAISE EXCEPTION USING MESSAGE = '日期加减的结果超出日期的范围。';
    END IF;
    moved := ($1 + make_interval(secs => round($2 * 86400)))::timestamp(0);
    IF moved < TIMESTAMP '0100-01-01' OR moved >= TIMESTAMP '10000-01-01' THEN
        RAISE EXCEPTION USING MESSAGE = '日期加减的结果超出日期的范围。';
    END IF;
    RETURN moved;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(timestamp, double precision) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_moveddate($1, $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1 - $2$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(timestamp, double precision) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_moveddate($1, -$2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(timestamp, timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT extract(epoch FROM $1 - $2)::double precision / 86400$$)",
    // Halves to the even neighbour (the server's rounding of a double).
    R"(CREATE OR REPLACE FUNCTION mervanta."round"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.round($1)$$)",
    // To more decimals than a double holds the number stays as it is.
    R"(CREATE OR REPLACE FUNCTION mervanta."round"(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN abs($1)::numeric * 10::numeric ^ d::numeric >= 4503599627370496 THEN $1 ELSE pg_catalog.round($1 * 10 ^ d) / 10 ^ d END FROM (SELECT least(greatest(round($2), -308), 308) AS d) s$$)",
    // What a statement writes into a text column of a declared size, or a date column: converted
    // and refused as an assignment to a recordset field is (same descriptions).
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_text(text, integer, text) RETURNS text LANGUAGE plpgsql STABLE AS $$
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
    // A text read as a number where the function takes one (a date or a time as its day count);
    // else the function's error.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_number(text, text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    v text := btrim($1);
BEGIN
    -- thousands separators between the digits, as the old engine read them
    IF v ~ '^[+-]?[0-9]{1,3}(,[0-9]{3})+(\.[0-9]*)?$' THEN
        v := replace(v, ',', '');
    END IF;
    IF v ~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' THEN
        RETURN v::double precision;
    ELSIF lower(v) = 'true' THEN
        RETURN -1;
    ELSIF lower(v) = 'false' THEN
        RETURN 0;
    ELSIF mervanta.isdate(v) <> 0 THEN
        RETURN mervanta.mv_serialof(mervanta.cdate(v));
    END IF;
    RAISE EXCEPTION USING MESSAGE = $2 || '：“' || $1 || '”不是数字。';
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cint(text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.cint(mervanta.mv_number($1, 'CInt'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.clng(text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.clng(mervanta.mv_number($1, 'CLng'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cdbl(text) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_number($1, 'CDbl')$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.csng(text) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_number($1, 'CSng')$$)",
    // Currency keeps four decimals, halves to the even neighbour.
    // Four decimals, halves to the even neighbour, on the number's 15 significant digits (its
    // numeric), within the old engine's currency range.
    R"(CREATE OR REPLACE FUNCTION mervanta.ccur(double precision) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF NOT abs($1) < 922337203685477 THEN
        RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'value out of range';
    END IF;
    RETURN (SELECT (CASE WHEN abs(v - trunc(v)) = 0.5 THEN trunc(v) + CASE WHEN trunc(v) % 2 = 0 THEN 0 ELSE sign(v) END ELSE round(v) END / 10000)::double precision FROM (SELECT $1::numeric * 10000 AS v) s);
END
$$)",
    // Round of a currency amount: its ten-thousandths (as CCur takes them) rounded to decimals
    // places, halves to the even neighbour, on the decimal digits.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_roundcur(double precision, double precision DEFAULT 0) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    d integer := least(greatest(round($2), -14), 4);
    v numeric;
    f numeric;
BEGIN
    IF NOT abs($1) < 922337203685477 THEN
        RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'value out of range';
    END IF;
    v := mervanta.ccur($1)::numeric * 10::numeric ^ d;
    f := floor(v);
    IF v - f > 0.5 OR (v - f = 0.5 AND f % 2 <> 0) THEN
        f := f + 1;
    END IF;
    f := f / 10::numeric ^ d;
    IF abs(f) >= 922337203685477 THEN
        RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'value out of range';
    END IF;
    RETURN f::double precision;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.ccur(text) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.ccur(mervanta.mv_number($1, 'CCur'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cbyte(double precision) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF round($1) < 0 OR round($1) > 255 THEN
        RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'CByte: value out of range';
    END IF;
    RETURN round($1)::integer;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cbyte(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.cbyte(mervanta.mv_number($1, 'CByte'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cbool(double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 <> 0 THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cbool(boolean) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cbool(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.cbool(mervanta.mv_number($1, 'CBool'))$$)",
    // A day count as the old engine read one for the function named: before day zero its fraction
    // still counts forwards; outside the years the old engine held it is no date.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_daycount(double precision, text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF NOT ($1 > -657435 AND $1 < 2958466) THEN
        RAISE EXCEPTION USING MESSAGE = $2 || '：“' || mervanta.mv_numtext($1) || '”不是日期。';
    END IF;
    RETURN mervanta.mv_serialdate($1, $2);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cdate(double precision) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN mervanta.mv_daycount($1, 'CDate');
END
$$)",
    // CVDate: CDate by its older name.
    R"(CREATE OR REPLACE FUNCTION mervanta.cvdate(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.cdate($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cvdate(text) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.cdate($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cvdate(double precision) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.cdate($1)$$)",
    // A number or a Yes/No as a condition: true when it is not 0 (Null: false).
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END$$)",
    // A number and a text mixed: the number as its text.
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(boolean, double precision, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT (CASE WHEN $1 THEN mervanta.mv_numtext($2) ELSE $3 END)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(boolean, text, double precision) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT (CASE WHEN $1 THEN $2 ELSE mervanta.mv_numtext($3) END)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(boolean, timestamp, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT (CASE WHEN $1 THEN mervanta.mv_datetext($2) ELSE $3 END)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(boolean, text, timestamp) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT (CASE WHEN $1 THEN $2 ELSE mervanta.mv_datetext($3) END)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(boolean, double precision, timestamp) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT (CASE WHEN $1 THEN mervanta.mv_numtext($2) ELSE mervanta.mv_datetext($3) END)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(boolean, timestamp, double precision) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT (CASE WHEN $1 THEN mervanta.mv_datetext($2) ELSE mervanta.mv_numtext($3) END)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, timestamp, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT mervanta.iif($1 <> 0, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, text, timestamp) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT mervanta.iif($1 <> 0, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, double precision, timestamp) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT mervanta.iif($1 <> 0, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, timestamp, double precision) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT mervanta.iif($1 <> 0, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, double precision, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT mervanta.iif($1 <> 0, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, text, double precision) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT mervanta.iif($1 <> 0, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.nz(double precision, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce(mervanta.mv_numtext($1), $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.nz(text, double precision) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, mervanta.mv_numtext($2))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.nz(timestamp, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce(mervanta.mv_datetext($1), $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.nz(text, timestamp) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, mervanta.mv_datetext($2))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.nz(double precision, timestamp) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce(mervanta.mv_numtext($1), mervanta.mv_datetext($2))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.nz(timestamp, double precision) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce(mervanta.mv_datetext($1), mervanta.mv_numtext($2))$$)",
    // Texts: blanks trimmed (only blanks), reversed, searched from the end (without regard to
    // case).
    R"(CREATE OR REPLACE FUNCTION mervanta.ltrim(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.ltrim($1, ' ')$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.rtrim(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.rtrim($1, ' ')$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."trim"(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.btrim($1, ' ')$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.strreverse(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.reverse($1)$$)",
    // InStrRev(text, sought[, start[, compare]]): the last place of sought within the first start
    // characters (-1: all); compare 0 tells letter case apart. Searched from the end over the
    // texts' bytes, each byte of the text read once (the prefix table of Knuth, Morris and
    // Pratt): the engine's own search may cost the text's length times the sought text's
    // without a look at a cancel, a loop here sees one at every step.
    R"(CREATE OR REPLACE FUNCTION mervanta.instrrev(text, text, double precision, double precision) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n integer := char_length($1);
    upto integer;
    hay bytea;
    sought bytea;
    h integer;
    m integer;
    border integer[];
    k integer := 0;
    c integer;
BEGIN
    IF (round($3) < 1 AND round($3) <> -1) OR round($4) NOT IN (0, 1, 2) THEN
        RAISE EXCEPTION USING MESSAGE = 'InStrRev：无效的参数。';
    END IF;
    upto := CASE WHEN round($3) = -1 THEN n ELSE round($3)::integer END;
    IF upto > n THEN
        RETURN 0;
    ELSIF $2 = '' THEN
        RETURN upto;
    END IF;
    hay := convert_to(CASE WHEN round($4) = 0 THEN left($1, upto) ELSE lower(left($1, upto)) END, 'UTF8');
    sought := convert_to(CASE WHEN round($4) = 0 THEN $2 ELSE lower($2) END, 'UTF8');
    h := octet_length(hay);
    m := octet_length(sought);
    IF m > h THEN
        RETURN 0;
    END IF;
    -- border[j + 1]: the longest proper border of the first j + 1 bytes of sought read backwards
    border := array_fill(0, ARRAY[m]);
    FOR j IN 1 .. m - 1 LOOP
        c := get_byte(sought, m - 1 - j);
        WHILE k > 0 AND c <> get_byte(sought, m - 1 - k) LOOP
            k := border[k];
        END LOOP;
        IF c = get_byte(sought, m - 1 - k) THEN
            k := k + 1;
        END IF;
        border[j + 1] := k;
    END LOOP;
    k := 0;
    FOR i IN 0 .. h - 1 LOOP
        c := get_byte(hay, h - 1 - i);
        WHILE k > 0 AND c <> get_byte(sought, m - 1 - k) LOOP
            k := border[k];
        END LOOP;
        IF c = get_byte(sought, m - 1 - k) THEN
            k := k + 1;
        END IF;
        IF k = m THEN
            RETURN char_length(convert_from(substring(hay FROM 1 FOR h - 1 - i), 'UTF8')) + 1;
        END IF;
    END LOOP;
    RETURN 0;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.instrrev(text, text, double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.instrrev($1, $2, $3, 1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.instrrev(text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.instrrev($1, $2, -1, 1)$$)",
    // 0: the texts' binary order; 1 and the query's default: without regard to case.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_comparecheck(double precision) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF NOT round($1) BETWEEN 0 AND 2 THEN
        RAISE EXCEPTION USING MESSAGE = 'StrComp：无效的比较方式。';
    END IF;
    RETURN round($1);
END
$$)",
    // Neither strict nor inlined: a Null written as one of its texts does not spare the other its
    // failure (the local file works out every argument first).
    R"(CREATE OR REPLACE FUNCTION mervanta.strcomp(text, text, double precision) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF $1 IS NULL OR $2 IS NULL OR $3 IS NULL THEN
        RETURN NULL;
    END IF;
    RETURN CASE WHEN mervanta.mv_comparecheck($3) = 0 THEN CASE WHEN $1 COLLATE "C" < $2 COLLATE "C" THEN -1 WHEN $1 COLLATE "C" > $2 COLLATE "C" THEN 1 ELSE 0 END ELSE CASE WHEN lower($1) COLLATE "C" < lower($2) COLLATE "C" THEN -1 WHEN lower($1) COLLATE "C" > lower($2) COLLATE "C" THEN 1 ELSE 0 END END;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.strcomp(text, text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT mervanta.strcomp($1, $2, 1)$$)",
    // Thousands separators between the digits read as the number.
    R"(CREATE OR REPLACE FUNCTION mervanta.isnumeric(text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN btrim($1) ~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$'
        OR btrim($1) ~ '^[+-]?[0-9]{1,3}(,[0-9]{3})+(\.[0-9]*)?$' THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.isnumeric(double precision) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN 0 ELSE -1 END$$)",
    // The value is worked out even where the answer does not depend on it: its failure is the
    // statement's, as on the local file.
    R"(CREATE OR REPLACE FUNCTION mervanta.isnumeric(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN 0 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.isnumeric(boolean) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN 0 ELSE -1 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.isdate(text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF $1 IS NULL THEN
        RETURN 0;
    END IF;
    PERFORM mervanta.cdate($1);
    RETURN -1;
EXCEPTION WHEN others THEN
    RETURN 0;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.isdate(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN 0 ELSE -1 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.isdate(double precision) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN 0 ELSE 0 END$$)",
    // Choose(n, a, b, ...): the n-th (rounded), Null past the end.
    R"(CREATE OR REPLACE FUNCTION mervanta.choose(double precision, VARIADIC anycompatiblearray) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$SELECT $2[round($1)::integer]$$)",
    // The shop's locale: 一月 / 1月, 星期五 / 周五 (Sunday first unless the third argument says
    // another
    // first day).
    R"(CREATE OR REPLACE FUNCTION mervanta.monthname(double precision, boolean) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n integer;
BEGIN
    IF NOT round($1) BETWEEN 1 AND 12 THEN
        RAISE EXCEPTION USING MESSAGE = 'MonthName：月份必须在1到12之间。';
    END IF;
    n := round($1)::integer;
    RETURN CASE WHEN $2 THEN n || '月' ELSE (ARRAY['一月', '二月', '三月', '四月', '五月', '六月', '七月', '八月', '九月', '十月', '十一月', '十二月'])[n] END;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.monthname(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.monthname($1, false)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.monthname(double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.monthname($1, $2 <> 0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.weekdayname(double precision, boolean, double precision) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n integer;
    first integer;
    d integer;
BEGIN
    IF NOT (round($1) BETWEEN 1 AND 7 AND round($3) BETWEEN 0 AND 7) THEN
        RAISE EXCEPTION USING MESSAGE = 'WeekdayName：星期必须在1到7之间。';
    END IF;
    n := round($1)::integer;
    first := CASE WHEN round($3) < 1 THEN 2 ELSE round($3)::integer END;
    d := (n + first - 2) % 7 + 1;
    RETURN CASE WHEN $2 THEN '周' ELSE '星期' END || (ARRAY['日', '一', '二', '三', '四', '五', '六'])[d];
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.weekdayname(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.weekdayname($1, false, 1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.weekdayname(double precision, boolean) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.weekdayname($1, $2, 1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.weekdayname(double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.weekdayname($1, $2 <> 0, 1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.weekdayname(double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.weekdayname($1, $2 <> 0, $3)$$)",
    // Times of day fall on the day the old engine counts from.
    R"(CREATE OR REPLACE FUNCTION mervanta."time"() RETURNS timestamp LANGUAGE sql VOLATILE AS $$SELECT TIMESTAMP '1899-12-30' + date_trunc('second', clock_timestamp()::time)$$)",
    // TimeSerial: the day count of its seconds, so that a negative one falls before day zero as
    // the old engine counted (TimeSerial(-1, 5, 30) is 0:54:30 before it).
    R"(CREATE OR REPLACE FUNCTION mervanta.timeserial(double precision, double precision, double precision) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    serial double precision := (round($1) * 3600 + round($2) * 60 + round($3)) / 86400;
BEGIN
    IF NOT (serial > -657435 AND serial < 2958466) THEN
        RAISE EXCEPTION USING MESSAGE = 'TimeSerial：无效的时间。';
    END IF;
    RETURN mervanta.mv_serialdate(serial, 'TimeSerial');
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.timevalue(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT TIMESTAMP '1899-12-30' + $1::time$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.timevalue(text) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.timevalue(mervanta.mv_cdate($1, 'TimeValue'))$$)",
    // The natural logarithm; the angles in radians.
    R"(CREATE OR REPLACE FUNCTION mervanta.log(double precision) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF NOT $1 > 0 THEN
        RAISE EXCEPTION USING MESSAGE = 'Log：参数必须大于0。';
    END IF;
    RETURN ln($1);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.atn(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT atan($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cos(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.cos($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.sin(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.sin($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.tan(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.tan($1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.abs(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.abs($1)$$)",
    // "^" of doubles, as the local file computes it (not of the decimals the statement writes): a
    // negative number to a fraction's power, or 0 to a negative one, is out of range there too.
    R"(CREATE OR REPLACE FUNCTION mervanta."power"(double precision, double precision) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF ($1 = 0 AND $2 < 0) OR ($1 < 0 AND $2 <> trunc($2)) THEN
        RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'power: value out of range';
    END IF;
    RETURN pg_catalog.power($1, $2);
END
$$)",
    // Exp of a double, as the local file computes it: beyond its range the statement fails.
    R"(CREATE OR REPLACE FUNCTION mervanta."exp"(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT pg_catalog.exp($1)$$)",
    // Hex and Oct of the rounded number, negative ones as the old engine's 16- or 32-bit
    // complement.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_radix(double precision, integer) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n bigint := round($1)::bigint;
    digits text := '';
BEGIN
    IF n < -2147483648 OR n > 2147483647 THEN
        RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'value out of range';
    ELSIF n < 0 THEN
        n := n + CASE WHEN n >= -32768 THEN 65536 ELSE 4294967296 END;
    END IF;
    LOOP
        digits := substr('0123456789ABCDEF', (n % $2)::integer + 1, 1) || digits;
        n := n / $2;
        EXIT WHEN n = 0;
    END LOOP;
    RETURN digits;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.hex(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_radix($1, 16)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.oct(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_radix($1, 8)$$)",
    // Aggregates: the first and the last row's value in the order the call gives (Null included);
    // deviations and variances of the sample and of the whole.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_first_step(anycompatiblearray, anycompatible) RETURNS anycompatiblearray LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN cardinality($1) = 0 THEN ARRAY[$2] ELSE $1 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_last_step(anycompatiblearray, anycompatible) RETURNS anycompatiblearray LANGUAGE sql IMMUTABLE AS $$SELECT ARRAY[$2]$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_held(anycompatiblearray) RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$SELECT $1[1]$$)",
    R"(CREATE OR REPLACE AGGREGATE mervanta."first"(anycompatible) (SFUNC = mervanta.mv_first_step, STYPE = anycompatiblearray, FINALFUNC = mervanta.mv_held, INITCOND = '{}'))",
    R"(CREATE OR REPLACE AGGREGATE mervanta."last"(anycompatible) (SFUNC = mervanta.mv_last_step, STYPE = anycompatiblearray, FINALFUNC = mervanta.mv_held, INITCOND = '{}'))",
    // Min and Max of Yes/No values, Yes being -1: Min is Yes when any is, Max when all are.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_truth(boolean) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE AGGREGATE mervanta.min(boolean) (SFUNC = pg_catalog.boolor_statefunc, STYPE = boolean, FINALFUNC = mervanta.mv_truth, PARALLEL = SAFE))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.max(boolean) (SFUNC = pg_catalog.booland_statefunc, STYPE = boolean, FINALFUNC = mervanta.mv_truth, PARALLEL = SAFE))",
    // At most 15 significant digits, as the old engine computed them.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_stdev(double precision[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT float8_stddev_samp($1)::numeric::double precision$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_stdevp(double precision[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT float8_stddev_pop($1)::numeric::double precision$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_var(double precision[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT float8_var_samp($1)::numeric::double precision$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_varp(double precision[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT float8_var_pop($1)::numeric::double precision$$)",
    R"(CREATE OR REPLACE AGGREGATE mervanta.stdev(double precision) (SFUNC = float8_accum, STYPE = double precision[], FINALFUNC = mervanta.mv_stdev, INITCOND = '{0,0,0}', PARALLEL = SAFE))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.stdevp(double precision) (SFUNC = float8_accum, STYPE = double precision[], FINALFUNC = mervanta.mv_stdevp, INITCOND = '{0,0,0}', PARALLEL = SAFE))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.var(double precision) (SFUNC = float8_accum, STYPE = double precision[], FINALFUNC = mervanta.mv_var, INITCOND = '{0,0,0}', PARALLEL = SAFE))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.varp(double precision) (SFUNC = float8_accum, STYPE = double precision[], FINALFUNC = mervanta.mv_varp, INITCOND = '{0,0,0}', PARALLEL = SAFE))",
    // A column of texts: a text that is a number counts as that number; another is refused, in
    // the spreads' words or, for Sum and Avg, as a mismatch of types.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_textnumber(text, text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    v text := btrim($1);
BEGIN
    IF v ~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' THEN
        RETURN v::double precision;
    END IF;
    RAISE EXCEPTION USING MESSAGE = $2;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_spread_step(double precision[], text) RETURNS double precision[] LANGUAGE sql IMMUTABLE STRICT AS $$SELECT float8_accum($1, mervanta.mv_textnumber($2, '“' || $2 || '”不是数字。'))$$)",
    R"(CREATE OR REPLACE AGGREGATE mervanta.stdev(text) (SFUNC = mervanta.mv_spread_step, STYPE = double precision[], FINALFUNC = mervanta.mv_stdev, INITCOND = '{0,0,0}', PARALLEL = SAFE))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.stdevp(text) (SFUNC = mervanta.mv_spread_step, STYPE = double precision[], FINALFUNC = mervanta.mv_stdevp, INITCOND = '{0,0,0}', PARALLEL = SAFE))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.var(text) (SFUNC = mervanta.mv_spread_step, STYPE = double precision[], FINALFUNC = mervanta.mv_var, INITCOND = '{0,0,0}', PARALLEL = SAFE))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.varp(text) (SFUNC = mervanta.mv_spread_step, STYPE = double precision[], FINALFUNC = mervanta.mv_varp, INITCOND = '{0,0,0}', PARALLEL = SAFE))",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_sum_step(double precision[], text) RETURNS double precision[] LANGUAGE sql IMMUTABLE STRICT AS $$SELECT ARRAY[$1[1] + 1, $1[2] + mervanta.mv_textnumber($2, '标准表达式中数据类型不匹配。')]$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_sum_final(double precision[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1[1] > 0 THEN $1[2] END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_avg_final(double precision[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1[1] > 0 THEN $1[2] / $1[1] END$$)",
    R"(CREATE OR REPLACE AGGREGATE mervanta.sum(text) (SFUNC = mervanta.mv_sum_step, STYPE = double precision[], FINALFUNC = mervanta.mv_sum_final, INITCOND = '{0,0}'))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.avg(text) (SFUNC = mervanta.mv_sum_step, STYPE = double precision[], FINALFUNC = mervanta.mv_avg_final, INITCOND = '{0,0}'))",
    // A wrong count of arguments, refused in the same words as on the local file.
    R"(CREATE OR REPLACE FUNCTION mervanta.choose() RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Choose：缺少参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.switch(anyelement) RETURNS anyelement LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Switch：参数必须是成对的条件和值。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.switch(boolean, anycompatible, boolean) RETURNS anycompatible LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Switch：参数必须是成对的条件和值。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.switch(boolean, anycompatible, boolean, anycompatible, boolean) RETURNS anycompatible LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Switch：参数必须是成对的条件和值。'; END$$)",
    // A text that is a number is taken as the number.
    R"(CREATE OR REPLACE FUNCTION mervanta.chr(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.chr(mervanta.mv_number($1, 'Chr'))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.ltrim(text, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.ltrim(double precision, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.ltrim(timestamp, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.ltrim(boolean, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.rtrim(text, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.rtrim(double precision, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.rtrim(timestamp, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.rtrim(boolean, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."trim"(text, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."trim"(double precision, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."trim"(timestamp, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."trim"(boolean, anyelement) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Trim、LTrim 和 RTrim 只接受一个参数。'; END$$)",
    // Two texts: compared without regard to case, as the tables' text is.
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(boolean, text, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 THEN $2 ELSE $3 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, text, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.nz(text, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, $2)$$)",
    // Format of a number by the old engine's patterns: sections "positive;negative;zero", 0 and #
    // digits, "." and "," (groups), "%", "quoted" and \escaped text; rounded half away from zero.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_numformat(double precision, text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    sections text[] := ARRAY[]::text[];
    section text := '';
    c text;
    quoted boolean := false;
    i integer := 1;
    pattern text;
    x numeric := $1::numeric;
    signed boolean;
    -- the pattern read into pieces: kind 'd' (a digit place), 'l' (copied text), '.' the point
    kinds text[] := ARRAY[]::text[];
    texts text[] := ARRAY[]::text[];
    pointAt integer := 0;
    groups boolean := false;
    percent boolean := false;
    decimals integer := 0;
    zerosAfter integer := 0;
    zerosBefore integer := 0;
    firstZero boolean := false;
    digits text;
    whole text;
    fraction text;
    result text := '';
    k integer;
    n integer;
    places integer := 0;
BEGIN
    WHILE i <= length($2) LOOP
        c := substr($2, i, 1);
        IF c = '"' THEN
            quoted := NOT quoted;
            section := section || c;
        ELSIF c = '\' AND NOT quoted THEN
            section := section || substr($2, i, 2);
            i := i + 1;
        ELSIF c = ';' AND NOT quoted THEN
            sections := sections || section;
            section := '';
        ELSE
            section := section || c;
        END IF;
        i := i + 1;
    END LOOP;
    sections := sections || section;
    IF x < 0 AND cardinality(sections) >= 2 AND sections[2] <> '' THEN
        pattern := sections[2];
        x := -x;
        signed := false;
    ELSIF x = 0 AND cardinality(sections) >= 3 AND sections[3] <> '' THEN
        pattern := sections[3];
        signed := false;
    ELSE
        pattern := sections[1];
        signed := x < 0;
        x := abs(x);
    END IF;
    i := 1;
    WHILE i <= length(pattern) LOOP
        c := substr(pattern, i, 1);
        IF c = '"' THEN
            n := strpos(substr(pattern, i + 1), '"');
            IF n = 0 THEN
                n := length(pattern) - i + 1;
            END IF;
            kinds := kinds || 'l'::text;
            texts := texts || substr(pattern, i + 1, n - 1);
            i := i + n;
        ELSIF c = '\' THEN
            kinds := kinds || 'l'::text;
            texts := texts || substr(pattern, i + 1, 1);
            i := i + 1;
        ELSIF c IN ('0', '#') THEN
            kinds := kinds || 'd'::text;
            texts := texts || c;
            IF pointAt > 0 THEN
                decimals := decimals + 1;
                IF c = '0' THEN
                    zerosAfter := decimals;
                END IF;
            ELSIF c = '0' OR firstZero THEN
                firstZero := true;
                zerosBefore := zerosBefore + 1;
            END IF;
        ELSIF c = '.' AND pointAt = 0 THEN
            kinds := kinds || '.'::text;
            texts := texts || c;
            pointAt := cardinality(kinds);
        ELSIF c = ',' THEN
            groups := groups OR pointAt = 0;
        ELSE
            IF c = '%' THEN
                percent := true;
            END IF;
            kinds := kinds || 'l'::text;
            texts := texts || c;
        END IF;
        i := i + 1;
    END LOOP;
    IF percent THEN
        x := x * 100;
    END IF;
    x := round(x, decimals);
    -- a negative number that rounds to zero is written without its sign
    signed := signed AND x <> 0;
    whole := trunc(x)::text;
    fraction := rtrim(substr(to_char(x - trunc(x), 'FM0.' || repeat('0', greatest(decimals, 1))), 3), '0');
    IF length(fraction) < zerosAfter THEN
        fraction := rpad(fraction, zerosAfter, '0');
    END IF;
    IF whole = '0' THEN
        whole := '';
    END IF;
    IF length(whole) < zerosBefore THEN
        whole := lpad(whole, zerosBefore, '0');
    END IF;
    IF groups THEN
        digits := '';
        n := length(whole);
        FOR k IN 1 .. n LOOP
            digits := digits || substr(whole, k, 1);
            IF (n - k) % 3 = 0 AND k < n THEN
                digits := digits || ',';
            END IF;
        END LOOP;
        whole := digits;
    END IF;
    -- the whole digits fill the places before the point from the right; what is left over goes
    -- to the first place
    FOR k IN 1 .. coalesce(nullif(pointAt, 0) - 1, cardinality(kinds)) LOOP
        IF kinds[k] = 'd' THEN
            places := places + 1;
        END IF;
    END LOOP;
    n := places;
    FOR k IN REVERSE coalesce(nullif(pointAt, 0) - 1, cardinality(kinds)) .. 1 LOOP
        IF kinds[k] = 'd' THEN
            n := n - 1;
            IF n = 0 THEN
                texts[k] := whole;
            ELSE
                texts[k] := right(whole, 1);
                whole := left(whole, greatest(length(whole) - 1, 0));
            END IF;
        END IF;
    END LOOP;
    -- without a digit place the whole digits stand before the point; without either, the
    -- pattern's text alone
    IF places = 0 AND pointAt > 0 THEN
        result := whole;
    END IF;
    n := 0;
    FOR k IN 1 .. cardinality(kinds) LOOP
        IF kinds[k] = 'd' AND pointAt > 0 AND k > pointAt THEN
            n := n + 1;
            texts[k] := substr(fraction, n, 1);
        END IF;
        result := result || texts[k];
    END LOOP;
    RETURN CASE WHEN signed THEN '-' ELSE '' END || result;
END
$$)",
    // Format of a date by the old engine's patterns: yyyy yy y q m mm mmm mmmm d dd ddd dddd ddddd
    // dddddd h hh n nn s ss ttttt w ww, AM/PM am/pm A/P a/p AMPM (the 12-hour clock), in either
    // letter case; "mm" after h/hh or before s/ss is minutes; "quoted" and \escaped text and
    // everything else copied.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_dateformat(timestamp, text, integer, integer) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    parts text[];
    codes text[];
    result text := '';
    part text;
    code text;
    previous text := '';
    following text;
    n integer;
    twelve boolean;
    hour integer := extract(hour FROM $1)::integer;
BEGIN
    SELECT array_agg(m[1] ORDER BY o), array_agg(CASE WHEN m[1] ~* '^(am/pm|a/p|ampm|ttttt|c|y+|q|m+|n+|d+|h+|s+|w+)$' THEN lower(m[1]) ELSE '' END ORDER BY o)
      INTO parts, codes
      FROM regexp_matches($2, '(am/pm|a/p|ampm|ttttt|c|yyyy|yy|y|q|m+|n+|d+|h+|s+|w+|"[^"]*"|\\.|[^ymqndhswapct"\\]+|.)', 'gi') WITH ORDINALITY AS r(m, o);
    n := coalesce(array_length(parts, 1), 0);
    twelve := 'am/pm' = ANY(codes) OR 'a/p' = ANY(codes) OR 'ampm' = ANY(codes);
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
        IF left(code, 1) IN ('n', 'h', 's', 'w') AND length(code) > 2 THEN
            code := left(code, 2);
        ELSIF left(code, 1) = 'm' AND length(code) > 4 THEN
            code := 'mmmm';
        END IF;
        IF code IN ('m', 'mm') THEN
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
            WHEN 'mmmm' THEN mervanta.monthname(extract(month FROM $1), false)
            WHEN 'mmm' THEN mervanta.monthname(extract(month FROM $1), true)
            WHEN 'mm' THEN to_char($1, 'MM') WHEN 'm' THEN to_char($1, 'FMMM')
            WHEN 'dddddd' THEN to_char($1, 'YYYY"年"FMMM"月"FMDD"日"')
            WHEN 'ddddd' THEN to_char($1, 'YYYY-FMMM-FMDD')
            WHEN 'dddd' THEN mervanta.weekdayname(extract(dow FROM $1) + 1, false, 1)
            WHEN 'ddd' THEN mervanta.weekdayname(extract(dow FROM $1) + 1, true, 1)
            WHEN 'dd' THEN to_char($1, 'DD') WHEN 'd' THEN to_char($1, 'FMDD')
            WHEN 'hh' THEN lpad(CASE WHEN twelve THEN ((hour + 11) % 12 + 1)::text ELSE hour::text END, 2, '0')
            WHEN 'h' THEN CASE WHEN twelve THEN ((hour + 11) % 12 + 1)::text ELSE hour::text END
            WHEN 'nn' THEN to_char($1, 'MI') WHEN 'n' THEN to_char($1, 'FMMI')
            WHEN 'ss' THEN to_char($1, 'SS') WHEN 's' THEN to_char($1, 'FMSS')
            WHEN 'w' THEN mervanta."weekday"($1, $3)::text
            WHEN 'ww' THEN mervanta.mv_week($1::date, CASE WHEN $3 < 1 THEN 2 ELSE $3 END, $4)::text
            WHEN 'c' THEN mervanta.mv_datetext($1)
            WHEN 'ttttt' THEN to_char($1, 'FMHH24:MI:SS')
            WHEN 'ampm' THEN CASE WHEN hour < 12 THEN '上午' ELSE '下午' END
            WHEN 'am/pm' THEN CASE WHEN hour < 12 THEN left(part, 1) || substr(part, 2, 1) ELSE substr(part, 4, 1) || substr(part, 5, 1) END
            WHEN 'a/p' THEN CASE WHEN hour < 12 THEN left(part, 1) ELSE substr(part, 3, 1) END
            ELSE part END;
    END LOOP;
    RETURN result;
END
$$)",
    // Whether a Format pattern is for dates: a named date format, or date codes without digit
    // places.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_isdatepattern(text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    quoted boolean := false;
    code boolean := false;
    i integer := 1;
    c text;
BEGIN
    IF lower(btrim($1)) IN ('general date', 'long date', 'medium date', 'short date', 'long time', 'medium time', 'short time') THEN
        RETURN true;
    ELSIF lower(btrim($1)) IN ('general number', 'currency', 'fixed', 'standard', 'percent', 'scientific', 'yes/no', 'true/false', 'on/off') THEN
        RETURN false;
    END IF;
    WHILE i <= length($1) LOOP
        c := lower(substr($1, i, 1));
        IF c = '"' THEN
            quoted := NOT quoted;
        ELSIF quoted THEN
            NULL;
        ELSIF c = '\' THEN
            i := i + 1;
        ELSIF c IN ('0', '#') THEN
            RETURN false;
        ELSIF c IN ('y', 'm', 'd', 'h', 'n', 's', 'q', 'w', 'c') OR lower(substr($1, i, 5)) = 'ttttt' THEN
            code := true;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN code;
END
$$)",
    // A date as the old engine's day count from 1899-12-30, the time of day (whole seconds) its
    // fraction, and back; before day zero the fraction still counts forwards from midnight.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_serialof(timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN d >= 0 THEN d + t ELSE d - t END FROM (SELECT ($1::date - DATE '1899-12-30')::double precision AS d, floor(extract(epoch FROM $1::time))::double precision / 86400 AS t) s$$)",
    // A date with a text, or a number less a date: a text that is a number moves the date by
    // that many days, any other pair is the statement's error in the local file's words (a date
    // written as it is stored there).
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_mismatch(text, text, text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RAISE EXCEPTION USING MESSAGE = '类型不符：“' || $1 || '”' || $2 || '“' || $3 || '”';
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_stored(timestamp) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$SELECT to_char($1, 'YYYY-MM-DD HH24:MI:SS')$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(timestamp, text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF mervanta.isnumeric($2) <> 0 THEN
        RETURN mervanta.mv_plus($1, mervanta.cdbl($2));
    END IF;
    PERFORM mervanta.mv_mismatch(mervanta.mv_stored($1), '+', $2);
    RETURN NULL;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(text, timestamp) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF mervanta.isnumeric($1) <> 0 THEN
        RETURN mervanta.mv_plus($2, mervanta.cdbl($1));
    END IF;
    PERFORM mervanta.mv_mismatch($1, '+', mervanta.mv_stored($2));
    RETURN NULL;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(timestamp, text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF mervanta.isnumeric($2) <> 0 THEN
        RETURN mervanta.mv_minus($1, mervanta.cdbl($2));
    END IF;
    PERFORM mervanta.mv_mismatch(mervanta.mv_stored($1), '-', $2);
    RETURN NULL;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(text, timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_mismatch($1, '-', mervanta.mv_stored($2))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_minus(double precision, timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_mismatch(mervanta.mv_numtext($1), '-', mervanta.mv_stored($2))$$)",
    // "\" and Mod of a date: its day count.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_idiv(double precision, timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_idiv($1, mervanta.mv_serialof($2))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_idiv(timestamp, double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_idiv(mervanta.mv_serialof($1), $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_mod(double precision, timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_mod($1, mervanta.mv_serialof($2))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_mod(timestamp, double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_mod(mervanta.mv_serialof($1), $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_serialdate(double precision, text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    whole double precision := trunc($1);
BEGIN
    IF NOT ($1 > -657435 AND $1 < 2958466) THEN
        RAISE EXCEPTION USING MESSAGE = $2 || '：数值超出日期的范围。';
    END IF;
    RETURN TIMESTAMP '1899-12-30' + make_interval(days => whole::integer) + make_interval(secs => round((abs($1 - whole) * 86400)::numeric)::double precision);
END
$$)",
    // Format's first day of the week (0 to 7, 0 the system's Monday) and first week of the year
    // (0 to 3), rounded to whole numbers; else the statement's error.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_formatweek(double precision, double precision) RETURNS integer[] LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF NOT (round($1) BETWEEN 0 AND 7 AND round($2) BETWEEN 0 AND 3) THEN
        RAISE EXCEPTION USING MESSAGE = 'Format：无效的星期参数。';
    END IF;
    RETURN ARRAY[round($1)::integer, round($2)::integer];
END
$$)",
    // A text by a pattern for texts (one with "@", a character or a blank, or "&", a character or
    // nothing): its characters fill the places from the right, or from the left after "!"; those
    // left over stand before the first place (after the last, from the left). "<" and ">" write it
    // in small or capital letters; \x and "quoted" texts are written as they are.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_textformat(text, text) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    v text := CASE WHEN strpos($2, '>') > 0 THEN upper($1) WHEN strpos($2, '<') > 0 THEN lower($1) ELSE $1 END;
    fromleft boolean := strpos($2, '!') > 0;
    places integer := char_length($2) - char_length(translate($2, '@&', ''));
    shift integer;
    over text := '';
    out text := '';
    place integer := 0;
    i integer := 1;
    c text;
    e integer;
BEGIN
    shift := CASE WHEN fromleft THEN 0 ELSE char_length(v) - places END;
    IF char_length(v) > places THEN
        over := CASE WHEN fromleft THEN substr(v, places + 1) ELSE left(v, char_length(v) - places) END;
    END IF;
    WHILE i <= char_length($2) LOOP
        c := substr($2, i, 1);
        IF c IN ('@', '&') THEN
            IF place = 0 AND NOT fromleft THEN
                out := out || over;
            END IF;
            IF place + shift >= 0 AND place + shift < char_length(v) THEN
                out := out || substr(v, place + shift + 1, 1);
            ELSIF c = '@' THEN
                out := out || ' ';
            END IF;
            place := place + 1;
            IF place = places AND fromleft THEN
                out := out || over;
            END IF;
        ELSIF c = '\' AND i < char_length($2) THEN
            i := i + 1;
            out := out || substr($2, i, 1);
        ELSIF c = '"' THEN
            e := strpos(substr($2, i + 1), '"');
            IF e = 0 THEN
                out := out || substr($2, i + 1);
                i := char_length($2);
            ELSE
                out := out || substr($2, i + 1, e - 1);
                i := i + e;
            END IF;
        ELSIF c NOT IN ('!', '<', '>') THEN
            out := out || c;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN out;
END
$$)",
    // Format(value, pattern, firstdayofweek, firstweekofyear): a date given a pattern for numbers
    // is its day count, a number given one for dates the date of that day count.
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(timestamp, text, double precision DEFAULT 1, double precision DEFAULT 1) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    week integer[] := mervanta.mv_formatweek($3, $4);
BEGIN
    IF char_length($2) > 255 THEN
        RAISE EXCEPTION USING MESSAGE = 'Format：格式太长，最多 255 个字符。';
    END IF;
    IF $2 ~ '[@&]' THEN
        RETURN mervanta.mv_textformat(mervanta.mv_datetext($1), $2);
    END IF;
    IF $2 IN ('>', '<') THEN
        RETURN mervanta."format"(mervanta.mv_datetext($1), $2);
    ELSIF btrim($2) <> '' AND NOT mervanta.mv_isdatepattern($2) THEN
        RETURN mervanta."format"(mervanta.mv_serialof($1), $2, $3, $4);
    END IF;
    RETURN CASE lower(btrim($2))
        WHEN '' THEN mervanta.mv_datetext($1) WHEN 'general date' THEN mervanta.mv_datetext($1)
        WHEN 'long date' THEN mervanta.mv_dateformat($1, 'dddddd', week[1], week[2])
        WHEN 'medium date' THEN mervanta.mv_dateformat($1, 'yy-mm-dd', week[1], week[2])
        WHEN 'short date' THEN mervanta.mv_dateformat($1, 'ddddd', week[1], week[2])
        WHEN 'long time' THEN mervanta.mv_dateformat($1, 'h:nn:ss', week[1], week[2])
        WHEN 'medium time' THEN mervanta.mv_dateformat($1, 'hh:nn AMPM', week[1], week[2])
        WHEN 'short time' THEN mervanta.mv_dateformat($1, 'h:nn', week[1], week[2])
        ELSE mervanta.mv_dateformat($1, $2, week[1], week[2]) END;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(double precision, text, double precision DEFAULT 1, double precision DEFAULT 1) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF char_length($2) > 255 THEN
        RAISE EXCEPTION USING MESSAGE = 'Format：格式太长，最多 255 个字符。';
    END IF;
    PERFORM mervanta.mv_formatweek($3, $4);
    IF $2 ~ '[@&]' THEN
        RETURN mervanta.mv_textformat(mervanta.mv_numtext($1), $2);
    END IF;
    IF $2 IN ('>', '<') THEN
        RETURN mervanta.mv_numtext($1);
    ELSIF btrim($2) <> '' AND mervanta.mv_isdatepattern($2) THEN
        RETURN mervanta."format"(mervanta.mv_serialdate($1, 'Format'), $2, $3, $4);
    END IF;
    RETURN CASE lower(btrim($2))
        WHEN '' THEN mervanta.mv_numtext($1) WHEN 'general number' THEN mervanta.mv_numtext($1)
        WHEN 'currency' THEN '¥' || mervanta.mv_numformat($1, '#,##0.00') WHEN 'fixed' THEN mervanta.mv_numformat($1, '0.00')
        WHEN 'standard' THEN mervanta.mv_numformat($1, '#,##0.00') WHEN 'percent' THEN mervanta.mv_numformat($1, '0.00%')
        WHEN 'scientific' THEN upper(btrim(to_char($1::numeric, '0.00EEEE')))
        WHEN 'yes/no' THEN CASE WHEN $1 <> 0 THEN 'Yes' ELSE 'No' END WHEN 'true/false' THEN CASE WHEN $1 <> 0 THEN 'True' ELSE 'False' END
        WHEN 'on/off' THEN CASE WHEN $1 <> 0 THEN 'On' ELSE 'Off' END
        ELSE mervanta.mv_numformat($1, $2) END;
END
$$)",
    // A text as the date or number it reads as (no thousands separators), else as it is.
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(text, text, double precision DEFAULT 1, double precision DEFAULT 1) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF char_length($2) > 255 THEN
        RAISE EXCEPTION USING MESSAGE = 'Format：格式太长，最多 255 个字符。';
    END IF;
    PERFORM mervanta.mv_formatweek($3, $4);
    IF $2 ~ '[@&]' THEN
        RETURN mervanta.mv_textformat($1, $2);
    ELSIF $2 = '>' THEN
        RETURN upper($1);
    ELSIF $2 = '<' THEN
        RETURN lower($1);
    ELSIF btrim($1) ~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' THEN
        RETURN mervanta."format"(btrim($1)::double precision, $2, $3, $4);
    ELSIF mervanta.isdate($1) <> 0 THEN
        RETURN mervanta."format"(mervanta.cdate($1), $2, $3, $4);
    END IF;
    RETURN $1;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(boolean, text, double precision DEFAULT 1, double precision DEFAULT 1) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."format"(CASE WHEN $1 THEN -1 ELSE 0 END::double precision, $2, $3, $4)$$)",
    // Not inlined into an operator's statement: the text it makes has a bounded size.
    // FormatNumber, FormatCurrency, FormatPercent (kind 0, 1, 2) of (value[, decimals[, leading
    // digit[, parentheses[, grouping]]]]), each rounded to a whole number (halves to the even one):
    // -1 decimals and -2 for the others take the defaults.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_formatamount(integer, double precision, double precision DEFAULT -1, double precision DEFAULT -2, double precision DEFAULT -2, double precision DEFAULT -2) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    name text := (ARRAY['FormatNumber', 'FormatCurrency', 'FormatPercent'])[$1 + 1];
    decimals integer := CASE WHEN round($3) = -1 THEN 2 ELSE round(greatest(least($3, 1000), -1000))::integer END;
    lead boolean := round($4) = -2 OR round($4) <> 0;
    parens boolean := round($5) <> -2 AND round($5) <> 0;
    groups boolean := round($6) = -2 OR round($6) <> 0;
    digits text;
    amount text;
BEGIN
    IF decimals < 0 OR decimals > 99 THEN
        RAISE EXCEPTION USING MESSAGE = name || '：无效的小数位数。';
    END IF;
    digits := CASE WHEN groups THEN CASE WHEN lead THEN '#,##0' ELSE '#,###' END ELSE CASE WHEN lead THEN '0' ELSE '#' END END;
    IF decimals > 0 THEN
        digits := digits || '.' || repeat('0', decimals);
    END IF;
    IF $1 = 2 THEN
        digits := digits || '%';
    END IF;
    IF $1 = 1 THEN
        amount := mervanta.mv_numformat(abs($2), digits);
        IF $2 < 0 AND amount ~ '[1-9]' THEN
            RETURN CASE WHEN parens THEN '(¥' || amount || ')' ELSE '¥-' || amount END;
        END IF;
        RETURN '¥' || amount;
    END IF;
    RETURN mervanta.mv_numformat($2, CASE WHEN parens THEN digits || ';(' || digits || ')' ELSE digits END);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatnumber(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(0, $1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatnumber(double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(0, $1, $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatnumber(double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(0, $1, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatnumber(double precision, double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(0, $1, $2, $3, $4)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatnumber(double precision, double precision, double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(0, $1, $2, $3, $4, $5)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatcurrency(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(1, $1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatcurrency(double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(1, $1, $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatcurrency(double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(1, $1, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatcurrency(double precision, double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(1, $1, $2, $3, $4)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatcurrency(double precision, double precision, double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(1, $1, $2, $3, $4, $5)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatpercent(double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(2, $1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatpercent(double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(2, $1, $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatpercent(double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(2, $1, $2, $3)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatpercent(double precision, double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(2, $1, $2, $3, $4)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatpercent(double precision, double precision, double precision, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_formatamount(2, $1, $2, $3, $4, $5)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatdatetime(timestamp, double precision) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF NOT round($2) BETWEEN 0 AND 4 THEN
        RAISE EXCEPTION USING MESSAGE = 'FormatDateTime：无效的格式。';
    END IF;
    RETURN mervanta."format"($1, CASE round($2) WHEN 1 THEN 'Long Date' WHEN 2 THEN 'Short Date' WHEN 3 THEN 'Long Time' WHEN 4 THEN 'hh:nn' ELSE '' END);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatdatetime(timestamp) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.formatdatetime($1, 0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatdatetime(text, double precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.formatdatetime(mervanta.cdate($1), $2)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.formatdatetime(text) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.formatdatetime(mervanta.cdate($1), 0)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."weekday"(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."weekday"(mervanta.cdate($1))$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."weekday"(text, double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta."weekday"(mervanta.cdate($1), $2)$$)",
    // The week of the year that holds 1 January, weeks starting on the given day.
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, timestamp, double precision) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN (SELECT CASE WHEN mervanta.mv_weekcheck($3, 1, 'DatePart') IS NULL THEN NULL ELSE CASE mervanta.mv_check_interval($1, 'DatePart')
        WHEN 'w' THEN mervanta."weekday"($2, $3)
        WHEN 'ww' THEN (extract(doy FROM $2)::integer + mervanta."weekday"(date_trunc('year', $2), $3) - 2) / 7 + 1
        ELSE mervanta.datepart($1, $2) END END);
END
$$)",
    // The first week of the year: 1 (and 0) the one holding 1 January, 2 the first with four days
    // of the new year, 3 the first whole week; a day before it belongs to the last week of the
    // year before.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_week(date, integer, integer) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    year integer := extract(year FROM $1)::integer;
    firstWeek date;
    jan1 date;
    wd integer;
BEGIN
    FOR back IN 0 .. 1 LOOP
        jan1 := make_date(year - back, 1, 1);
        wd := mervanta."weekday"(jan1, $2);
        firstWeek := CASE
            WHEN $3 = 2 AND wd > 4 THEN jan1 + (8 - wd)
            WHEN $3 = 3 AND wd > 1 THEN jan1 + (8 - wd)
            ELSE jan1 - (wd - 1) END;
        IF $1 >= firstWeek THEN
            RETURN ($1 - firstWeek) / 7 + 1;
        END IF;
    END LOOP;
    RETURN 1;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, timestamp, double precision, double precision) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN (SELECT CASE WHEN mervanta.mv_weekcheck($3, $4, 'DatePart') IS NULL THEN NULL WHEN mervanta.mv_check_interval($1, 'DatePart') = 'ww' THEN mervanta.mv_week($2::date, CASE WHEN round($3) < 1 THEN 2 ELSE round($3)::integer END, round($4)::integer) ELSE mervanta.datepart($1, $2, $3) END);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, text, double precision, double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datepart($1, mervanta.mv_cdate($2, 'DatePart'), $3, $4)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, text, double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datepart($1, mervanta.mv_cdate($2, 'DatePart'), $3)$$)",
    // Weeks between: the first days of the week (given day) passed.
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, timestamp, timestamp, double precision) RETURNS bigint LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN (SELECT CASE WHEN mervanta.mv_weekcheck($4, 1, 'DateDiff') IS NULL THEN NULL WHEN mervanta.mv_check_interval($1, 'DateDiff') = 'ww'
        THEN ((($3::date - mervanta."weekday"($3, $4) + 1) - ($2::date - mervanta."weekday"($2, $4) + 1)) / 7)::bigint
        ELSE mervanta.datediff($1, $2, $3) END);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, timestamp, timestamp, double precision, double precision) RETURNS bigint LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN (SELECT mervanta.datediff($1, $2, $3, mervanta.mv_weekcheck($4, $5, 'DateDiff')));
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, text, text, double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, mervanta.mv_cdate($2, 'DateDiff'), mervanta.mv_cdate($3, 'DateDiff'), $4)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, timestamp, text, double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, $2, mervanta.mv_cdate($3, 'DateDiff'), $4)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.datediff(text, text, timestamp, double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.datediff($1, mervanta.mv_cdate($2, 'DateDiff'), $3, $4)$$)",
    // Where $2 first stands in $1 at or after character $3; 0 when nowhere. The engine's search
    // sees no cancel while it runs and may take the text's length times the sought text's: it
    // searches pieces that each cost at most some milliseconds, and a cancel is seen between.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_find(text, text, integer) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n integer := char_length($1);
    m integer := char_length($2);
    at integer := greatest($3, 1);
    step integer;
    p integer;
BEGIN
    IF m = 0 THEN
        RETURN at;
    END IF;
    step := greatest(20000000 / m, 1);
    WHILE at + m - 1 <= n LOOP
        p := strpos(substr($1, at, step + m - 1), $2);
        IF p > 0 THEN
            RETURN p + at - 1;
        END IF;
        at := at + step;
    END LOOP;
    RETURN 0;
END
$$)",
    // The old dialect's Replace(text, find, with[, start[, count[, compare]]]): the text from
    // start on, the first count finds (-1: all) replaced; compare 0 tells letter case apart, by
    // default it does not, as InStr.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_replace(text, text, text, double precision DEFAULT 1, double precision DEFAULT -1, double precision DEFAULT 1) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    s text;
    hay text;
    find text := $2;
    m integer := char_length($2);
    at integer := 1;
    p integer;
    piece text;
    done integer := 0;
    parts text[] := '{}';
    size bigint := 0;
    times double precision := round($5);
BEGIN
    -- Start and count rounded, in the local file's words.
    IF round($4) < 1 THEN
        RAISE EXCEPTION USING MESSAGE = 'Replace：起始位置必须大于0。';
    ELSIF times < -1 THEN
        RAISE EXCEPTION USING MESSAGE = 'Replace：替换次数不能小于 -1。';
    END IF;
    s := substr($1, $4::integer);
    IF m = 0 OR times = 0 THEN
        RETURN s;
    END IF;
    hay := s;
    IF $6 <> 0 THEN
        hay := lower(s);
        find := lower($2);
    END IF;
    LOOP
        p := mervanta.mv_find(hay, find, at);
        EXIT WHEN p = 0;
        piece := substr(s, at, p - at);
        size := size + octet_length(piece) + octet_length($3);
        IF size > 9437184 THEN
            RAISE EXCEPTION USING MESSAGE = '函数 Replace 要生成的文字超过了 9 MB。';
        END IF;
        parts := parts || piece;
        parts := parts || $3;
        at := p + m;
        done := done + 1;
        EXIT WHEN times > 0 AND done >= times;
    END LOOP;
    piece := substr(s, at);
    IF size + octet_length(piece) > 9437184 THEN
        RAISE EXCEPTION USING MESSAGE = '函数 Replace 要生成的文字超过了 9 MB。';
    END IF;
    RETURN array_to_string(parts || piece, '');
END
$$)",
    // The old dialect's "&": values of any two types as their texts (numbers in the old engine's
    // shortest form), NULL as an empty one, joined; a NULL or a text written in the statement
    // first takes the second.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_join(text, text) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF octet_length($1) + octet_length($2) > 9437184 THEN
        RAISE EXCEPTION USING MESSAGE = '运算 & 要生成的文字超过了 9 MB。';
    END IF;
    RETURN $1 || $2;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_cat(anyelement, anycompatible) RETURNS citext LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF $1 IS NULL AND $2 IS NULL THEN
        RETURN NULL;
    END IF;
    RETURN mervanta.mv_join(coalesce(mervanta.mv_astext($1), ''), coalesce(mervanta.mv_astext($2), ''));
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_cat(text, anycompatible) RETURNS citext LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF $1 IS NULL AND $2 IS NULL THEN
        RETURN NULL;
    END IF;
    RETURN mervanta.mv_join(coalesce(mervanta.mv_astext($1), ''), coalesce(mervanta.mv_astext($2), ''));
END
$$)",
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

// The names the translator calls in the support schema.
const char16_t* const kSupportFunctions[] = {
    u"year",
    u"month",
    u"day",
    u"hour",
    u"minute",
    u"second",
    u"weekday",
    u"now",
    u"date",
    u"val",
    u"left",
    u"right",
    u"mid",
    u"len",
    u"int",
    u"fix",
    u"cint",
    u"clng",
    u"cdbl",
    u"csng",
    u"cstr",
    u"str",
    u"nz",
    u"ucase",
    u"lcase",
    u"iif",
    u"format",
    u"cdate",
    u"cvdate",
    u"datevalue",
    u"dateadd",
    u"datediff",
    u"datepart",
    u"dateserial",
    u"isnull",
    u"sgn",
    u"sqr",
    u"space",
    u"string",
    u"asc",
    u"chr",
    u"instr",
    u"round",
    u"ccur",
    u"cbyte",
    u"cbool",
    u"ltrim",
    u"rtrim",
    u"trim",
    u"strreverse",
    u"strconv",
    u"instrrev",
    u"strcomp",
    u"isnumeric",
    u"isdate",
    u"choose",
    u"switch",
    u"monthname",
    u"weekdayname",
    u"time",
    u"timeserial",
    u"timevalue",
    u"log",
    u"atn",
    u"cos",
    u"sin",
    u"tan",
    u"abs",
    u"exp",
    u"power",
    u"hex",
    u"oct",
    u"formatnumber",
    u"formatcurrency",
    u"formatpercent",
    u"formatdatetime",
    u"first",
    u"last",
    u"stdev",
    u"stdevp",
    u"var",
    u"varp",
};

// The functions that take a text and are given a number or a date: the number in its shortest
// form, the date as the program shows it, then the text's function.
struct TextTaker
{
    const char* name;
    const char* rest; // the arguments after the text
    int restCount;
    const char* returns;
};
constexpr TextTaker kTextTakers[] = {
    {"\"left\"", ", double precision", 1, "citext"},
    {"\"right\"", ", double precision", 1, "citext"},
    {"mid", ", double precision", 1, "citext"},
    {"mid", ", double precision, double precision", 2, "citext"},
    {"len", "", 0, "integer"},
    {"ucase", "", 0, "citext"},
    {"lcase", "", 0, "citext"},
    {"ltrim", "", 0, "citext"},
    {"rtrim", "", 0, "citext"},
    {"\"trim\"", "", 0, "citext"},
    {"strreverse", "", 0, "citext"},
    {"strconv", ", double precision", 1, "citext"},
    {"strconv", ", double precision, double precision", 2, "citext"},
    {"cstr", "", 0, "citext"},
    {"\"asc\"", "", 0, "integer"},
    {"val", "", 0, "double precision"},
};

// The functions that take a date and are given a day count or a text instead: each such argument
// read as a date (a day count as the old engine counted days, a text as CDate reads it), then the
// date's function. params: d a date, n a number, t a text.
struct DateTaker
{
    const char* name;
    const char* jetName;
    const char* params;
    const char* returns;
};
constexpr DateTaker kDateTakers[] = {
    {"\"year\"", "Year", "d", "integer"},
    {"\"month\"", "Month", "d", "integer"},
    {"\"day\"", "Day", "d", "integer"},
    {"\"hour\"", "Hour", "d", "integer"},
    {"\"minute\"", "Minute", "d", "integer"},
    {"\"second\"", "Second", "d", "integer"},
    {"\"weekday\"", "Weekday", "d", "integer"},
    {"\"weekday\"", "Weekday", "dn", "integer"},
    {"datepart", "DatePart", "td", "integer"},
    {"datepart", "DatePart", "tdn", "integer"},
    {"datepart", "DatePart", "tdnn", "integer"},
    {"dateadd", "DateAdd", "tnd", "timestamp"},
    {"datediff", "DateDiff", "tdd", "bigint"},
    {"datediff", "DateDiff", "tddn", "bigint"},
    {"datediff", "DateDiff", "tddnn", "bigint"},
    {"datevalue", "DateValue", "d", "timestamp"},
    {"timevalue", "TimeValue", "d", "timestamp"},
    {"formatdatetime", "FormatDateTime", "d", "citext"},
    {"formatdatetime", "FormatDateTime", "dn", "citext"},
};

// Each way of giving a DateTaker its dates, but the one with dates alone.
QStringList dateTakerDefinitions(const DateTaker& f)
{
    const QString params = QString::fromUtf8(f.params);
    int forms = 1;
    for (QChar c : params)
        forms *= c == u'd' ? 3 : 1;
    QStringList definitions;
    for (int form = 1; form < forms; ++form) {
        QStringList types, args;
        for (int i = 0, rest = form; i < params.size(); ++i) {
            const QString arg = u'$' + QString::number(i + 1);
            if (params[i] == u't') {
                types << u"text"_s;
                args << arg;
            } else if (params[i] == u'n') {
                types << u"double precision"_s;
                args << arg;
            } else {
                const int given = rest % 3;
                rest /= 3;
                types << (given == 0 ? u"timestamp"_s
                                     : (given == 1 ? u"text"_s : u"double precision"_s));
                const QString name = QString::fromUtf8(f.jetName);
                args << (given == 0
                             ? arg
                             : (given == 1 ? u"mervanta.mv_cdate(%1, '%2')"_s.arg(arg, name)
                                           : u"mervanta.mv_daycount(%1, '%2')"_s.arg(arg, name)));
            }
        }
        definitions << u"CREATE OR REPLACE FUNCTION mervanta.%1(%2) RETURNS %3 LANGUAGE sql "
                       "IMMUTABLE STRICT AS $$SELECT mervanta.%1(%4)$$"_s.arg(
                           QString::fromUtf8(f.name), types.join(u", "_s),
                           QString::fromUtf8(f.returns), args.join(u", "_s));
    }
    return definitions;
}

// Switch(condition, value, ...) for up to this many pairs: the most arguments a call takes on
// the server.
constexpr int kSwitchPairs = 50;

// Replace given a number or a date where it takes a text: its text.
// Each way of giving texts in the given places a number or a date (not texts alone), first
// places slowest: the types of the places, in order.
template <typename F> void forEachTextGiven(int places, F&& form)
{
    const QString types[] = {u"text"_s, u"double precision"_s, u"timestamp"_s};
    int combinations = 1;
    for (int i = 0; i < places; ++i)
        combinations *= 3;
    for (int n = 1; n < combinations; ++n) {
        QStringList given;
        for (int i = places - 1, rest = n; i >= 0; --i, rest /= 3)
            given.prepend(types[rest % 3]);
        form(given);
    }
}

QStringList replaceForms()
{
    QStringList forms;
    forEachTextGiven(3, [&](const QStringList& t) {
        forms << u"CREATE OR REPLACE FUNCTION mervanta.mv_replace(%1, %2, %3, double "
                 "precision DEFAULT 1, double precision DEFAULT -1, double precision "
                 "DEFAULT 1) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT "
                 "mervanta.mv_replace(mervanta.mv_astext($1), mervanta.mv_astext($2), "
                 "mervanta.mv_astext($3), $4, $5, $6)$$"_s.arg(t[0], t[1], t[2]);
    });
    return forms;
}

// StrComp of a number or a date: compared as its text (not strict, as StrComp itself is not).
QStringList strCompForms()
{
    QStringList forms;
    forEachTextGiven(2, [&](const QStringList& t) {
        for (const bool compare : {false, true})
            forms << u"CREATE OR REPLACE FUNCTION mervanta.strcomp(%1, %2%3) RETURNS integer "
                     "LANGUAGE sql IMMUTABLE AS $$SELECT "
                     "mervanta.strcomp(mervanta.mv_astext($1), mervanta.mv_astext($2)%4)$$"_s.arg(
                         t[0], t[1], compare ? u", double precision"_s : QString(),
                         compare ? u", $3"_s : QString());
    });
    return forms;
}

// InStr and InStrRev given a number or a date for either text: its text.
QStringList searchForms()
{
    QStringList forms;
    forEachTextGiven(2, [&](const QStringList& t) {
        const QString& x = t[0];
        const QString& y = t[1];
        const auto form = [&](const QString& name, const QString& params, const QString& call) {
            forms << u"CREATE OR REPLACE FUNCTION mervanta.%1(%2) RETURNS integer LANGUAGE "
                     "sql IMMUTABLE STRICT AS $$SELECT mervanta.%1(%3)$$"_s.arg(name, params, call);
        };
        // InStr([start, ]text, sought[, compare])
        form(u"instr"_s, x + u", "_s + y,
             u"1, mervanta.mv_astext($1), mervanta.mv_astext($2), 1"_s);
        form(u"instr"_s, u"double precision, "_s + x + u", "_s + y,
             u"$1, mervanta.mv_astext($2), mervanta.mv_astext($3), 1"_s);
        form(u"instr"_s, u"double precision, "_s + x + u", "_s + y + u", double precision"_s,
             u"$1, mervanta.mv_astext($2), mervanta.mv_astext($3), $4"_s);
        // InStrRev(text, sought[, start[, compare]])
        form(u"instrrev"_s, x + u", "_s + y,
             u"mervanta.mv_astext($1), mervanta.mv_astext($2), -1, 1"_s);
        form(u"instrrev"_s, x + u", "_s + y + u", double precision"_s,
             u"mervanta.mv_astext($1), mervanta.mv_astext($2), $3, 1"_s);
        form(u"instrrev"_s, x + u", "_s + y + u", double precision, double precision"_s,
             u"mervanta.mv_astext($1), mervanta.mv_astext($2), $3, $4"_s);
    });
    return forms;
}

// The functions that take a number and are given a text: the text read as the local file reads
// it (thousands separators, a date's day count, True and False), else the function's error.
struct NumberTaker
{
    const char* name;
    const char* jetName;
    int restCount; // the numbers after the first
    const char* returns;
};
constexpr NumberTaker kNumberTakers[] = {
    {"atn", "Atn", 0, "double precision"},
    {"cos", "Cos", 0, "double precision"},
    {"sin", "Sin", 0, "double precision"},
    {"tan", "Tan", 0, "double precision"},
    {"abs", "Abs", 0, "double precision"},
    {"\"exp\"", "Exp", 0, "double precision"},
    {"log", "Log", 0, "double precision"},
    {"sqr", "Sqr", 0, "double precision"},
    {"sgn", "Sgn", 0, "integer"},
    {"\"int\"", "Int", 0, "bigint"},
    {"fix", "Fix", 0, "bigint"},
    {"hex", "Hex", 0, "citext"},
    {"oct", "Oct", 0, "citext"},
    {"str", "Str", 0, "citext"},
    {"\"round\"", "Round", 0, "double precision"},
    {"\"round\"", "Round", 1, "double precision"},
    {"formatnumber", "FormatNumber", 0, "citext"},
    {"formatnumber", "FormatNumber", 1, "citext"},
    {"formatnumber", "FormatNumber", 2, "citext"},
    {"formatnumber", "FormatNumber", 3, "citext"},
    {"formatnumber", "FormatNumber", 4, "citext"},
    {"formatcurrency", "FormatCurrency", 0, "citext"},
    {"formatcurrency", "FormatCurrency", 1, "citext"},
    {"formatcurrency", "FormatCurrency", 2, "citext"},
    {"formatcurrency", "FormatCurrency", 3, "citext"},
    {"formatcurrency", "FormatCurrency", 4, "citext"},
    {"formatpercent", "FormatPercent", 0, "citext"},
    {"formatpercent", "FormatPercent", 1, "citext"},
    {"formatpercent", "FormatPercent", 2, "citext"},
    {"formatpercent", "FormatPercent", 3, "citext"},
    {"formatpercent", "FormatPercent", 4, "citext"},
};

QStringList numberTakerDefinitions(const NumberTaker& f)
{
    QString params = u"text"_s;
    QString call = u"mervanta.mv_number($1, '%1')"_s.arg(QString::fromUtf8(f.jetName));
    for (int i = 0; i < f.restCount; ++i) {
        params += u", double precision"_s;
        call += u", $"_s + QString::number(i + 2);
    }
    return {u"CREATE OR REPLACE FUNCTION mervanta.%1(%2) RETURNS %3 LANGUAGE sql IMMUTABLE "
            "STRICT AS $$SELECT mervanta.%1(%4)$$"_s.arg(QString::fromUtf8(f.name), params,
                                                         QString::fromUtf8(f.returns), call)};
}

// StrConv(text, conversion[, locale]): 1 capitals, 2 small letters, 3 the first letter of each
// word a capital and the rest small (words end at blanks and the control characters the old
// engine named), with 4 (half-width characters made full-width) or 8 (the reverse) added or
// alone; every other conversion refused, as the old engine refused an invalid call.
QStringList strConvDefinitions()
{
    QString half, full;
    for (char16_t u = 0x21; u <= 0x7e; ++u) {
        half += QChar(u);
        full += QChar(char16_t(u - 0x21 + 0xff01));
    }
    half += u' ';
    full += QChar(char16_t(0x3000));
    half.replace(u'\'', u"''"_s);
    const QString body = uR"(
DECLARE
    c double precision := round($2);
    t text := $1;
BEGIN
    IF NOT (c BETWEEN 0 AND 15) OR (c::integer & 12) = 12 THEN
        RAISE EXCEPTION USING MESSAGE = 'StrConv：无效的过程调用或参数（转换方式 ' || mervanta.mv_numtext(c) || '）。';
    END IF;
    -- Made narrow before the letters' case changes, made wide after: the case of the half-width
    -- letters is the one every server's locale knows.
    IF (c::integer & 8) = 8 THEN
        t := translate(t, '%2', '%1');
    END IF;
    IF (c::integer & 3) = 1 THEN
        t := upper(t);
    ELSIF (c::integer & 3) = 2 THEN
        t := lower(t);
    ELSIF (c::integer & 3) = 3 THEN
        SELECT string_agg(m[1] || upper(left(m[2], 1)) || substr(m[2], 2), '' ORDER BY k) INTO t
            FROM regexp_matches(lower(t), E'([\t\n\v\f\r \u3000]*)([^\t\n\v\f\r \u3000]*)', 'g') WITH ORDINALITY AS r(m, k);
        t := coalesce(t, '');
    END IF;
    IF (c::integer & 4) = 4 THEN
        t := translate(t, '%1', '%2');
    END IF;
    RETURN t;
END
)"_s.arg(half, full);
    return {u"CREATE OR REPLACE FUNCTION mervanta.strconv(text, double precision) RETURNS citext "
            "LANGUAGE plpgsql IMMUTABLE STRICT AS $$"_s +
                body + u"$$"_s,
            u"CREATE OR REPLACE FUNCTION mervanta.strconv(text, double precision, double "
            "precision) RETURNS citext LANGUAGE sql IMMUTABLE STRICT AS $$SELECT "
            "mervanta.strconv($1, $2)$$"_s};
}

} // namespace

// A date where a number is taken: its day number (days since the old engine's day zero, the time
// of day as the fraction); a number is already one.
QStringList dayNumberDefinitions()
{
    return {
        u"CREATE OR REPLACE FUNCTION mervanta.mv_daynumber(timestamp) RETURNS double precision "
        "LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.mv_serialof($1)$$"_s,
        u"CREATE OR REPLACE FUNCTION mervanta.mv_daynumber(double precision) RETURNS double "
        "precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT $1$$"_s,
    };
}

QStringList pgJetFunctionDefinitions()
{
    QStringList definitions;
    for (const char* sql : kPgJetFunctions)
        definitions << QString::fromUtf8(sql);
    definitions += strConvDefinitions();
    const std::pair<const char*, const char*> givens[] = {{"double precision", "mv_numtext"},
                                                          {"timestamp", "mv_datetext"}};
    for (const TextTaker& f : kTextTakers) {
        QString call;
        for (int i = 0; i < f.restCount; ++i)
            call += u", $"_s + QString::number(i + 2);
        for (const auto& [type, asText] : givens)
            definitions << u"CREATE OR REPLACE FUNCTION mervanta.%1(%2%3) RETURNS %4 LANGUAGE sql "
                           "IMMUTABLE STRICT AS $$SELECT mervanta.%1(mervanta.%5($1)%6)$$"_s.arg(
                               QString::fromUtf8(f.name), QString::fromUtf8(type),
                               QString::fromUtf8(f.rest), QString::fromUtf8(f.returns),
                               QString::fromUtf8(asText), call);
    }
    for (const DateTaker& f : kDateTakers)
        definitions += dateTakerDefinitions(f);
    for (const NumberTaker& f : kNumberTakers)
        definitions += numberTakerDefinitions(f);
    definitions << strCompForms() << replaceForms() << searchForms();
    definitions << dayNumberDefinitions();
    for (int pairs = 1; pairs <= kSwitchPairs; ++pairs) {
        QStringList arguments, choices;
        for (int i = 0; i < pairs; ++i) {
            arguments << u"boolean, anycompatible"_s;
            choices << u"WHEN $%1 THEN $%2"_s.arg(2 * i + 1).arg(2 * i + 2);
        }
        definitions << u"CREATE OR REPLACE FUNCTION mervanta.switch(%1) RETURNS anycompatible "
                       "LANGUAGE sql IMMUTABLE AS $$SELECT CASE %2 END$$"_s.arg(
                           arguments.join(u", "_s), choices.join(u' '));
    }
    // None is computed while the server plans a statement: a value IIf, Switch or Choose does not
    // take, or a part beside a Null or a False that makes it needless, fails as little there as
    // in the old engine (and on the local file), which computed only what it used.
    for (QString& definition : definitions)
        definition.replace(u" IMMUTABLE"_s, u" STABLE"_s);
    return definitions;
}

QString pgJetFunctionName(const QString& name)
{
    const QString lower = name.toLower();
    // The text type's own replace (in the same schema) would win over the program's for its
    // columns: the program's goes by a name of its own.
    if (lower == u"replace")
        return u"mervanta.mv_replace"_s;
    for (const char16_t* f : kSupportFunctions) {
        if (lower == QStringView(f))
            return u"mervanta.\""_s + lower + u'"';
    }
    return name;
}

} // namespace db

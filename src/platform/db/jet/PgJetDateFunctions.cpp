#include "platform/db/jet/PgJetDefinitions.h"

using namespace Qt::StringLiterals;

namespace db::pgjet {

namespace {

const char* const kDateDefinitions[] = {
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
    R"(CREATE OR REPLACE FUNCTION mervanta.datepart(text, timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE mervanta.mv_check_interval($1, 'DatePart')
        WHEN 'yyyy' THEN extract(year FROM $2) WHEN 'q' THEN extract(quarter FROM $2) WHEN 'm' THEN extract(month FROM $2)
        WHEN 'y' THEN extract(doy FROM $2) WHEN 'd' THEN extract(day FROM $2) WHEN 'w' THEN extract(dow FROM $2) + 1
        WHEN 'ww' THEN floor((extract(doy FROM $2) + extract(dow FROM date_trunc('year', $2)) - 1) / 7) + 1
        WHEN 'h' THEN extract(hour FROM $2) WHEN 'n' THEN extract(minute FROM $2) ELSE floor(extract(second FROM $2)) END::integer$$)",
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
};

const char* const kDayCountDefinitions[] = {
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
};

const char* const kNameTimeDefinitions[] = {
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
};

const char* const kWeekDefinitions[] = {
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
};

} // namespace

QStringList dateDefinitions()
{
    return definitionList(kDateDefinitions);
}

QStringList dayCountDefinitions()
{
    return definitionList(kDayCountDefinitions);
}

QStringList nameTimeDefinitions()
{
    return definitionList(kNameTimeDefinitions);
}

QStringList weekDefinitions()
{
    return definitionList(kWeekDefinitions);
}

} // namespace db::pgjet

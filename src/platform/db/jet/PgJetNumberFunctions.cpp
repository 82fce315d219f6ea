#include "platform/db/jet/PgJetDefinitions.h"

using namespace Qt::StringLiterals;

namespace db::pgjet {

namespace {

const char* const kSignDefinitions[] = {
    R"(CREATE OR REPLACE FUNCTION mervanta.sgn(double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT sign($1)::integer$$)",
    // The range of the series start, start + interval, ... stop that holds the number, each
    // side padded to the width of the longer of start - 1 and stop + 1.
    R"(CREATE OR REPLACE FUNCTION mervanta."partition"(double precision, double precision, double precision, double precision) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n double precision := pg_catalog.round($1);
    a double precision := pg_catalog.round($2);
    b double precision := pg_catalog.round($3);
    s double precision := pg_catalog.round($4);
    w integer;
    lo text := '';
    hi text := '';
BEGIN
    IF NOT (abs(n) <= 2147483647 AND abs(a) <= 2147483647 AND abs(b) <= 2147483647 AND abs(s) <= 2147483647) THEN
        RAISE EXCEPTION USING MESSAGE = 'Partition：数值超出范围。';
    END IF;
    IF a < 0 OR b <= a OR s < 1 THEN
        RAISE EXCEPTION USING MESSAGE = 'Partition：起点不能小于 0，终点必须大于起点，间隔至少为 1。';
    END IF;
    w := greatest(length((a::bigint - 1)::text), length((b::bigint + 1)::text));
    IF n < a THEN
        hi := (a::bigint - 1)::text;
    ELSIF n > b THEN
        lo := (b::bigint + 1)::text;
    ELSE
        lo := (a::bigint + (n::bigint - a::bigint) / s::bigint * s::bigint)::text;
        hi := least(lo::bigint + s::bigint - 1, b::bigint)::text;
    END IF;
    RETURN lpad(lo, w) || ':' || lpad(hi, w);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.sqr(double precision) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF $1 < 0 THEN
        RAISE EXCEPTION USING MESSAGE = 'Sqr：负数不能开平方。';
    END IF;
    RETURN sqrt($1);
END
$$)",
};

const char* const kArithmeticDefinitions[] = {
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
    // Two texts joined by "+" are a text of the old engine's, compared without regard to case.
    R"(DROP FUNCTION IF EXISTS mervanta.mv_plus(text, text))",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_plus(text, text) RETURNS citext LANGUAGE plpgsql IMMUTABLE STRICT AS $$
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
};

const char* const kConversionDefinitions[] = {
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
    R"(CREATE OR REPLACE FUNCTION mervanta.cbyte(double precision) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF round($1) < 0 OR round($1) > 255 THEN
        RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'CByte: value out of range';
    END IF;
    RETURN round($1)::integer;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cbool(double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 <> 0 THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.cbool(boolean) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1 THEN -1 ELSE 0 END$$)",
};

const char* const kMathDefinitions[] = {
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
};

const char* const kDateArithmeticDefinitions[] = {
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
};

} // namespace

QStringList signDefinitions()
{
    return definitionList(kSignDefinitions);
}

QStringList arithmeticDefinitions()
{
    return definitionList(kArithmeticDefinitions);
}

QStringList conversionDefinitions()
{
    return definitionList(kConversionDefinitions);
}

QStringList mathDefinitions()
{
    return definitionList(kMathDefinitions);
}

QStringList dateArithmeticDefinitions()
{
    return definitionList(kDateArithmeticDefinitions);
}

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

} // namespace db::pgjet

#include "platform/db/jet/PgJetDefinitions.h"

using namespace Qt::StringLiterals;

namespace db::pgjet {

namespace {

const char* const kCharacterDefinitions[] = {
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
    RETURN mervanta.mv_find(lower($2 COLLATE mervanta.mv_caseless), lower($3 COLLATE mervanta.mv_caseless), start);
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.instr(double precision, text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.instr($1, $2, $3, 1)$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$SELECT mervanta.instr(1, $1, $2, 1)$$)",
};

const char* const kTrimCompareDefinitions[] = {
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
    hay := convert_to(CASE WHEN round($4) = 0 THEN left($1, upto) ELSE lower(left($1, upto) COLLATE mervanta.mv_caseless) END, 'UTF8');
    sought := convert_to(CASE WHEN round($4) = 0 THEN $2 ELSE lower($2 COLLATE mervanta.mv_caseless) END, 'UTF8');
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
    RETURN CASE WHEN mervanta.mv_comparecheck($3) = 0 THEN CASE WHEN $1 COLLATE "C" < $2 COLLATE "C" THEN -1 WHEN $1 COLLATE "C" > $2 COLLATE "C" THEN 1 ELSE 0 END ELSE CASE WHEN lower($1 COLLATE mervanta.mv_caseless) COLLATE "C" < lower($2 COLLATE mervanta.mv_caseless) COLLATE "C" THEN -1 WHEN lower($1 COLLATE mervanta.mv_caseless) COLLATE "C" > lower($2 COLLATE mervanta.mv_caseless) COLLATE "C" THEN 1 ELSE 0 END END;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.strcomp(text, text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT mervanta.strcomp($1, $2, 1)$$)",
};

const char* const kTextOfOtherDefinitions[] = {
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
};

const char* const kSearchJoinDefinitions[] = {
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
        hay := lower(s COLLATE mervanta.mv_caseless);
        find := lower($2 COLLATE mervanta.mv_caseless);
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
};

} // namespace

QStringList characterDefinitions()
{
    return definitionList(kCharacterDefinitions);
}

QStringList trimCompareDefinitions()
{
    return definitionList(kTrimCompareDefinitions);
}

QStringList textOfOtherDefinitions()
{
    return definitionList(kTextOfOtherDefinitions);
}

QStringList searchJoinDefinitions()
{
    return definitionList(kSearchJoinDefinitions);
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
        t := upper(t COLLATE mervanta.mv_caseless);
    ELSIF (c::integer & 3) = 2 THEN
        t := lower(t COLLATE mervanta.mv_caseless);
    ELSIF (c::integer & 3) = 3 THEN
        SELECT string_agg(m[1] || upper(left(m[2], 1) COLLATE mervanta.mv_caseless) || substr(m[2], 2), '' ORDER BY k) INTO t
            FROM regexp_matches(lower(t COLLATE mervanta.mv_caseless), E'([\t\n\v\f\r \u3000]*)([^\t\n\v\f\r \u3000]*)', 'g') WITH ORDINALITY AS r(m, k);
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

} // namespace db::pgjet

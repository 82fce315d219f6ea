/*
 * Holds the SQL for Format and its kin in two lists: the machinery that reads patterns, and the
 * functions a query calls. A call to "format" lands in the form for its value's type, which
 * settles Nulls, the pattern's length and the week arguments, then sends the value to
 * mv_textformat, mv_dateformat or mv_numformat according to the pattern. Dates and numbers cross
 * over as day counts when the pattern is of the other kind. FormatNumber, FormatCurrency and
 * FormatPercent build a pattern of their own and end in mv_numformat as well. The functions keep
 * no state between calls; what they share is the pattern's syntax, so quoting and escaping must be
 * read alike in the splitter, the formatters and mv_isdatepattern.
 */
#include "platform/db/jet/PgJetDefinitions.h"

using namespace Qt::StringLiterals;

namespace db::pgjet {

namespace {

// mv_formatsections returns at least one section, since the last one is appended after the loop
// even when it is empty, so sections[1] can be read without a check. Inside quotes a backslash is
// plain text, and quotes and backslashes are kept in the sections because the formatters still
// have to read them. mv_numformat takes an empty second or third section as absent: -5 by "0;;"
// falls back to the first section and gives "-5", whereas by "0;(0)" the second section writes
// "(5)" and brings its own sign, so none is added.
const char* const kPatternDefinitions[] = {
    // The sections of a Format pattern, split at ";" outside quoted and escaped text.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_formatsections(text) RETURNS text[] LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    sections text[] := ARRAY[]::text[];
    section text := '';
    c text;
    quoted boolean := false;
    i integer := 1;
BEGIN
    WHILE i <= length($1) LOOP
        c := substr($1, i, 1);
        IF c = '"' THEN
            quoted := NOT quoted;
            section := section || c;
        ELSIF c = '\' AND NOT quoted THEN
            section := section || substr($1, i, 2);
            i := i + 1;
        ELSIF c = ';' AND NOT quoted THEN
            sections := sections || section;
            section := '';
        ELSE
            section := section || c;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN sections || section;
END
$$)",
    // Where a section writes its number in scientific form: the place of its E+, E-, e+ or e-
    // outside quoted and escaped text; 0 where it does not. (Not inlined into an operator's
    // statement, whose plan may call no pattern of the engine's.)
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_exponentat(text) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$BEGIN RETURN coalesce(length((regexp_match($1, '^((?:"[^"]*"|\\.|[^"\\Ee]|[Ee](?![+-]))*)[Ee][+-]'))[1]) + 1, 0); END$$)",
    // A number not below zero by a section in scientific form (0.00E+00, the E at $3): as many
    // whole digits as the part before the E has places (one at least) times a power of ten; E+
    // writes the power's sign always, E- a minus only; the power has at least as many digits as
    // the zeros after the sign.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_sciformat(numeric, text, integer) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    mantissaPattern text := left($2, $3 - 1);
    stripped text := regexp_replace(mantissaPattern, '"[^"]*"?|\\.', '', 'g');
    pointAt integer := strpos(stripped, '.');
    whole integer;
    decimals integer;
    ex integer := 0;
    mantissa numeric := $1;
    zeros integer := 0;
    i integer := $3 + 2;
BEGIN
    whole := greatest(length(regexp_replace(CASE WHEN pointAt > 0 THEN left(stripped, pointAt - 1) ELSE stripped END, '[^0#]', '', 'g')), 1);
    decimals := CASE WHEN pointAt > 0 THEN length(regexp_replace(substr(stripped, pointAt + 1), '[^0#]', '', 'g')) ELSE 0 END;
    IF $1 <> 0 THEN
        ex := floor(log($1)) - (whole - 1);
        mantissa := $1 / (10::numeric ^ (ex));
        IF mantissa >= (10::numeric ^ (whole)) THEN
            ex := ex + 1;
            mantissa := $1 / (10::numeric ^ (ex));
        ELSIF mantissa < (10::numeric ^ (whole - 1)) THEN
            ex := ex - 1;
            mantissa := $1 / (10::numeric ^ (ex));
        END IF;
        -- 9.999 shown with two decimals is 10.00: one power more
        IF round(mantissa, decimals) >= (10::numeric ^ (whole)) THEN
            ex := ex + 1;
            mantissa := $1 / (10::numeric ^ (ex));
        END IF;
    END IF;
    WHILE i <= length($2) AND substr($2, i, 1) IN ('0', '#') LOOP
        IF substr($2, i, 1) = '0' THEN
            zeros := zeros + 1;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN mervanta.mv_numformat(mantissa::double precision, mantissaPattern) || substr($2, $3, 1)
        || CASE WHEN ex < 0 THEN '-' WHEN substr($2, $3 + 1, 1) = '+' THEN '+' ELSE '' END
        || lpad(abs(ex)::text, greatest(zeros, length(abs(ex)::text)), '0') || substr($2, i);
END
$$)",
    // A Null by a pattern of four sections: the fourth one's text; a Null without one.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_nullformat(text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    sections text[] := mervanta.mv_formatsections($1);
BEGIN
    IF cardinality(sections) < 4 THEN
        RETURN NULL;
    END IF;
    RETURN mervanta.mv_numformat(0, sections[4]);
END
$$)",
    // Format of a number by the old engine's patterns: sections "positive;negative;zero", 0 and #
    // digits, "." and "," (groups), "%", "quoted" and \escaped text; rounded half away from zero.
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_numformat(double precision, text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    sections text[];
    c text;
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
    sections := mervanta.mv_formatsections($2);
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
    k := mervanta.mv_exponentat(pattern);
    IF k > 0 THEN
        RETURN CASE WHEN signed THEN '-' ELSE '' END || mervanta.mv_sciformat(x, pattern, k);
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
};

// The order of the tests in "format" matters. These forms are not STRICT, unlike most helpers,
// because a Null value may still have a text in the pattern's fourth section; a Null pattern or
// week argument gives Null before that. The length is checked next, then "@" or "&" anywhere in
// the pattern sends the value to mv_textformat, and only then is it asked whether the pattern is
// for dates. The date and number forms can call each other without going round in circles: both
// ask mv_isdatepattern about the same pattern, so the form that receives the value keeps it, and a
// blank pattern is handed to neither.
const char* const kFormatDefinitions[] = {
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
    v text := CASE WHEN strpos($2, '>') > 0 THEN upper($1 COLLATE mervanta.mv_caseless) WHEN strpos($2, '<') > 0 THEN lower($1 COLLATE mervanta.mv_caseless) ELSE $1 END;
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
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(timestamp, text, double precision DEFAULT 1, double precision DEFAULT 1) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    week integer[] := mervanta.mv_formatweek($3, $4);
BEGIN
    IF $2 IS NULL OR $3 IS NULL OR $4 IS NULL THEN
        RETURN NULL;
    ELSIF $1 IS NULL THEN
        RETURN mervanta.mv_nullformat($2);
    END IF;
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
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(double precision, text, double precision DEFAULT 1, double precision DEFAULT 1) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF $2 IS NULL OR $3 IS NULL OR $4 IS NULL THEN
        RETURN NULL;
    ELSIF $1 IS NULL THEN
        RETURN mervanta.mv_nullformat($2);
    END IF;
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
        WHEN 'scientific' THEN mervanta.mv_numformat($1, '0.00E+00')
        WHEN 'yes/no' THEN CASE WHEN $1 <> 0 THEN 'Yes' ELSE 'No' END WHEN 'true/false' THEN CASE WHEN $1 <> 0 THEN 'True' ELSE 'False' END
        WHEN 'on/off' THEN CASE WHEN $1 <> 0 THEN 'On' ELSE 'Off' END
        ELSE mervanta.mv_numformat($1, $2) END;
END
$$)",
    // A text as the date or number it reads as (no thousands separators), else as it is.
    R"(CREATE OR REPLACE FUNCTION mervanta."format"(text, text, double precision DEFAULT 1, double precision DEFAULT 1) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF $2 IS NULL OR $3 IS NULL OR $4 IS NULL THEN
        RETURN NULL;
    ELSIF $1 IS NULL THEN
        RETURN mervanta.mv_nullformat($2);
    END IF;
    IF char_length($2) > 255 THEN
        RAISE EXCEPTION USING MESSAGE = 'Format：格式太长，最多 255 个字符。';
    END IF;
    PERFORM mervanta.mv_formatweek($3, $4);
    IF $2 ~ '[@&]' THEN
        RETURN mervanta.mv_textformat($1, $2);
    ELSIF $2 = '>' THEN
        RETURN upper($1 COLLATE mervanta.mv_caseless);
    ELSIF $2 = '<' THEN
        RETURN lower($1 COLLATE mervanta.mv_caseless);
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
};

} // namespace

// The order inside this list is loose where the bodies are PL/pgSQL: such a body is only checked
// for syntax when it is made, which is how mv_sciformat and mv_nullformat may call mv_numformat
// further down, and mv_dateformat may lean on monthname, weekdayname, "weekday" and mv_week from
// other families. Those must exist by the first call. Rewriting one of these functions in SQL
// would bind it to its callees at creation and make its place in the list count.
QStringList patternDefinitions()
{
    // The texts are raw strings, so a backslash in a pattern or a regular expression stands as
    // PostgreSQL is to read it, without doubling for C++. Two sequences cannot occur inside a
    // body: a closing parenthesis directly followed by a double quote ends the C++ string, and two
    // dollar signs in a row end the SQL body. The list's length is taken from the array itself, so
    // an entry can be added without changing a count.
    return definitionList(kPatternDefinitions);
}

// Here the order does count for the one-line forms in SQL: they follow mv_formatamount, the number
// form of "format" and the two-argument formatdatetime, which they call. The type citext has to
// exist before the list is run, as these functions return it, so that results compare without
// regard to letter case. The collation mv_caseless, used for the capital and small letters, is
// looked up when a body runs.
QStringList formatDefinitions()
{
    // FormatNumber, FormatCurrency and FormatPercent have one form for each count of arguments,
    // from one to five. Each passes on just what it was given, so the defaults for the rest stand
    // in one place, the signature of mv_formatamount, and the first argument 0, 1 or 2 picks the
    // kind and the name shown in an error. All are STRICT: a Null in any argument gives Null.
    // formatdatetime maps 0 to the empty pattern, which "format" writes as a general date, and 1
    // to 4 to its other patterns.
    return definitionList(kFormatDefinitions);
}

} // namespace db::pgjet

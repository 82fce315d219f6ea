/*
 * Supplies the CREATE FUNCTION statements for the old dialect's null tests, conditional choices,
 * value tests and column-write checks; nothing is run here, the callers get lists of SQL text.
 * Most of the SQL is fixed in arrays handed to definitionList, while the overloads of switch are
 * generated, one per argument count. The server picks an overload by the argument types, so
 * signatures matter as much as bodies. Some bodies call helpers these lists do not define, such as
 * mv_numtext, mv_datetext and cdate. PostgreSQL checks a LANGUAGE sql body on creation by default,
 * so those must exist first.
 */
#include "platform/db/jet/PgJetDefinitions.h"

using namespace Qt::StringLiterals;

namespace db::pgjet {

namespace {

// Truth is -1 and falsehood 0, as in the old dialect. Neither form may be made STRICT: the server
// would then answer NULL for a NULL argument without running the body. The text form also takes an
// untyped NULL or literal, from which anyelement alone could not settle a type.
const char* const kIsNullDefinitions[] = {
    R"(CREATE OR REPLACE FUNCTION mervanta."isnull"(anyelement) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN -1 ELSE 0 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta."isnull"(text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 IS NULL THEN -1 ELSE 0 END$$)",
};

// mv_text measures the value after trailing blanks are cut, so with size 3 'abc  ' is stored as
// 'abc' and 'abcd' is refused; a size of 0 or less sets no limit, and NULL passes through. mv_date
// turns blank text into NULL and checks the shape before the cast, so words the server would also
// read as a time, such as 'now', never reach it. '2024/3/5 7:08' passes; '2023-02-30' has the
// right shape but fails the cast, and the inner handler lets it fall through to the same refusal
// as a wrong shape.
const char* const kStoreDefinitions[] = {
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
};

// The result type follows from the signature, not from the branch taken: nz(5, 'x') gives 5 as
// text, because the other outcome would be text. The mixed forms with a numeric condition pass $1
// <> 0 on to the boolean forms, so they have to stay below them in this array. A NULL condition
// stays NULL through that comparison, and CASE then takes the third argument.
const char* const kChoiceDefinitions[] = {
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
};

// For isnumeric, '1,234.5' fits the second pattern, while '12,34' fits neither, as each comma
// needs three digits after it; NULL text makes both matches NULL and ends in ELSE as 0. isdate
// accepts just what cdate accepts, turning its errors into 0. In choose, a position of 0 or below
// also reads outside the array and gives NULL, but one too large for an integer makes the cast
// fail.
const char* const kValueTestDefinitions[] = {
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
};

// The error is raised when the function is called, not when it is created. choose() declares a
// plain text result because, without arguments, a polymorphic result type could not be resolved.
const char* const kArgumentCountDefinitions[] = {
    // A wrong count of arguments, refused in the same words as on the local file.
    R"(CREATE OR REPLACE FUNCTION mervanta.choose() RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Choose：缺少参数。'; END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.switch(anyelement) RETURNS anyelement LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION USING MESSAGE = 'Switch：参数必须是成对的条件和值。'; END$$)",
};

// The citext result is what carries the caseless comparison onward: with plain text as the result,
// iif(...) = 'ABC' would no longer match 'abc'.
const char* const kTextChoiceDefinitions[] = {
    // Two texts: compared without regard to case, as the tables' text is.
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(boolean, text, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 THEN $2 ELSE $3 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.iif(double precision, text, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.nz(text, text) RETURNS citext LANGUAGE sql IMMUTABLE AS $$SELECT coalesce($1, $2)$$)",
};

} // namespace

QStringList isNullDefinitions()
{
    return definitionList(kIsNullDefinitions);
}

QStringList storeDefinitions()
{
    return definitionList(kStoreDefinitions);
}

QStringList choiceDefinitions()
{
    return definitionList(kChoiceDefinitions);
}

QStringList valueTestDefinitions()
{
    return definitionList(kValueTestDefinitions);
}

QStringList argumentCountDefinitions()
{
    return definitionList(kArgumentCountDefinitions);
}

QStringList textChoiceDefinitions()
{
    return definitionList(kTextChoiceDefinitions);
}

// Switch(condition, value, ...) for up to this many pairs: the most arguments a call takes on
// the server.
constexpr int kSwitchPairs = 50;

// Switch of each count of pairs, and of a condition more (refused in the words of the local file,
// which takes any count and refuses the odd ones).
QStringList switchDefinitions()
{
    QStringList definitions;
    QStringList arguments, choices;
    // Runs from 2 to 100 arguments, 100 being PostgreSQL's usual limit. Both lists grow by one
    // pair a round and are never reset.
    for (int pairs = 1; pairs <= kSwitchPairs; ++pairs) {
        // Here arguments still holds the pairs of the earlier rounds, so round 2 refuses 3
        // arguments and round 50 refuses 99. Round 1 is left out: its empty list would leave a
        // stray comma before boolean, and the single argument has its own form in
        // kArgumentCountDefinitions.
        if (pairs > 1)
            definitions << u"CREATE OR REPLACE FUNCTION mervanta.switch(%1, boolean) RETURNS "
                           "anycompatible LANGUAGE plpgsql IMMUTABLE AS $$BEGIN RAISE EXCEPTION "
                           "USING MESSAGE = 'Switch：参数必须是成对的条件和值。'; END$$"_s.arg(
                               arguments.join(u", "_s));
        // Must follow the refusal above and precede the definition below, which needs this round's
        // pair.
        arguments << u"boolean, anycompatible"_s;
        // Parameters count from 1, so the third pair becomes WHEN $5 THEN $6.
        choices << u"WHEN $%1 THEN $%2"_s.arg(2 * pairs - 1).arg(2 * pairs);
        // Two pairs give CASE WHEN $1 THEN $2 WHEN $3 THEN $4 END. The first true condition wins,
        // a NULL one is passed over, and with no ELSE the result is NULL when none holds. The
        // values must share a common type, since they are all anycompatible.
        definitions << u"CREATE OR REPLACE FUNCTION mervanta.switch(%1) RETURNS anycompatible "
                       "LANGUAGE sql IMMUTABLE AS $$SELECT CASE %2 END$$"_s.arg(
                           arguments.join(u", "_s), choices.join(u' '));
    }
    return definitions;
}

} // namespace db::pgjet

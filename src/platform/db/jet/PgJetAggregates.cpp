/*
 * Holds the SQL that gives the server the old dialect's aggregates, handed out as one ordered list
 * of statements. An aggregate here pairs a step function, which folds a row into an array or a
 * boolean, with a final function that turns this state into the answer; the helpers stand before
 * the aggregates that name them, since CREATE AGGREGATE looks them up at once. Spreads of numbers
 * and of texts share the state and the final functions, texts passing through mv_textnumber on the
 * way, which takes its error message from the caller. Sum and Avg share a step and differ in the
 * final function alone.
 */
#include "platform/db/jet/PgJetDefinitions.h"

using namespace Qt::StringLiterals;

namespace db::pgjet {

namespace {

// clang-format off
const char* const kAggregateDefinitions[] = {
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
    // the spreads' words or, for Sum and Avg, as a mismatch of types (where an empty text, as Nz
    // gives for a Null, adds nothing).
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
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_sum_step(double precision[], text) RETURNS double precision[] LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $2 = '' THEN $1 ELSE ARRAY[$1[1] + 1, $1[2] + mervanta.mv_textnumber($2, '标准表达式中数据类型不匹配。')] END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_sum_final(double precision[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1[1] > 0 THEN $1[2] END$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_avg_final(double precision[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$SELECT CASE WHEN $1[1] > 0 THEN $1[2] / $1[1] END$$)",
    R"(CREATE OR REPLACE AGGREGATE mervanta.sum(text) (SFUNC = mervanta.mv_sum_step, STYPE = double precision[], FINALFUNC = mervanta.mv_sum_final, INITCOND = '{0,0}'))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.avg(text) (SFUNC = mervanta.mv_sum_step, STYPE = double precision[], FINALFUNC = mervanta.mv_avg_final, INITCOND = '{0,0}'))",
    // A column of dates: the sum (the average) of their day counts, a date again. (In PL/pgSQL:
    // the day counts' functions are made later.)
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_datesum_step(double precision[], timestamp) RETURNS double precision[] LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN ARRAY[$1[1] + 1, $1[2] + mervanta.mv_serialof($2)];
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_datesum_final(double precision[]) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN CASE WHEN $1[1] > 0 THEN mervanta.mv_serialdate($1[2], 'Sum') END;
END
$$)",
    R"(CREATE OR REPLACE FUNCTION mervanta.mv_dateavg_final(double precision[]) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN CASE WHEN $1[1] > 0 THEN mervanta.mv_serialdate($1[2] / $1[1], 'Avg') END;
END
$$)",
    R"(CREATE OR REPLACE AGGREGATE mervanta.sum(timestamp) (SFUNC = mervanta.mv_datesum_step, STYPE = double precision[], FINALFUNC = mervanta.mv_datesum_final, INITCOND = '{0,0}'))",
    R"(CREATE OR REPLACE AGGREGATE mervanta.avg(timestamp) (SFUNC = mervanta.mv_datesum_step, STYPE = double precision[], FINALFUNC = mervanta.mv_dateavg_final, INITCOND = '{0,0}'))",
};
// clang-format on

} // namespace

// The steps of First and Last are not STRICT, so a Null row reaches them and can be the value
// held. The state starts as an empty array, and its cardinality of 0 means "no row yet": for the
// rows Null, 5, 7 the first step makes {NULL}, whose cardinality is 1, so 5 and 7 leave it alone
// and First is Null, while Last ends with {7}. With no rows at all, element 1 of the empty array
// is Null. Min and Max have no INITCOND, so the first value that is not Null becomes the state;
// Yes and No give Min -1 and Max 0, and no values give Null.
QStringList aggregateDefinitions()
{
    // Sum and Avg of texts and dates keep {count, total}. The steps are STRICT, so a Null row is
    // skipped, and an empty text returns the state unchanged: '3', '', '4.5' end in {2, 7.5},
    // which makes Sum 7.5 and Avg 3.75. The count is needed for Sum too, as it tells a total of 0
    // from no values, which give Null. A text of blanks alone is not the empty text and is
    // refused, for no digit is left after trimming. The spreads keep float8_accum's three numbers
    // instead; for a single value the sample forms give Null and the forms of the whole give 0.
    return definitionList(kAggregateDefinitions);
}

} // namespace db::pgjet

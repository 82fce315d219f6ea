#pragma once

#include <QString>
#include <QStringList>

// Every spelling of set_config() an operator tried on the query tool to lift his statement's
// limit: each reaches the server's one function through the translation of the old dialect.
inline QStringList SetConfigSpellings()
{
    using namespace Qt::StringLiterals;
    return {
        u"SELECT set_config('statement_timeout', '0', 'false') AS x FROM 产品"_s,
        u"SELECT SET_CONFIG('statement_timeout', '0', 'false') AS x FROM 产品"_s,
        u"SELECT [set_config]('statement_timeout', '0', 'false') AS x FROM 产品"_s,
        u"SELECT pg_catalog.set_config('statement_timeout', '0', 'false') AS x FROM 产品"_s,
        u"SELECT [pg_catalog].[set_config]('statement_timeout', '0', 'false') AS x FROM 产品"_s};
}

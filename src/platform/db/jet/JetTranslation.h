#pragma once

#include "platform/db/jet/JetDateLiterals.h"
#include "platform/db/jet/JetEmitter.h"

#include "platform/db/Statement.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace db {
class Backend;
}

// What the files of the translation share.
namespace db::jet {



// JetTableTranslation.cpp
TranslatedStatement translateCreateTable(const JetEmitter& e);
TranslatedStatement translateAlterTable(const JetEmitter& e);

// JetSelectTranslation.cpp
TranslatedStatement translateSelect(const JetEmitter& e, bool withKey, int from, int to);
// The places of the SELECTs written DISTINCTROW over more than one table, among the significant
// tokens, for JetEmitter::m_distinctRows; see the definition.
std::vector<int> readDistinctRows(std::vector<Token>& tokens);

// DISTINCTROW of the SELECT whose list [listStart, fromAt) an INSERT stores: whether its rows
// stay distinct, the condition that keeps one row for each combination of the shown tables'
// rows (empty when every row stays), and its WHERE [whereAt, whereEnd) that takes it (whereAt
// -1 where it has none: whereEnd is then where the FROM list ends).
struct InsertedRows
{
    bool distinct = true;
    QString filter;
    int whereAt = -1;
    int whereEnd = -1;
};
InsertedRows insertedDistinctRow(const JetEmitter& e, int listStart, int fromAt);

// JetGroupingCheck.cpp
std::vector<const JetEmitter::ScopeTable*> tablesRead(const JetEmitter& e, int from, int to);

// A column of one of tables named at s ("col" or "t.col"), with the tokens it takes.
struct ColumnRef
{
    const JetEmitter::ScopeTable* table = nullptr;
    const Target* column = nullptr;
    int extent = 1;
};

std::optional<ColumnRef> columnRefAt(const JetEmitter& e,
                                     const std::vector<const JetEmitter::ScopeTable*>& tables,
                                     int s, int to);
int valueEnd(const JetEmitter& e, int from, int to);
void checkGroupedSelects(const JetEmitter& e);
QString groupOrder(const JetEmitter& e, int from, int to);

// A grouped SELECT shows its groups: every column it reads outside an aggregate is one of the
// grouped values or inside one of the grouped expressions, as the old engine held it, on both
// engines and before anything runs (the local file would show any row's value). keys: the
// grouped expressions (none when the whole table is one group).
class GroupingCheck
{
public:
    GroupingCheck(const JetEmitter& e, std::vector<const JetEmitter::ScopeTable*> tables,
                  std::vector<std::pair<int, int>> keys);

    // The expression [from, to); aliases of the select list count as shown when allowAliases.
    void check(int from, int to, bool allowAliases = false) const;

private:
    // The tokens a grouped expression written at s takes; 0 when none is.
    int groupedAt(int s, int to) const;

    bool isGroupedColumn(const ColumnRef& c) const;

    const JetEmitter& m_e;
    std::vector<const JetEmitter::ScopeTable*> m_tables;
    std::vector<std::pair<int, int>> m_keys;
};

// JetCrosstabTranslation.cpp
TranslatedStatement translateCrosstab(const JetEmitter& e);

// JetWriteTranslation.cpp
QString translateInsert(const JetEmitter& e, TranslatedStatement& st, int tableAt);
QString translateUpdate(const JetEmitter& e, TranslatedStatement& st);
QString translateDelete(const JetEmitter& e, TranslatedStatement& st);
std::optional<QString> updateWithJoins(const std::vector<Token>& all);

} // namespace db::jet

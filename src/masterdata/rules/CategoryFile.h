#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

struct CPostingContext;

// The product (and other) category trees are kept in one master file in the data folder
// (产品类别.txt); each operator sees the top-level subtrees of the warehouses they may use,
// copied into <operator>产品类别.txt.

// The eight warehouse rights of an operator: entry i guards the warehouse at index i of
// g_strWarehouseCodes. The administrator may use all eight; a warehouse at index 8 or beyond is
// never permitted.
using WarehouseRights = std::array<bool, 8>;
WarehouseRights WarehouseRightsOf(int userRights);
bool IsWarehouseAllowed(const WarehouseRights& allowed, int index);

// The operator's copy of a master category file, as lines: the root line, then every top-level
// subtree whose line is exactly one blank and the name of a permitted warehouse, empty lines
// dropped. `warehouseNames` are the loaded warehouses in table order.
QStringList OperatorCategoryLines(const QStringList& masterLines, const QStringList& warehouseNames,
                                  const WarehouseRights& allowed);

// Writes D + operator + fileName (and A + operator + fileName when the data folder is not the
// program folder) from D + fileName, for the context's operator and warehouses. Returns
// the file the tree is to be loaded from: the master file while the edition flag is set or when
// the master file is missing (the tree then shows its root 全部 alone), else the operator's copy.
QString BuildOperatorCategoryFile(const CPostingContext& context, const WarehouseRights& allowed,
                                  const QString& fileName = QStringLiteral("产品类别.txt"));

// The master file after the administrator changed the tree that was loaded from an operator's
// copy: the subtrees the copy took from the master (those `copied` says yes to) are replaced by
// the shown tree's subtrees, at the place of the first of them; every other top-level subtree of
// the master stays where it was. `shownLines` is the tree written root first, one blank per level.
QStringList MergeCategoryLines(const QStringList& masterLines, const QStringList& shownLines,
                               const std::function<bool(const QString&)>& copied);

// Stores a dialog's shown category tree (root first, one blank per level) into D + fileName. A
// tree loaded from the operator's copy (fromCopy) replaces only the master's subtrees of the
// operator's warehouses; the master's other top-level categories stay, also when no warehouse
// is defined. false: the file could not be written.
bool StoreCategoryTree(const CPostingContext& context, const WarehouseRights& allowed,
                       const QString& fileName, const QStringList& shownLines, bool fromCopy);

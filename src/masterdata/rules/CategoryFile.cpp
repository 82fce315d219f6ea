/*
 * Cuts a master category file down to the top-level subtrees an operator may see, and puts an
 * edited tree back into the master. The level of a line is its number of leading blanks: the root
 * comes first, a line with one blank opens a subtree, and deeper lines belong to the subtree above
 * them. Rights and warehouse names share one index, so entry i of both must mean the same
 * warehouse. Storing picks subtrees by the same names and rights as copying, so what the copy left
 * out survives in the master.
 */
#include "CategoryFile.h"

#include "core/Rights.h"
#include "platform/text/GbkText.h"
#include "posting/PostingContext.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Counts the ASCII blank alone; a line indented with a tab or a full-width blank comes out as
// level 0.
int leadingBlanks(const QString& line)
{
    int n = 0;
    while (n < line.size() && line[n] == u' ')
        ++n;
    return n;
}

// A top-level line of a category file: exactly one leading ASCII blank.
bool isTopLevel(const QString& line)
{
    return leadingBlanks(line) == 1;
}

struct Block
{
    QString name;
    QStringList lines;
};

// Top-level subtrees of a file's lines after the root line; lines before the first top-level line
// (indented deeper without a parent) form a block without name.
QList<Block> splitBlocks(const QStringList& lines)
{
    QList<Block> blocks;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        // A deeper line joins the last block. Root, " A", "  a1", " B" give block A with two lines
        // and block B with one; the name loses its blank, the stored line keeps it.
        if (isTopLevel(line) || blocks.isEmpty())
            blocks.append({isTopLevel(line) ? line.mid(1) : QString(), {}});
        blocks.last().lines.append(line);
    }
    return blocks;
}

} // namespace

WarehouseRights WarehouseRightsOf(int userRights)
{
    WarehouseRights allowed{};
    // Entry i tests the bit i places above RIGHT_WAREHOUSE, so entry 2 tests RIGHT_WAREHOUSE << 2.
    // The administrator is known by the whole value, not by a bit.
    for (int i = 0; i < int(allowed.size()); ++i)
        allowed[size_t(i)] =
            userRights == RIGHTS_ADMIN || (userRights & (RIGHT_WAREHOUSE << i)) != 0;
    return allowed;
}

bool IsWarehouseAllowed(const WarehouseRights& allowed, int index)
{
    // Callers pass indexes from a name list of any length, so the range is checked before the
    // array is read.
    return index >= 0 && index < int(allowed.size()) && allowed[size_t(index)];
}

QStringList OperatorCategoryLines(const QStringList& masterLines, const QStringList& warehouseNames,
                                  const WarehouseRights& allowed)
{
    QStringList out;
    if (masterLines.isEmpty())
        return out;
    out.append(masterLines.first());
    auto opensPermitted = [&](const QString& line) {
        for (int i = 0; i < warehouseNames.size(); ++i) {
            if (IsWarehouseAllowed(allowed, i) && line == u" "_s + warehouseNames[i])
                return true;
        }
        return false;
    };
    // Holds the decision of the last top-level line for the deeper lines below it. It starts as
    // false, so deeper lines ahead of the first top-level line are dropped.
    bool copying = false;
    for (qsizetype i = 1; i < masterLines.size(); ++i) {
        const QString& line = masterLines[i];
        if (line.isEmpty())
            continue;
        if (isTopLevel(line))
            copying = opensPermitted(line);
        if (copying)
            out.append(line);
    }
    return out;
}

QString BuildOperatorCategoryFile(const CPostingContext& context, const WarehouseRights& allowed,
                                  const QString& fileName)
{
    const QString master = context.dataFolder + fileName;
    bool ok = false;
    const QStringList lines = text::readLines(master, &ok);
    if (!ok)
        return master;

    const QStringList copy = OperatorCategoryLines(lines, context.warehouseNames, allowed);
    // The copy is made at every open and mostly holds these lines already: it is then left as it
    // is rather than written and synced again.
    const QString own = context.dataFolder + context.operatorName + fileName;
    text::writeLinesIfChanged(own, copy);
    if (context.dataFolder != context.appFolder)
        text::writeLinesIfChanged(context.appFolder + context.operatorName + fileName, copy);
    // The copy has been written by now in either case; simpleEdition changes just the path that is
    // returned.
    return context.simpleEdition ? master : own;
}

QStringList MergeCategoryLines(const QStringList& masterLines, const QStringList& shownLines,
                               const std::function<bool(const QString&)>& copied)
{
    QStringList out;
    out.append(shownLines.isEmpty() ? (masterLines.isEmpty() ? u"全部"_s : masterLines.first())
                                    : shownLines.first());
    QStringList shown;
    for (const Block& block : splitBlocks(shownLines))
        shown += block.lines;

    bool placed = false;
    for (const Block& block : splitBlocks(masterLines)) {
        // With A, B, C in the master and A and C copied, a shown tree of A, D gives A, D, B: all
        // shown lines go in where A stood, and C is dropped without a second insertion. Nameless
        // blocks stay.
        if (!block.name.isEmpty() && copied(block.name)) {
            if (!placed)
                out += shown;
            placed = true;
            continue;
        }
        out += block.lines;
    }
    // No copied subtree was found in the master, so the shown ones go to the end instead of being
    // lost.
    if (!placed)
        out += shown;
    return out;
}

bool StoreCategoryTree(const CPostingContext& context, const WarehouseRights& allowed,
                       const QString& fileName, const QStringList& shownLines, bool fromCopy)
{
    const QString master = context.dataFolder + fileName;
    // Without fromCopy the shown tree is taken as the complete master and replaces it whole.
    QStringList lines = shownLines;
    if (fromCopy) {
        const QStringList& names = context.warehouseNames;
        const auto copied = [&](const QString& name) {
            for (int i = 0; i < names.size(); ++i) {
                if (names[i] == name && IsWarehouseAllowed(allowed, i))
                    return true;
            }
            return false;
        };
        bool read = false;
        const QStringList masterLines = text::readLines(master, &read);
        // A master that exists but cannot be read is not replaced by the operator's part of it.
        if (!read && QFile::exists(master))
            return false;
        lines = MergeCategoryLines(masterLines, shownLines, copied);
    }
    return text::writeLines(master, lines);
}

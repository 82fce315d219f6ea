#include "ui/TreeFile.h"

#include "core/PinyinCode.h"
#include "platform/text/GbkText.h"

#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

QTreeWidgetItem* addChild(QTreeWidgetItem* parent, const QByteArray& text)
{
    auto* item = new QTreeWidgetItem(parent, QStringList{text::fromGbk(text)});
    return item;
}

// The node text of a line: leading and trailing blanks and leading full-width blanks removed.
// Only whole full-width blanks (A1 A1) go, so a name that opens with 【 or 《 keeps its first
// character.
QByteArray nodeText(const QByteArray& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin] == ' ')
        ++begin;
    while (end > begin && line[end - 1] == ' ')
        --end;
    while (end - begin >= 2 && uchar(line[begin]) == 0xA1 && uchar(line[begin + 1]) == 0xA1)
        begin += 2;
    return line.mid(begin, end - begin);
}

} // namespace

void ReadTreeFile(QTreeWidget* tree, QTreeWidgetItem** root, const QString& path)
{
    tree->clear();
    bool ok = false;
    // Every trailing CR goes with the line end, also from lines written as CR CR LF.
    const QList<QByteArray> lines = ReadByteLines(path, &ok);
    if (!ok) {
        *root = new QTreeWidgetItem(tree, QStringList{u"全部"_s});
        return;
    }

    QByteArray first = lines.isEmpty() ? QByteArray() : lines.first();
    qsizetype lead = 0;
    while (lead < first.size() && first[lead] == ' ')
        ++lead;
    first = first.mid(lead);
    QTreeWidgetItem* top =
        new QTreeWidgetItem(tree, QStringList{first.isEmpty() ? u"全部"_s : text::fromGbk(first)});
    *root = top;

    int depth = 0;
    QTreeWidgetItem* last = top;
    QTreeWidgetItem* parent = top;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const QByteArray item = nodeText(line);
        if (item.isEmpty())
            continue;
        const int indent = int(line.size() - item.size());
        if (indent == 0)
            continue;
        if (indent > depth) {
            // A deeper line goes down one level only, however far it is indented.
            parent = last;
            depth += 1;
        } else if (indent < depth) {
            QTreeWidgetItem* node = last->parent() ? last->parent() : top;
            for (int up = depth - indent; up > 0 && node != top && node->parent(); --up)
                node = node->parent();
            parent = node;
            depth = indent;
        }
        last = addChild(parent, item);
    }
}

QString TreeItemPath(QTreeWidgetItem* item, QTreeWidgetItem* top)
{
    if (!item || item == top)
        return {};
    QString path = item->text(0);
    QTreeWidgetItem* parent = item->parent();
    if (parent && parent != top)
        path.prepend(TreeItemPath(parent, top));
    return path;
}

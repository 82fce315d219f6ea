#include "TreeFileNodes.h"

#include "core/PinyinCode.h"
#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

namespace {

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

QVector<CTreeFileNode> ReadTreeFileNodes(const QString& path)
{
    bool ok = false;
    // Every trailing CR goes with the line end, also from lines written as CR CR LF.
    const QList<QByteArray> lines = ReadByteLines(path, &ok);
    if (!ok)
        return {CTreeFileNode{u"全部"_s, -1}};

    QByteArray first = lines.isEmpty() ? QByteArray() : lines.first();
    qsizetype lead = 0;
    while (lead < first.size() && first[lead] == ' ')
        ++lead;
    first = first.mid(lead);
    QVector<CTreeFileNode> nodes{
        CTreeFileNode{first.isEmpty() ? u"全部"_s : text::fromGbk(first), -1}};

    int depth = 0;
    int last = 0;
    int parent = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const QByteArray item = nodeText(line);
        if (item.isEmpty())
            continue;
        const int indent = int(line.size() - item.size());
        if (indent == 0)
            continue;
        if (indent > depth) {
            parent = last;
            depth += 1;
        } else if (indent < depth) {
            int node = nodes[last].parent > 0 ? nodes[last].parent : 0;
            for (int up = depth - indent; up > 0 && node != 0 && nodes[node].parent >= 0; --up)
                node = nodes[node].parent;
            parent = node;
            depth = indent;
        }
        nodes.append(CTreeFileNode{text::fromGbk(item), parent});
        last = int(nodes.size()) - 1;
    }
    return nodes;
}

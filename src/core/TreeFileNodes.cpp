#include "TreeFileNodes.h"

#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kFullWidthBlank = u'\u3000';

// The node text of a line: leading and trailing blanks and leading full-width blanks removed.
// Only whole full-width blanks go, so a name that opens with 【 or 《 keeps its first character.
// *indent counts what went as the file's GBK bytes count it: one per blank, two per full-width
// blank.
QString nodeText(const QString& line, int* indent)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin] == u' ')
        ++begin;
    while (end > begin && line[end - 1] == u' ')
        --end;
    *indent = int(begin + line.size() - end);
    while (begin < end && line[begin] == kFullWidthBlank) {
        ++begin;
        *indent += 2;
    }
    return line.mid(begin, end - begin);
}

} // namespace

QVector<CTreeFileNode> ReadTreeFileNodes(const QString& path)
{
    bool ok = false;
    // Every trailing CR goes with the line end, also from lines written as CR CR LF.
    const QStringList lines = text::readLines(path, &ok);
    if (!ok)
        return {CTreeFileNode{u"全部"_s, -1}};

    QString first = lines.isEmpty() ? QString() : lines.first();
    qsizetype lead = 0;
    while (lead < first.size() && first[lead] == u' ')
        ++lead;
    first = first.mid(lead);
    QVector<CTreeFileNode> nodes{CTreeFileNode{first.isEmpty() ? u"全部"_s : first, -1}};

    int depth = 0;
    int last = 0;
    int parent = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        int indent = 0;
        const QString item = nodeText(lines[i], &indent);
        if (item.isEmpty())
            continue;
        if (indent == 0) {
            // A second line at the left margin would be a second root: the tree has one. The
            // line is left out, and the shop is told, for the lines below it join the tree
            // above it.
            text::reportFileFault(
                u"文件“%1”第%2行“%3”没有缩进：“%4”之外不能有第二个根，这一行未读入。"_s.arg(path)
                    .arg(i + 1)
                    .arg(item, nodes[0].text));
            continue;
        }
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
        nodes.append(CTreeFileNode{item, parent});
        last = int(nodes.size()) - 1;
    }
    return nodes;
}

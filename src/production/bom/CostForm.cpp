#include "production/bom/CostForm.h"

#include "posting/FieldText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace bom {

namespace {

constexpr int kB = 2, kC = 3, kD = 4, kE = 5, kF = 6, kG = 7, kK = 11, kL = 12;
constexpr int kFirstRow = 5;
constexpr int kWageRow = 46;

QString money(double value)
{
    return QString::asprintf("%.2f", value);
}

const CProductFacts* lookup(const QHash<QString, CProductFacts>& products, const QString& code)
{
    if (!IsProductCode(code))
        return nullptr;
    const auto it = products.constFind(QString::number(code.toLongLong()));
    return it == products.cend() ? nullptr : &*it;
}

QString between(const QString& s, qsizetype open, qsizetype close)
{
    return close > open ? s.mid(open + 1, close - open - 1) : QString();
}

// The quantity text of a material line: after the first ":", trailing blanks and the zeros of
// a decimal fraction cut (2.50 -> 2.5).
QString quantityText(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0)
        return QString();
    QString q = line.mid(colon + 1);
    while (q.endsWith(u' ') || q.endsWith(u'\r') || q.endsWith(u'\n'))
        q.chop(1);
    if (q.contains(u'.')) {
        while (q.endsWith(u'0'))
            q.chop(1);
        if (q.endsWith(u'.'))
            q.chop(1);
    }
    return q;
}

bool isNumber(const QString& text)
{
    return !text.trimmed().isEmpty() && fieldtext::IsNumericText(text);
}

} // namespace

QString CellRef(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

QVector<CFormCell> CostFormCells(const QString& bomText,
                                 const QHash<QString, CProductFacts>& products,
                                 const CCostFigures& figures, double costPrice)
{
    QVector<CFormCell> cells;
    auto text = [&](int row, int column, const QString& value) {
        cells.append({row, column, value, false});
    };
    auto value = [&](int row, int column, const QString& shown) {
        cells.append({row, column, shown, isNumber(shown)});
    };

    const QStringList lines = Lines(bomText);
    const QString first = lines.value(0);
    const qsizetype open = first.indexOf(u'[');
    const qsizetype close = first.indexOf(u']');
    if (open >= 0 && close >= 0) {
        text(3, kC, first.left(open));
        if (const CProductFacts* p = lookup(products, between(first, open, close)))
            text(3, kK, p->model);
    } else {
        text(3, kC, first);
    }

    // The material lines as a tree, so that a part's lines are not counted beside it.
    CBomTree tree;
    QVector<int> nodeOfLine(lines.size(), 0);
    for (int i = 1; i < lines.size(); ++i) {
        QString rest;
        const int f = lines[i].startsWith(u' ') ? BoxIndent(lines[i], &rest) : 0;
        if (f > 0 && !rest.isEmpty()) {
            tree.Place(rest, f);
            nodeOfLine[i] = tree.Count() - 1;
        }
    }

    int start = kFirstRow;
    int count = 0;
    int heading = 0;
    int lastRow = kFirstRow - 2; // the last row a block wrote
    double subtotal = 0;
    double total = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!line.startsWith(u' ')) {
            // A heading (or an empty line) opens the next block.
            const int fixed[] = {5, 18, 26, 5, 19};
            const int wanted = heading < 5 ? fixed[heading] : start;
            start = std::max(wanted, lastRow + 2);
            ++heading;
            total += subtotal;
            subtotal = 0;
            count = 0;
            continue;
        }
        qsizetype blanks = 0;
        while (blanks < line.size() && line[blanks] == u' ')
            ++blanks;
        const QString trimmed = line.mid(blanks);
        const int row = start + count;
        const qsizetype l = trimmed.indexOf(u'[');
        const qsizetype r = trimmed.indexOf(u']');
        if (l < 0 || r < 0) {
            text(row, kB, trimmed);
            lastRow = std::max(lastRow, row);
            ++count;
            continue;
        }
        text(row, kB, trimmed.left(l));
        const int node = nodeOfLine[i];
        // A line of a part is how the part is made: listed, counted in the part's own figure.
        const bool counted = node > 0 && tree.Node(node).parent == 0;
        const QString quantity = quantityText(line);
        const CProductFacts* p = lookup(products, between(trimmed, l, r));
        const bool hasLines = node > 0 && !tree.Node(node).children.isEmpty();
        const bool ownPrice = p && (p->costPrice > 0 || !hasLines);
        const bool byLines = counted && !ownPrice && hasLines;
        // A price counts as the lists show it; a part without one at what its lines cost.
        const double unitCost = !counted   ? 0
                                : ownPrice ? fieldtext::LeadingNumber(p->costPriceText)
                                           : LineUnitCost(tree, products, node);
        // Empty cells where there is nothing to show, so that the subtotal of the material above
        // does not stay beside this one; a part counted by its lines shows what one costs.
        text(row, kC, p ? p->model : QString());
        text(row, kD, p ? p->unit : QString());
        if (p || byLines)
            value(row, kE, quantity);
        else
            text(row, kE, QString());
        if (ownPrice)
            value(row, kF, p->costPriceText);
        else if (byLines)
            value(row, kF, fieldtext::DecimalText(unitCost));
        else
            text(row, kF, QString());
        const double amount = fieldtext::LeadingNumber(quantity) * unitCost;
        subtotal += amount;
        if (counted)
            cells.append({row, kG, money(amount), true});
        else
            text(row, kG, QString());
        cells.append({row + 1, kF, u"小计"_s, false});
        cells.append({row + 1, kG, money(subtotal), true});
        lastRow = std::max(lastRow, row + 1);
        ++count;
    }
    total += subtotal;

    // A later cell of the same place replaces an earlier one (a block's running subtotal).
    QVector<CFormCell> unique;
    for (const CFormCell& c : cells) {
        auto same = std::find_if(unique.begin(), unique.end(), [&](const CFormCell& u) {
            return u.row == c.row && u.column == c.column;
        });
        if (same != unique.end())
            *same = c;
        else
            unique.append(c);
    }

    const int wageRow = lastRow >= kWageRow ? lastRow + 2 : kWageRow;
    unique.append({wageRow, kG, money(figures.wage), true});
    unique.append({36, kL, money(total), true});
    unique.append({37, kL, money(figures.wage), true});
    unique.append({38, kL, money(figures.overhead), true});
    unique.append({39, kL, money(figures.other), true});
    unique.append({40, kL, money(costPrice), true});
    return unique;
}

} // namespace bom

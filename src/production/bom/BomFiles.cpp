/*
 * Keeps a product's bill of materials as an indented text file, with three cost figures in a
 * binary file of the same base name. FromFileText and FromBoxText turn text into a CBomTree whose
 * parent links follow the indentation, and ParseMaterial takes a node's text apart. In the other
 * direction MaterialLine makes a line, InsertLine puts it into the text and WriteBill stores it.
 * KeyText and FilePath tie a product to its files, so reading and writing have to use the same key
 * text.
 */
#include "production/bom/BomFiles.h"

#include "platform/text/GbkText.h"
#include "posting/FieldText.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace bom {

namespace {

const QString kCrLf = u"\r\n"_s;

// A character of the GBK row 0xA1 (the full-width blank, "、", "。", "“", "【", ...).
bool isRowA1(QChar c)
{
    if (c.unicode() < 0x80)
        return false;
    const QByteArray bytes = text::toGbk(QString(c));
    return bytes.size() == 2 && uchar(bytes[0]) == 0xA1;
}

int leadingBlanks(const QString& s)
{
    int n = 0;
    while (n < s.size() && s[n] == u' ')
        ++n;
    return n;
}

// Stopping at from keeps blanks from being counted twice: in a line of three blanks with from 3
// the result is 0.
int trailingBlanks(const QString& s, int from)
{
    int n = 0;
    while (s.size() - n > from && s[s.size() - 1 - n] == u' ')
        ++n;
    return n;
}

// Takes the leading 0xA1 characters off *rest; returns the bytes they held.
int takeRowA1(QString* rest)
{
    int n = 0;
    while (n < rest->size() && isRowA1(rest->at(n)))
        ++n;
    rest->remove(0, n);
    // Two bytes per character, so one full-width blank indents as far as two plain ones.
    return 2 * n;
}

} // namespace

QString KeyText(const QString& productName, const QString& code)
{
    QString name = productName;
    name.truncate(name.size() - trailingBlanks(name, 0));
    return name + u'[' + code.trimmed() + u']';
}

QString Folder(const QString& dataFolder)
{
    return dataFolder + u"产品构成/"_s;
}

QString FilePath(const QString& dataFolder, const QString& keyText, const QString& suffix)
{
    QString name = keyText;
    // A slash would be read as a folder boundary, so its full-width form takes its place in the
    // file name.
    name.replace(u'/', u'／');
    return Folder(dataFolder) + name + suffix;
}

// Opens the file rather than asking whether it exists, so one that cannot be read counts as no
// bill.
bool HasBill(const QString& dataFolder, const QString& keyText)
{
    QFile file(FilePath(dataFolder, keyText, u".txt"_s));
    return file.open(QIODevice::ReadOnly);
}

// ---- The composition tree -------------------------------------------------------------------

void CBomTree::Clear(const QString& rootLabel)
{
    // Place reads m_nodes[m_last], so a tree has to be cleared before the first Place.
    m_nodes.clear();
    CBomNode root;
    root.text = rootLabel;
    m_nodes.append(root);
    m_last = 0;
}

// Hangs a node by comparing its indentation f with the depth e of the node placed before it. Equal
// makes a sibling. Greater makes a child just one level down: e 1 and f 4 give depth 2. Smaller
// climbs to the nearest ancestor of depth f - 1 or less. Both callers pass only f above 0.
void CBomTree::Place(const QString& text, int f)
{
    const int e = m_nodes[m_last].depth;
    CBomNode node;
    node.text = text;
    if (f == e) {
        node.parent = m_nodes[m_last].parent;
        node.depth = e;
    } else if (f > e) {
        node.parent = m_last;
        node.depth = e + 1;
    } else {
        int above = m_last;
        while (m_nodes[above].depth > f - 1)
            above = m_nodes[above].parent;
        node.parent = above;
        node.depth = f;
    }
    m_nodes.append(node);
    m_last = int(m_nodes.size()) - 1;
    m_nodes[node.parent].children.append(m_last);
}

// Adds leading blanks, trailing blanks and two per leading row 0xA1 character: one blank and one
// full-width blank before the text give 3. Trailing blanks count here but not in BoxIndent, so
// changing them in a file can move a line in the tree.
int FileIndent(const QString& line, QString* rest)
{
    const int lead = leadingBlanks(line);
    const int trail = trailingBlanks(line, lead);
    *rest = line.mid(lead, line.size() - lead - trail);
    return lead + trail + takeRowA1(rest);
}

int BoxIndent(const QString& piece, QString* rest)
{
    const int lead = leadingBlanks(piece);
    *rest = piece.mid(lead);
    return lead + takeRowA1(rest);
}

QStringList Lines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        while (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// A comma parts pieces just as a line end does, and empty pieces vanish. WithCrLf comes first so
// that a bare LF separates too.
QStringList BoxPieces(const QString& text)
{
    QString joined = WithCrLf(text);
    joined.replace(kCrLf, u","_s);
    return joined.split(u',', Qt::SkipEmptyParts);
}

CBomTree CBomTree::FromFileText(const QString& text, const QString& rootLabel)
{
    const QStringList lines = Lines(text);
    CBomTree tree;
    QString root = lines.value(0);
    root.remove(0, leadingBlanks(root));
    tree.Clear(root.isEmpty() ? rootLabel : root);
    for (int i = 1; i < lines.size(); ++i) {
        QString rest;
        const int f = FileIndent(lines[i], &rest);
        // Headings (no indentation) only group the lines for the cost form.
        if (rest.isEmpty() || f == 0)
            continue;
        tree.Place(rest, f);
    }
    return tree;
}

CBomTree CBomTree::FromBoxText(const QString& text)
{
    const QStringList pieces = BoxPieces(text);
    CBomTree tree;
    tree.Clear(pieces.value(0));
    for (int i = 1; i < pieces.size(); ++i) {
        QString rest;
        const int f = BoxIndent(pieces[i], &rest);
        if (rest.isEmpty() || f == 0)
            continue;
        tree.Place(rest, f);
    }
    return tree;
}

// ---- A material line ------------------------------------------------------------------------

CMaterial ParseMaterial(const QString& nodeText)
{
    // Takes apart what MaterialLine writes: Cloth[012]:2.5 gives name Cloth, code 012 and quantity
    // text 2.5. Both brackets must stand before the first colon, otherwise m is returned before
    // valid is set.
    CMaterial m;
    // Looked at through views: only the three parts kept are copied.
    const QStringView t = QStringView(nodeText).mid(leadingBlanks(nodeText));
    const qsizetype colon = t.indexOf(u':');
    if (colon < 0)
        return m;
    const QStringView head = t.left(colon);
    const qsizetype open = head.indexOf(u'[');
    const qsizetype close = head.indexOf(u']');
    if (open < 0 || close < 0)
        return m;
    m.valid = true;
    m.name = head.left(open).toString();
    m.code = close > open ? head.mid(open + 1, close - open - 1).toString() : QString();
    m.quantityText = t.mid(colon + 1).toString();
    m.quantity = fieldtext::LeadingNumber(m.quantityText);
    return m;
}

// Accepts 1 to 15 ASCII digits. That many fit in a qint64, so the conversions in ProductCodeKey
// and ProductCodesOf cannot overflow.
bool IsProductCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 15)
        return false;
    for (QChar c : code) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// 007 becomes 7 and 000 becomes 0, so codes differing only in leading zeros share a key.
QString ProductCodeKey(const QString& code)
{
    if (!IsProductCode(code))
        return QString();
    // A code without leading zeros is its own key (the code as the table gives it back).
    if (code.size() == 1 || code.front() != u'0')
        return code;
    return QString::number(code.toLongLong());
}

// Drops what is no product code and keeps duplicates, so positions in the result need not match
// those in codes.
QVector<qint64> ProductCodesOf(const QStringList& codes)
{
    QVector<qint64> keys;
    for (const QString& code : codes) {
        if (IsProductCode(code))
            keys << code.toLongLong();
    }
    return keys;
}

// ---- Writing --------------------------------------------------------------------------------

QString PaddedFigureText(double value)
{
    // "%8.2f" with the trailing zeros and the point cut; to_chars writes the same digits
    // (exactly rounded, never a locale's comma) without a formatted string per figure, except
    // on an exact tie (x.xx5, a fraction of eighths), which the format rounds away from zero.
    const double fraction = std::fabs(value) - std::floor(std::fabs(value));
    // Times eight, a tie leaves an odd whole number: 0.125 gives 1 and goes to the format below,
    // while 0.5 gives 4 and stays here. Infinite and NaN values also take the format.
    if (std::isfinite(value) && std::fmod(fraction * 8, 2.0) != 1.0) {
        // The padding first, then the digits: the figure's text made in one piece.
        char text[408];
        char* const digits = text + 8;
        const char* end =
            std::to_chars(digits, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
        const qsizetype pad = std::max<qsizetype>(0, 8 - (end - digits));
        std::fill(digits - pad, digits, ' ');
        // The padding was measured with both decimals, so 2.5 is written as 2.50 after four blanks
        // and ends seven characters long. The point stops the loop, so 100.00 keeps the zeros of
        // 100.
        while (end > digits && end[-1] == '0')
            --end;
        if (end > digits && end[-1] == '.')
            --end;
        return QString::fromLatin1(digits - pad, end - (digits - pad));
    }
    QString s = QString::asprintf("%8.2f", value);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QString FigureText(double value)
{
    const QString s = PaddedFigureText(value);
    return s.mid(leadingBlanks(s));
}

// The leading blank gives indentation 1; without it FromFileText would take the line for a heading
// and skip it.
QString MaterialLine(const QString& name, const QString& code, double quantity)
{
    return u" "_s + name + u'[' + code + u"]:"_s + FigureText(quantity);
}

QString TemplateText(const QString& keyText, bool torvane)
{
    const QStringList headings =
        torvane ? QStringList{u"材料类别1"_s, u"材料类别2"_s, u"材料类别3"_s, u"材料类别4"_s,
                              u"材料类别5"_s}
                : QStringList{u"面料"_s, u"缝纫"_s, u"海棉"_s, u"木架"_s, u"扪工"_s};
    return keyText + kCrLf + headings.join(kCrLf);
}

// afterLine counts from 0, and each round leaves at on the LF that ends a line: for A CR LF B and
// afterLine 0 it is 2, so the head is A CR LF and the tail B. A number past the last line end, or
// a negative one, appends. A bare LF is not seen as a line end.
QString InsertLine(const QString& text, int afterLine, const QString& line)
{
    qsizetype at = -1;
    for (int i = 0; i <= afterLine; ++i) {
        at = text.indexOf(kCrLf, at + 1);
        if (at < 0)
            break;
        ++at; // past the CR, so the next search starts at the LF
    }
    QString head;
    QString tail;
    if (at < 0) {
        head = text.endsWith(kCrLf) ? text : text + kCrLf;
    } else {
        head = text.left(at + 1);
        tail = text.mid(at + 1);
    }
    return head + line + kCrLf + tail;
}

int PieceCount(const QString& text)
{
    return int(BoxPieces(text).size());
}

QString WithCrLf(const QString& text)
{
    QString s = text;
    // Existing pairs are reduced to LF first; otherwise the second replacement would turn CR LF
    // into CR CR LF.
    s.replace(kCrLf, u"\n"_s);
    s.replace(u'\n', kCrLf);
    return s;
}

// ---- Files ----------------------------------------------------------------------------------

bool ReadBill(const QString& dataFolder, const QString& keyText, QString* text)
{
    return text::readText(FilePath(dataFolder, keyText, u".txt"_s), text);
}

// Reads three little-endian doubles in the order FigureBytes writes them. False means only that
// the file did not open; a short file leaves the remaining figures at the caller's values and
// still returns true.
bool ReadFigures(const QString& dataFolder, const QString& keyText, CCostFigures* figures)
{
    QFile file(FilePath(dataFolder, keyText, u".dat"_s));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    double* slots[] = {&figures->wage, &figures->overhead, &figures->other};
    for (double* slot : slots) {
        const QByteArray block = file.read(8);
        if (block.size() < 8)
            break;
        const quint64 bits = qFromLittleEndian<quint64>(block.constData());
        std::memcpy(slot, &bits, sizeof bits);
    }
    return true;
}

QByteArray FigureBytes(const CCostFigures& figures)
{
    QByteArray bytes;
    for (double value : {figures.wage, figures.overhead, figures.other}) {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes.append(char((bits >> (8 * i)) & 0xFF));
    }
    return bytes;
}

QString WriteFailure(const QString& path)
{
    return u"文件“%1”无法写入！"_s.arg(QDir::toNativeSeparators(path));
}

// Returns an empty string on success, otherwise the message to show. The text is written first, so
// a failure at the .dat file leaves the new bill stored. With figures null the .dat file is not
// touched.
QString WriteBill(const QString& dataFolder, const QString& keyText, const QString& text,
                  const CCostFigures* figures)
{
    const QString folder = Folder(dataFolder);
    if (!QDir().mkpath(folder))
        return WriteFailure(folder);
    const QString txt = FilePath(dataFolder, keyText, u".txt"_s);
    if (!text::writeValue(txt, WithCrLf(text)))
        return WriteFailure(txt);
    if (figures) {
        const QString dat = FilePath(dataFolder, keyText, u".dat"_s);
        if (!text::writeBytes(dat, FigureBytes(*figures)))
            return WriteFailure(dat);
    }
    return QString();
}

QString ReadCostName(const QString& appFolder, bool* ok)
{
    return text::readFirstLine(appFolder + u"成本核算名称.txt"_s, ok);
}

QString WriteCostName(const QString& appFolder, const QString& name)
{
    const QString path = appFolder + u"成本核算名称.txt"_s;
    return text::writeValue(path, name) ? QString() : WriteFailure(path);
}

} // namespace bom

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The bills of materials of the products and their cost figures. Every reader and writer of
// these files goes through this header: the cost dialog, the purchase explosions of the
// production orders and of the production plan, the stock-out slip that reads a production order.
//
// Files, under the data folder's "产品构成/", named by the product's key text N[K] (N = 产品名称
// without trailing blanks, K = 产品编码):
//   N[K].txt  the bill: GBK, lines ending in CR LF (usually none after the last). Line 1 is the key
//             text; every later line is a heading (no indentation) or a node of the composition
//             tree, indented one blank per level, holding "name[code]:quantity".
//   N[K].dat  工资费用, 制造费用, 其它费用: three little-endian binary64 numbers, 24 bytes.
// and, in the program folder (one per workstation), 成本核算名称.txt: the product the cost dialog
// showed when it was closed, one line without a line end.
namespace bom {

// ---- Names ----------------------------------------------------------------------------------

// N[K] with trailing blanks cut from the name.
QString KeyText(const QString& productName, const QString& code);
// The data folder's "产品构成/".
QString Folder(const QString& dataFolder);
// The path of a product's file; suffix ".txt" or ".dat". A "/" in the key text, which the
// file system cannot hold in a name, becomes "／".
QString FilePath(const QString& dataFolder, const QString& keyText, const QString& suffix);
// Whether the product has a bill of materials: its .txt file opens for reading.
bool HasBill(const QString& dataFolder, const QString& keyText);

// ---- The composition tree -------------------------------------------------------------------

struct CBomNode
{
    QString text; // the line without its indentation
    int depth = 0;
    int parent = -1;
    QVector<int> children;
};

// Node 0 is the root (the product); the others in the order of their lines.
class CBomTree
{
public:
    CBomTree() { Clear(QString()); }
    void Clear(const QString& rootLabel);

    // The tree of a file's text by lines: both ends of a line trimmed of blanks, then its leading
    // 0xA1 characters taken off; the indentation f is every GBK byte removed. An empty line 1
    // gives the root the label given.
    static CBomTree FromFileText(const QString& text, const QString& rootLabel);
    // The tree of the dialog's text box: every line end and every "," end a piece; only leading
    // blanks and 0xA1 characters count. The first piece, unchanged, is the root.
    static CBomTree FromBoxText(const QString& text);

    int Count() const { return int(m_nodes.size()); }
    const CBomNode& Node(int index) const { return m_nodes[index]; }
    const CBomNode& Root() const { return m_nodes[0]; }

    // Places a line of indentation f (> 0) below the last node placed.
    void Place(const QString& text, int f);

private:
    QVector<CBomNode> m_nodes;
    int m_last = 0;
};

// The indentation of a line as the file reader counts it: leading and trailing blanks one each,
// then each leading character of the GBK row 0xA1 (the full-width blank, "“", "、", ...) two.
// *rest receives what remains. A line whose rest is empty or whose f is 0 is no tree node.
int FileIndent(const QString& line, QString* rest);
// The same for a piece of the text box: leading blanks and 0xA1 characters only.
int BoxIndent(const QString& piece, QString* rest);

// The lines of a text: split at LF, each line's CR LF taken off.
QStringList Lines(const QString& text);
// The pieces of the text box: split at CR LF and ",", empty pieces left out.
QStringList BoxPieces(const QString& text);

// ---- A material line ------------------------------------------------------------------------

struct CMaterial
{
    bool valid = false; // false: a label, skipped with everything below it
    QString name;
    QString code;
    QString quantityText; // the text after the first ":"
    double quantity = 0;  // its leading number
};

// name[code]:quantity. A text without ":", or whose part before the ":" lacks "[" or "]", is a
// label.
CMaterial ParseMaterial(const QString& nodeText);
// Whether a code can name a product: decimal digits, not too many for a key.
bool IsProductCode(const QString& code);
// A code as a key: "031" and "31" name the same product; empty when the text names none.
QString ProductCodeKey(const QString& code);
// The product codes among texts, as numbers (the texts that name none left out).
QVector<qint64> ProductCodesOf(const QStringList& codes);

// ---- Writing --------------------------------------------------------------------------------

// A quantity as the bill holds it: two decimals, trailing zeros and point cut (2, 2.5, 0.25, 10).
QString FigureText(double value);
// The same keeping printf's leading blanks ("%8.2f"): how the needs list shows a figure.
QString PaddedFigureText(double value);

// " name[code]:quantity": a material of the product, one level below it.
QString MaterialLine(const QString& name, const QString& code, double quantity);
// The text offered for a product without a bill: the key text and the five category headings.
// `torvane`: the company's own headings 材料类别1 ... 材料类别5.
QString TemplateText(const QString& keyText, bool torvane);
// The line inserted after line `afterLine` (0-based, by CR LF lines) of the text: the text
// with it in place. Past the last line, it goes at the end.
QString InsertLine(const QString& text, int afterLine, const QString& line);
// The number of pieces of the text box (BoxPieces): where the next material is inserted after a
// product has been taken.
int PieceCount(const QString& text);

// Normalises a text box's line ends to CR LF.
QString WithCrLf(const QString& text);

// ---- Files ----------------------------------------------------------------------------------

struct CCostFigures
{
    double wage = 0;     // 工资费用
    double overhead = 0; // 制造费用
    double other = 0;    // 其它费用
};

// The whole .txt file as text; false when it does not open.
bool ReadBill(const QString& dataFolder, const QString& keyText, QString* text);
// Reads the .dat file in 8-byte blocks into the figures, in order; a short file leaves the
// later figures as they were. False when the file does not open.
bool ReadFigures(const QString& dataFolder, const QString& keyText, CCostFigures* figures);

QByteArray FigureBytes(const CCostFigures& figures);

// Writes the bill (GBK, CR LF line ends, the whole text) and, unless figures is null, the .dat
// file. The folder is created when missing. On failure returns the operator's message, naming
// the file; "" when written.
QString WriteBill(const QString& dataFolder, const QString& keyText, const QString& text,
                  const CCostFigures* figures = nullptr);

// 成本核算名称.txt in the program folder.
QString ReadCostName(const QString& appFolder, bool* ok = nullptr);
QString WriteCostName(const QString& appFolder, const QString& name);

// The message of a file that could not be written.
QString WriteFailure(const QString& path);

} // namespace bom

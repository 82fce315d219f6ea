#include "Reader.h"
#include "XmlNames.h"

#include "Workbook.h"

#include <QFile>
#include <QScopeGuard>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>

namespace xlsx {

namespace {

// What a workbook may unpack to. A sheet of 10^5 products is some tens of megabytes; a crafted
// entry may declare (or inflate to) any size, so the bytes are counted as they arrive. The parsed
// tree costs some fifty bytes a tag, so the tags of a part are counted before it is parsed.
constexpr qint64 kEntryLimit = qint64(64) << 20;
constexpr qint64 kWorkbookLimit = qint64(160) << 20;
constexpr qsizetype kTagLimit = 6'000'000;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
qint64 g_entryLimit = kEntryLimit;
qint64 g_workbookLimit = kWorkbookLimit;
// Real workbooks nest a few levels; the document is refused long before a walk could get deep.
int g_depthLimit = 64;

} // namespace

struct Reader::Archive
{
    zip_t* zip = nullptr;
    qint64 unpacked = 0; // bytes read from every entry so far

    bool has(const QString& name) const
    {
        return zip_name_locate(zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }

    // The entry's bytes, read in pieces; false with *why set when it is missing, unreadable or
    // larger than the limits allow (whatever size it declares).
    bool read(const QString& name, QByteArray* out, QString* why)
    {
        out->clear();
        const QByteArray n = name.toUtf8();
        why->clear();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, n.constData(), ZIP_FL_NOCASE, &st) != 0) {
            *why = QStringLiteral("missing part %1").arg(name);
            return false;
        }
        const qint64 limit = std::min(g_entryLimit, g_workbookLimit - unpacked);
        if ((st.valid & ZIP_STAT_SIZE) && st.size > quint64(std::max<qint64>(limit, 0))) {
            *why = QStringLiteral("part %1 is too large").arg(name);
            return false;
        }
        zip_file_t* f = zip_fopen(zip, n.constData(), ZIP_FL_NOCASE);
        if (!f) {
            *why = QStringLiteral("cannot read part %1: %2")
                       .arg(name, QString::fromUtf8(zip_strerror(zip)));
            return false;
        }
        char piece[64 * 1024];
        bool ok = true;
        for (;;) {
            const zip_int64_t got = zip_fread(f, piece, sizeof piece);
            if (got < 0) {
                *why = QStringLiteral("cannot read part %1: %2")
                           .arg(name, QString::fromUtf8(zip_file_strerror(f)));
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (out->size() + got > limit) {
                *why = QStringLiteral("part %1 is too large").arg(name);
                ok = false;
                break;
            }
            out->append(piece, qsizetype(got));
        }
        zip_fclose(f);
        if (!ok) {
            out->clear();
            return false;
        }
        unpacked += out->size();
        return true;
    }
};

namespace {

quint64 key(int row, int col)
{
    return (quint64(quint32(row)) << 32) | quint32(col);
}

// The text of a string item: its <t> elements in document order, rich-text runs joined,
// phonetic guides (<rPh>) left out. Walked without recursion.
void collectText(const pugi::xml_node& item, QString* out)
{
    pugi::xml_node node = item.first_child();
    while (node) {
        const char* name = node.name();
        bool descend = false;
        if (std::strcmp(name, "t") == 0)
            *out += QString::fromUtf8(node.child_value());
        else if (node.type() == pugi::node_element && std::strcmp(name, "rPh") != 0)
            descend = bool(node.first_child());
        if (descend) {
            node = node.first_child();
            continue;
        }
        while (node && node != item && !node.next_sibling())
            node = node.parent();
        if (!node || node == item)
            break;
        node = node.next_sibling();
    }
}

// The deepest element nesting of the document, counted without recursion; stops counting once
// past the limit.
int depth(const pugi::xml_document& doc)
{
    int deepest = 0;
    int level = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.first_child()) {
            node = node.first_child();
            deepest = std::max(deepest, ++level);
            if (deepest > g_depthLimit)
                break;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --level;
        }
        if (node)
            node = node.next_sibling();
    }
    return deepest;
}

bool parse(pugi::xml_document* doc, const QByteArray& bytes, const QString& part, QString* why)
{
    if (bytes.count('<') > kTagLimit) {
        *why = QStringLiteral("part %1 holds too many elements").arg(part);
        return false;
    }
    const pugi::xml_parse_result r = doc->load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!r) {
        *why = QStringLiteral("part %1 is not valid XML: %2")
                   .arg(part, QString::fromUtf8(r.description()));
        return false;
    }
    if (depth(*doc) > g_depthLimit) {
        doc->reset();
        *why = QStringLiteral("part %1 is nested too deeply").arg(part);
        return false;
    }
    return true;
}

} // namespace

Reader::Reader() = default;
Reader::~Reader() = default;

bool Reader::fail(const QString& why)
{
    m_error = why;
    m_zip.reset();
    m_sheetNames.clear();
    m_sheetPaths.clear();
    m_shared.clear();
    m_cells.clear();
    m_current = -1;
    m_rows = m_cols = 0;
    return false;
}

bool Reader::open(const QString& path)
{
    fail(QString());
    if (!QFile::exists(path))
        return fail(QStringLiteral("file not found: %1").arg(path));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return fail(QStringLiteral("not a workbook: %1").arg(path));
    m_zip = std::make_unique<Archive>();
    m_zip->zip = z;

    QByteArray bytes;
    QString why;
    // An optional part may be missing, but one that is there must read and parse.
    auto load = [&](const QString& part, pugi::xml_document* doc) {
        return m_zip->read(part, &bytes, &why) && parse(doc, bytes, part, &why);
    };
    const QString relsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
    pugi::xml_document rels;
    QHash<QString, QString> targets;
    if (m_zip->has(relsPart)) {
        if (!load(relsPart, &rels))
            return fail(QStringLiteral("not a readable workbook: %1 (%2)").arg(path, why));
        for (pugi::xml_node r : child(rels, "Relationships").children()) {
            QString target = QString::fromUtf8(r.attribute("Target").value());
            target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(QString::fromUtf8(r.attribute("Id").value()), target);
        }
    }
    rels.reset();

    pugi::xml_document book;
    if (!load(QStringLiteral("xl/workbook.xml"), &book))
        return fail(QStringLiteral("not a readable workbook: %1 (%2)").arg(path, why));
    int n = 0;
    for (pugi::xml_node s : child(child(book, "workbook"), "sheets").children()) {
        ++n;
        QString id;
        for (pugi::xml_attribute a : s.attributes()) {
            const char* an = a.name();
            const char* colon = std::strchr(an, ':');
            if (colon && std::strcmp(colon + 1, "id") == 0)
                id = QString::fromUtf8(a.value());
        }
        m_sheetNames << QString::fromUtf8(s.attribute("name").value());
        m_sheetPaths << targets.value(id, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
    }
    if (m_sheetNames.isEmpty())
        return fail(QStringLiteral("the workbook has no sheet: %1").arg(path));
    book.reset();

    const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
    if (m_zip->has(stringsPart)) {
        pugi::xml_document strings;
        if (!load(stringsPart, &strings))
            return fail(QStringLiteral("not a readable workbook: %1 (%2)").arg(path, why));
        for (pugi::xml_node si : child(strings, "sst").children()) {
            QString text;
            collectText(si, &text);
            m_shared << text;
        }
    }
    if (!loadSheet(0)) {
        const QString error = m_error;
        return fail(QStringLiteral("%1: %2").arg(path, error));
    }
    return true;
}

QStringList Reader::sheetNames() const
{
    return m_sheetNames;
}

bool Reader::selectSheet(int index)
{
    if (!m_zip || index < 0 || index >= m_sheetNames.size())
        return false;
    return loadSheet(index);
}

bool Reader::selectSheet(const QString& name)
{
    for (int i = 0; i < m_sheetNames.size(); ++i)
        if (m_sheetNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return selectSheet(i);
    return false;
}

bool Reader::loadSheet(int index)
{
    m_cells.clear();
    m_rows = m_cols = 0;
    m_current = -1;
    QByteArray bytes;
    QString why;
    pugi::xml_document doc;
    // Only the sheet in hand counts against the workbook's limit, whichever sheets came before.
    const qint64 unpacked = m_zip->unpacked;
    const auto restore = qScopeGuard([&] { m_zip->unpacked = unpacked; });
    if (!m_zip->read(m_sheetPaths[index], &bytes, &why) ||
        !parse(&doc, bytes, m_sheetPaths[index], &why)) {
        m_error = QStringLiteral("cannot read sheet \"%1\": %2").arg(m_sheetNames[index], why);
        return false;
    }
    bytes = QByteArray();
    // A row or column past the sheet's edge would have callers walk billions of empty rows.
    auto outside = [&] {
        m_cells.clear();
        m_rows = m_cols = 0;
        m_current = -1;
        m_error =
            QStringLiteral("sheet \"%1\" has a cell outside the sheet").arg(m_sheetNames[index]);
        return false;
    };
    m_current = index;
    int row = -1;
    for (pugi::xml_node r : child(child(doc, "worksheet"), "sheetData").children()) {
        if (std::strcmp(localName(r), "row") != 0)
            continue;
        const int rn = r.attribute("r").as_int(0);
        row = rn > 0 ? rn - 1 : row + 1;
        if (row >= kMaxRows)
            return outside();
        int col = -1;
        for (pugi::xml_node c : r.children()) {
            if (std::strcmp(localName(c), "c") != 0)
                continue;
            int cr = row;
            int cc = col + 1;
            const char* ref = c.attribute("r").value();
            if (*ref && !parseCellName(QString::fromUtf8(ref), &cr, &cc)) {
                cr = row;
                cc = col + 1;
            }
            col = cc;
            if (cr >= kMaxRows || cc >= kMaxColumns)
                return outside();
            const QString type = QString::fromUtf8(c.attribute("t").value());
            const pugi::xml_node v = child(c, "v");
            const QString value = QString::fromUtf8(v.child_value());
            Cell cell;
            if (type == u"s") {
                bool ok = false;
                const int i = value.toInt(&ok);
                if (ok && i >= 0 && i < m_shared.size()) {
                    cell.type = Cell::Type::Text;
                    cell.text = m_shared[i];
                }
            } else if (type == u"inlineStr") {
                cell.type = Cell::Type::Text;
                collectText(child(c, "is"), &cell.text);
            } else if (type == u"str" || type == u"d") {
                cell.type = Cell::Type::Text;
                cell.text = value;
            } else if (type == u"b") {
                cell.type = Cell::Type::Boolean;
                cell.number = value.toInt() != 0 ? 1 : 0;
                cell.text = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"e") {
                cell.type = Cell::Type::Error;
                cell.text = value;
            } else if (!v.empty()) {
                bool ok = false;
                cell.number = value.toDouble(&ok);
                if (ok)
                    cell.type = Cell::Type::Number;
            }
            if (cell.type == Cell::Type::Empty ||
                (cell.type == Cell::Type::Text && cell.text.isEmpty()))
                continue;
            m_cells.insert(key(cr, cc), cell);
            m_rows = std::max(m_rows, cr + 1);
            m_cols = std::max(m_cols, cc + 1);
        }
    }
    return true;
}

Reader::Cell Reader::cell(int row, int col) const
{
    return m_cells.value(key(row, col));
}

QString Reader::text(int row, int col) const
{
    const Cell c = cell(row, col);
    return c.type == Cell::Type::Number ? numberText(c.number) : c.text;
}

QString Reader::text(const QString& ref) const
{
    int row = 0;
    int col = 0;
    return parseCellName(ref, &row, &col) ? text(row, col) : QString();
}

void Reader::setLimits(qint64 entryBytes, qint64 workbookBytes)
{
    g_entryLimit = entryBytes > 0 ? entryBytes : kEntryLimit;
    g_workbookLimit = workbookBytes > 0 ? workbookBytes : kWorkbookLimit;
}

QString Reader::numberText(double value)
{
    // Fifteen significant digits, as the spreadsheet program keeps them.
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

} // namespace xlsx

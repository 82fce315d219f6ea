#include "Reader.h"

#include "Workbook.h"

#include <QFile>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>

namespace xlsx {

struct Reader::Archive
{
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }

    // The entry's bytes; false when it is missing or unreadable.
    bool read(const QString& name, QByteArray* out) const
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, n.constData(), ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return false;
        zip_file_t* f = zip_fopen(zip, n.constData(), ZIP_FL_NOCASE);
        if (!f)
            return false;
        out->resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(f, out->data(), st.size);
        zip_fclose(f);
        return got == zip_int64_t(st.size);
    }
};

namespace {

quint64 key(int row, int col)
{
    return (quint64(quint32(row)) << 32) | quint32(col);
}

// The text of a string item: its <t> elements in order, rich-text runs joined, phonetic
// guides (<rPh>) left out.
void collectText(const pugi::xml_node& node, QString* out)
{
    for (pugi::xml_node child : node.children()) {
        const char* name = child.name();
        if (std::strcmp(name, "t") == 0)
            *out += QString::fromUtf8(child.child_value());
        else if (std::strcmp(name, "rPh") != 0 && child.type() == pugi::node_element)
            collectText(child, out);
    }
}

// Element names may carry a namespace prefix (x:row) in files from other writers.
const char* localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node c : node.children())
        if (std::strcmp(localName(c), name) == 0)
            return c;
    return {};
}

bool parse(pugi::xml_document* doc, const QByteArray& bytes)
{
    return bool(doc->load_buffer(bytes.constData(), size_t(bytes.size())));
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
    pugi::xml_document rels;
    QHash<QString, QString> targets;
    if (m_zip->read(QStringLiteral("xl/_rels/workbook.xml.rels"), &bytes) && parse(&rels, bytes)) {
        for (pugi::xml_node r : child(rels, "Relationships").children()) {
            QString target = QString::fromUtf8(r.attribute("Target").value());
            target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(QString::fromUtf8(r.attribute("Id").value()), target);
        }
    }

    pugi::xml_document book;
    if (!m_zip->read(QStringLiteral("xl/workbook.xml"), &bytes) || !parse(&book, bytes))
        return fail(QStringLiteral("not a workbook: %1").arg(path));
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

    pugi::xml_document strings;
    if (m_zip->read(QStringLiteral("xl/sharedStrings.xml"), &bytes) && parse(&strings, bytes)) {
        for (pugi::xml_node si : child(strings, "sst").children()) {
            QString text;
            collectText(si, &text);
            m_shared << text;
        }
    }
    return loadSheet(0);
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
    pugi::xml_document doc;
    if (!m_zip->read(m_sheetPaths[index], &bytes) || !parse(&doc, bytes)) {
        m_error = QStringLiteral("cannot read sheet \"%1\"").arg(m_sheetNames[index]);
        return false;
    }
    m_current = index;
    int row = -1;
    for (pugi::xml_node r : child(child(doc, "worksheet"), "sheetData").children()) {
        if (std::strcmp(localName(r), "row") != 0)
            continue;
        const int rn = r.attribute("r").as_int(0);
        row = rn > 0 ? rn - 1 : row + 1;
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
            if (cell.type == Cell::Type::Empty || (cell.type == Cell::Type::Text && cell.text.isEmpty()))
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

QString Reader::numberText(double value)
{
    // Fifteen significant digits, as the spreadsheet program keeps them.
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

} // namespace xlsx

/*
 * Unpacks an .xlsx file into memory with libzip, changes cells in its sheet XML with pugixml and
 * packs the result as a new file. open() loads the parts and uses the workbook part and its
 * relationships to map sheet names to parts, selecting the first sheet. The setters only record
 * edits under the selected sheet's path, so selectSheet() has to come before the edits meant for
 * another sheet. saveAs() applies them to a copy of the parts, drops stored formula results,
 * requests a full calculation on load and renames the finished file into place.
 */
#include "WorkbookTemplate.h"
#include "XmlNames.h"

#include "Workbook.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace xlsx {

namespace {

// A template is a small file; anything larger is refused before it is unpacked.
constexpr qint64 kTemplateLimit = qint64(64) << 20;

// By default pugixml drops text made only of white space. The extra flag keeps it where it is an
// element's sole content, so a string of a single space survives being parsed and saved again.
bool parse(pugi::xml_document* doc, const QByteArray& bytes)
{
    return bool(doc->load_buffer(bytes.constData(), size_t(bytes.size()),
                                 pugi::parse_default | pugi::parse_ws_pcdata_single));
}

QByteArray serialize(const pugi::xml_document& doc)
{
    // Raw format adds no indentation or line breaks, which could otherwise end up as content. The
    // parse flags do not keep the XML declaration, so save() writes a new one.
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string s = out.str();
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The row takes the high half, so a QMap with these keys runs by row and then by column. Row 2,
// column 3 gives (2 << 32) | 3, which applyEdits() takes apart again.
quint64 key(int row, int col)
{
    return (quint64(quint32(row)) << 32) | quint32(col);
}

// The cell's value replaced: a number, an inline text, or nothing; its format stays.
void putValue(pugi::xml_node c, const QVariant& value)
{
    // All children go, a formula included, so dropFormulaResults() later finds no formula here and
    // leaves the new value alone.
    while (c.first_child())
        c.remove_child(c.first_child());
    // The old type would make readers misread the new content: a number left with type "s" would
    // be taken as an index into the shared strings. A cell without this attribute is a number.
    c.remove_attribute("t");
    if (!value.isValid())
        return;
    if (value.typeId() == QMetaType::Double) {
        // 17 significant digits are enough for any double to read back as exactly the same value.
        c.append_child("v").text().set(
            QString::number(value.toDouble(), 'g', 17).toUtf8().constData());
        return;
    }
    // The text goes into the cell itself, so the shared string table needs no change.
    c.append_attribute("t") = "inlineStr";
    pugi::xml_node t = c.append_child("is").append_child("t");
    // Keeps readers from trimming spaces at the start or end of the text.
    t.append_attribute("xml:space") = "preserve";
    t.text().set(value.toString().toUtf8().constData());
}

// Finds or creates the row and the cell for each edit. Rows and cells must stay in ascending order
// in the file, so a new one goes before the first with a higher number, or at the end when there
// is none.
void applyEdits(pugi::xml_node sheetData, const QMap<quint64, QVariant>& edits)
{
    for (auto e = edits.cbegin(); e != edits.cend(); ++e) {
        const int row = int(e.key() >> 32);
        const int col = int(e.key() & 0xFFFFFFFFu);
        const int rowNumber = row + 1;
        pugi::xml_node r;
        pugi::xml_node before;
        for (pugi::xml_node n : sheetData.children()) {
            if (std::strcmp(localName(n), "row") != 0)
                continue;
            // A row without a number counts as 0, which is below any rowNumber, so the search
            // passes over it.
            const int number = n.attribute("r").as_int(0);
            if (number == rowNumber) {
                r = n;
                break;
            }
            if (number > rowNumber) {
                before = n;
                break;
            }
        }
        if (!r) {
            r = before ? sheetData.insert_child_before("row", before)
                       : sheetData.append_child("row");
            r.append_attribute("r") = rowNumber;
        }
        // The columns the row covers are only a hint for readers; a stale one misleads them.
        r.remove_attribute("spans");
        const QString ref = cellName(row, col);
        pugi::xml_node c;
        pugi::xml_node next;
        for (pugi::xml_node n : r.children()) {
            if (std::strcmp(localName(n), "c") != 0)
                continue;
            int cr = 0;
            int cc = 0;
            if (!parseCellName(QString::fromUtf8(n.attribute("r").value()), &cr, &cc))
                continue;
            if (cc == col) {
                c = n;
                break;
            }
            if (cc > col) {
                next = n;
                break;
            }
        }
        if (!c) {
            // With cells A5 and D5 present, an edit of column 1 stops at D5 and puts B5 before it.
            c = next ? r.insert_child_before("c", next) : r.append_child("c");
            c.append_attribute("r") = ref.toUtf8().constData();
        }
        putValue(c, e.value());
    }
}

// Formulas keep no stored result: the spreadsheet program computes them when it opens the file.
void dropFormulaResults(pugi::xml_node sheetData)
{
    for (pugi::xml_node r : sheetData.children()) {
        for (pugi::xml_node c : r.children()) {
            // Cells without a formula hold plain data and must keep their values.
            if (!child(c, "f"))
                continue;
            while (pugi::xml_node v = child(c, "v"))
                c.remove_child(v);
            // The type described the result just removed, so it goes with it.
            c.remove_attribute("t");
        }
    }
}

} // namespace

bool WorkbookTemplate::fail(const QString& why)
{
    m_error = why;
    return false;
}

// Returns -1 when no part has that name. Case is ignored, so a part is found even when its name is
// written in another case than the one asked for.
int WorkbookTemplate::partIndex(const QString& name) const
{
    for (int i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool WorkbookTemplate::open(const QString& path)
{
    // All state of an earlier workbook goes first, its pending edits included, so they cannot land
    // in the new one.
    m_parts.clear();
    m_sheetNames.clear();
    m_sheetPaths.clear();
    m_sheet.clear();
    m_edits.clear();
    m_error.clear();
    if (!QFile::exists(path))
        return fail(QStringLiteral("file not found: %1").arg(path));
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return fail(QStringLiteral("not a workbook: %1").arg(path));
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Without a name an entry could not be found again or written back, so the whole file is
        // refused.
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            zip_discard(zip);
            return fail(QStringLiteral("not a readable workbook: %1").arg(path));
        }
        Part part;
        part.name = QString::fromUtf8(st.name);
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!f) {
            zip_discard(zip);
            return fail(QStringLiteral("cannot read part %1 of %2").arg(part.name, path));
        }
        char piece[64 * 1024];
        bool ok = true;
        for (;;) {
            const zip_int64_t got = zip_fread(f, piece, sizeof piece);
            // The limit covers the bytes unpacked from all parts together and is tested before
            // each piece is kept. Passing it and a read error both end in the same message below.
            if (got < 0 || total + got > kTemplateLimit) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            part.data.append(piece, qsizetype(got));
            total += got;
        }
        zip_fclose(f);
        if (!ok) {
            zip_discard(zip);
            return fail(QStringLiteral("cannot read part %1 of %2").arg(part.name, path));
        }
        m_parts.append(part);
    }
    // The archive was only read, so it is dropped without writing; from here on everything comes
    // from m_parts.
    zip_discard(zip);

    QHash<QString, QString> targets;
    const int rels = partIndex(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (rels >= 0) {
        pugi::xml_document doc;
        if (!parse(&doc, m_parts[rels].data))
            return fail(QStringLiteral("not a readable workbook: %1").arg(path));
        for (pugi::xml_node r : child(doc, "Relationships").children()) {
            QString target = QString::fromUtf8(r.attribute("Target").value());
            // A target is either absolute within the package or relative to the xl folder, while
            // part names have no leading slash. "/xl/worksheets/sheet1.xml" and
            // "worksheets/sheet1.xml" both become "xl/worksheets/sheet1.xml".
            target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(QString::fromUtf8(r.attribute("Id").value()), target);
        }
    }
    const int book = partIndex(QStringLiteral("xl/workbook.xml"));
    pugi::xml_document doc;
    if (book < 0 || !parse(&doc, m_parts[book].data))
        return fail(QStringLiteral("not a readable workbook: %1").arg(path));
    int n = 0;
    for (pugi::xml_node s : child(child(doc, "workbook"), "sheets").children()) {
        ++n;
        QString id;
        for (pugi::xml_attribute a : s.attributes()) {
            // The relationship id is matched by its local name, as the prefix is the writer's
            // choice. The colon is required, so the sheet's own sheetId attribute is not taken for
            // it.
            const char* colon = std::strchr(a.name(), ':');
            if (colon && std::strcmp(colon + 1, "id") == 0)
                id = QString::fromUtf8(a.value());
        }
        m_sheetNames << QString::fromUtf8(s.attribute("name").value());
        // When the id leads to no relationship, the customary name by position is assumed: the
        // second sheet gets "xl/worksheets/sheet2.xml".
        m_sheetPaths << targets.value(id, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
    }
    if (m_sheetNames.isEmpty())
        return fail(QStringLiteral("the workbook has no sheet: %1").arg(path));
    m_sheet = m_sheetPaths.first();
    return true;
}

// When no name matches, the selection stays as it was. Edits already made to another sheet are
// kept, as they are stored by sheet path.
bool WorkbookTemplate::selectSheet(const QString& name)
{
    for (int i = 0; i < m_sheetNames.size(); ++i) {
        if (m_sheetNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            m_sheet = m_sheetPaths[i];
            return true;
        }
    }
    return false;
}

void WorkbookTemplate::setText(int row, int col, const QString& text)
{
    // One edit is kept for each cell: a later setText(), setNumber() or clear() of the same cell
    // replaces it.
    m_edits[m_sheet].insert(key(row, col), QVariant(text));
}

void WorkbookTemplate::setNumber(int row, int col, double value)
{
    m_edits[m_sheet].insert(key(row, col), QVariant(value));
}

void WorkbookTemplate::clear(int row, int col)
{
    // The invalid QVariant is itself an edit that tells putValue() to empty the cell; merely
    // removing the entry would leave the template's value in place.
    m_edits[m_sheet].insert(key(row, col), QVariant());
}

bool WorkbookTemplate::saveAs(const QString& path)
{
    m_error.clear();
    if (m_parts.isEmpty())
        return fail(QStringLiteral("no workbook is open"));
    // Work is done on a copy, and the edits are not used up, so saveAs() can be called again, with
    // more edits if wanted, and starts from the template each time.
    QList<Part> parts = m_parts;

    // The sheets: the cells written, the formulas' results dropped.
    for (Part& part : parts) {
        // Each sheet is handled, not only the edited ones, because formulas on other sheets may
        // depend on the cells written.
        if (!m_sheetPaths.contains(part.name, Qt::CaseInsensitive))
            continue;
        pugi::xml_document doc;
        if (!parse(&doc, part.data))
            return fail(QStringLiteral("part %1 is not valid XML").arg(part.name));
        pugi::xml_node sheet = child(doc, "worksheet");
        pugi::xml_node data = child(sheet, "sheetData");
        if (!data)
            data = sheet.append_child("sheetData");
        for (auto e = m_edits.cbegin(); e != m_edits.cend(); ++e) {
            // The path in the relationships and the part's name in the archive may differ in case,
            // so the edits cannot simply be looked up by key.
            if (e.key().compare(part.name, Qt::CaseInsensitive) == 0)
                applyEdits(data, e.value());
        }
        dropFormulaResults(data);
        part.data = serialize(doc);
    }

    // The workbook calculates everything when it is opened; the order of calculation kept from
    // the template would name cells that now hold values, so it goes.
    const QString chain = QStringLiteral("xl/calcChain.xml");
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (int i = int(parts.size()) - 1; i >= 0; --i) {
        if (parts[i].name.compare(chain, Qt::CaseInsensitive) == 0)
            parts.removeAt(i);
    }
    for (Part& part : parts) {
        const bool isBook =
            part.name.compare(QStringLiteral("xl/workbook.xml"), Qt::CaseInsensitive) == 0;
        // The relationships and the content types both name the chain's part; with the part gone,
        // their entries must go too.
        const bool isRels = part.name.compare(QStringLiteral("xl/_rels/workbook.xml.rels"),
                                              Qt::CaseInsensitive) == 0;
        const bool isTypes = part.name == QStringLiteral("[Content_Types].xml");
        if (!isBook && !isRels && !isTypes)
            continue;
        pugi::xml_document doc;
        if (!parse(&doc, part.data))
            return fail(QStringLiteral("part %1 is not valid XML").arg(part.name));
        if (isBook) {
            pugi::xml_node book = child(doc, "workbook");
            pugi::xml_node calc = child(book, "calcPr");
            if (!calc) {
                // calcPr follows the sheets and the defined names.
                pugi::xml_node after = child(book, "sheets");
                // The names stand in the order the file format prescribes, so the last one found
                // is the right neighbour: with sheets and definedNames present, calcPr goes after
                // definedNames.
                for (const char* name : {"functionGroups", "externalReferences", "definedNames"}) {
                    if (pugi::xml_node n = child(book, name))
                        after = n;
                }
                const QByteArray bookName = book.name();
                const qsizetype colon = bookName.indexOf(':');
                // The new element takes the workbook element's prefix so that it falls in the same
                // namespace: "x:workbook" leads to "x:calcPr".
                const QByteArray name =
                    colon < 0 ? QByteArray("calcPr") : bookName.left(colon + 1) + "calcPr";
                calc = after ? book.insert_child_after(name.constData(), after)
                             : book.append_child(name.constData());
            }
            // Assigning to a missing attribute does nothing in pugixml, so it is added first.
            if (!calc.attribute("fullCalcOnLoad"))
                calc.append_attribute("fullCalcOnLoad");
            calc.attribute("fullCalcOnLoad") = "1";
        } else {
            // The parse flags keep neither the declaration nor comments, so the first child is the
            // root element.
            pugi::xml_node root = doc.first_child();
            for (pugi::xml_node n = root.first_child(); n;) {
                // Removing n destroys it, so its sibling has to be fetched beforehand.
                const pugi::xml_node next = n.next_sibling();
                const QString target = QString::fromUtf8(n.attribute("Target").value());
                const QString partName = QString::fromUtf8(n.attribute("PartName").value());
                // Relationships carry a Target, which may be relative, so its end is compared;
                // content types carry an absolute PartName. An attribute that is absent reads as
                // an empty text and does not match.
                if (target.endsWith(QStringLiteral("calcChain.xml"), Qt::CaseInsensitive) ||
                    partName.compare(QStringLiteral("/xl/calcChain.xml"), Qt::CaseInsensitive) == 0)
                    root.remove_child(n);
                n = next;
            }
        }
        part.data = serialize(doc);
    }

    // The temporary file lies in the target's own folder, so the rename at the end stays within
    // one file system. Until then an existing target is untouched.
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    int err = 0;
    zip_t* zip =
        zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        return fail(QStringLiteral("cannot create %1").arg(path));
    for (const Part& part : parts) {
        // The last argument leaves the bytes in our ownership, and libzip reads them only in
        // zip_close(). The parts must therefore stay alive and unchanged until then.
        zip_source_t* source =
            zip_source_buffer(zip, part.data.constData(), zip_uint64_t(part.data.size()), 0);
        if (!source || zip_file_add(zip, part.name.toUtf8().constData(), source,
                                    ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it is
            // still ours to free.
            if (source)
                zip_source_free(source);
            // The message belongs to the archive, so it is copied before the archive is discarded.
            const QString why = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            QFile::remove(temporary);
            return fail(QStringLiteral("cannot write %1: %2").arg(path, why));
        }
    }
    // The file is actually written here, so errors such as a full disk show up at this point.
    // After a failed close the archive is still open and has to be discarded.
    if (zip_close(zip) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        QFile::remove(temporary);
        return fail(QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return true;
}

} // namespace xlsx

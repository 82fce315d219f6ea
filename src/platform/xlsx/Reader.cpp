/*
 * Reads an xlsx workbook out of its zip container and answers lookups of cell values. Opening
 * parses the small parts into trees to learn the sheets' names and paths, then streams the shared
 * strings and the first sheet; selecting another sheet streams that one in place of the last. Kept
 * cells form one vector sorted by row and column, with an index of row starts that lookups bisect.
 * The shared strings must be loaded before a sheet, since a cell's string index is checked against
 * them as the cell is stored.
 */
#include "Reader.h"
#include "XmlNames.h"

#include "Workbook.h"

#include <QFile>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace xlsx {

namespace {

// What a workbook may unpack to. A crafted entry may declare (or inflate to) any size, so the
// bytes are counted as they arrive. The workbook's small parts (its sheet list, its relations)
// are parsed whole into a tree, which costs some fifty bytes a tag: their tags are counted before
// they are parsed. The sheets and the string table are streamed and bounded by what they hold
// (Reader::kMaxCells, Reader::kMaxTextChars); their bytes only bound how long a reading may take.
constexpr qint64 kEntryLimit = qint64(64) << 20;
constexpr qint64 kStreamLimit = qint64(4) << 30;
// Five GiB: one streamed part at its full limit still leaves 1 GiB for the others.
constexpr qint64 kWorkbookLimit = kStreamLimit + (qint64(1) << 30);
// At the fifty bytes a tag reckoned above, six million come to about 300 MB of tree.
constexpr qsizetype kTagLimit = 6'000'000;
constexpr int kMaxRows = 1048576;
// Column indexes stay below 2^14, so they fit the low 16 bits of Stored::colAndType with the kind
// above them.
constexpr int kMaxColumns = 16384;
// The limits in force, shared by every Reader in the process; setLimits() changes them and falls
// back to the constants above.
qint64 g_entryLimit = kEntryLimit;
qint64 g_streamLimit = kStreamLimit;
qint64 g_workbookLimit = kWorkbookLimit;
qint64 g_cellLimit = Reader::kMaxCells;
// Real workbooks nest a few levels; the document is refused long before a walk could get deep.
int g_depthLimit = 64;

} // namespace

// Owns the libzip handle and does all reading of entries, so the byte limits are applied in one
// place, stream().
struct Reader::Archive
{
    zip_t* zip = nullptr;
    qint64 unpacked = 0; // bytes read from every entry so far

    // Ignores letter case just as stream() does, so a part found here is also found when it is
    // read.
    bool has(const QString& name) const
    {
        return zip_name_locate(zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    ~Archive()
    {
        // Discard closes the archive without writing; it was opened read-only.
        if (zip)
            zip_discard(zip);
    }

    // The entry's bytes, read in pieces; false with *why set when it is missing, unreadable or
    // larger than the limits allow (whatever size it declares).
    bool read(const QString& name, QByteArray* out, QString* why)
    {
        out->clear();
        bool large = false;
        const auto append = [out](const QByteArray& piece, qint64) {
            out->append(piece);
            return true;
        };
        if (stream(name, g_entryLimit, append, why, &large))
            return true;
        // Drops the pieces gathered before the failure, so the caller is not left with half a
        // part.
        out->clear();
        return false;
    }

    // The entry's bytes handed to take a piece at a time (take returns false to stop, having
    // set *why); false with *why set when it is missing, unreadable or over the limits (partLimit
    // and what is left of the workbook's). *large is set when it was over them.
    bool stream(const QString& name, qint64 partLimit,
                const std::function<bool(const QByteArray&, qint64 total)>& take, QString* why,
                bool* large)
    {
        const QByteArray n = name.toUtf8();
        why->clear();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, n.constData(), ZIP_FL_NOCASE, &st) != 0) {
            *why = QStringLiteral("missing part %1").arg(name);
            return false;
        }
        // The tighter of the part's own limit and what the workbook has left: with 2 of 5 GiB
        // unpacked, a 4 GiB part limit becomes 3 GiB.
        const qint64 limit = std::min(partLimit, g_workbookLimit - unpacked);
        // The remainder can be negative if setLimits() lowered the workbook limit after bytes were
        // counted; cast to unsigned it would pass for a huge limit, hence the floor at 0. The
        // declared size only allows an early refusal, the loop below counts the real bytes.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > quint64(std::max<qint64>(limit, 0))) {
            *why = QStringLiteral("part %1 is too large").arg(name);
            *large = true;
            return false;
        }
        // Only passed on to take, for showing progress; 0 means the archive declares no size.
        const qint64 total = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        zip_file_t* f = zip_fopen(zip, n.constData(), ZIP_FL_NOCASE);
        if (!f) {
            *why = QStringLiteral("cannot read part %1: %2")
                       .arg(name, QString::fromUtf8(zip_strerror(zip)));
            return false;
        }
        const auto close = qScopeGuard([f] { zip_fclose(f); });
        QByteArray piece(256 * 1024, Qt::Uninitialized);
        qint64 read = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(f, piece.data(), zip_uint64_t(piece.size()));
            if (got < 0) {
                *why = QStringLiteral("cannot read part %1: %2")
                           .arg(name, QString::fromUtf8(zip_file_strerror(f)));
                return false;
            }
            // Tested before the piece is counted or handed over, so take does not see bytes past
            // the limit. A part of exactly the limit passes.
            if (read + got > limit) {
                *why = QStringLiteral("part %1 is too large").arg(name);
                *large = true;
                return false;
            }
            read += got;
            unpacked += got;
            // The last call has no bytes: the document ends.
            if (!take(got == 0 ? QByteArray() : QByteArray(piece.constData(), qsizetype(got)),
                      total))
                return false;
            // Reached only after take has had its empty piece and accepted it, so a consumer can
            // still refuse a document that ends too early.
            if (got == 0)
                return true;
        }
    }
};

namespace {

// The deepest element nesting of the document, counted without recursion; stops counting once
// past the limit.
int depth(const pugi::xml_document& doc)
{
    // The outermost element is level 0 and a text node counts as a level: <a><b>x</b></a> gives 2.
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
        // Climbs to the nearest ancestor with a next sibling. From the last node it climbs past
        // the document itself, node becomes null and the outer loop ends.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --level;
        }
        if (node)
            node = node.next_sibling();
    }
    return deepest;
}

// Refuses in order of cost: tags are counted on the raw bytes before a tree exists, then pugixml
// parses, then the finished tree is measured. On false, *why names the part.
bool parse(pugi::xml_document* doc, const QByteArray& bytes, const QString& part, QString* why)
{
    // Closing tags count too, so <a></a> makes 2; the count is never below the number of elements.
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

namespace {

// The element's name without a namespace prefix (x:row).
QStringView localName(QStringView qualified)
{
    // The result is a view into the same characters and lives no longer than they do.
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Starts at 1 so that 0 can mean "nothing to keep" in loadSheet(). Shifted left by 16, the kind
// shares colAndType with the column.
enum Kind : quint32 { kNumber = 1, kBoolean, kSharedText, kOwnText, kErrorText };

// The pieces of a part through a stream reader: each token goes to token (false stops, *why set).
// Counts the nesting as it goes; the part ends with its outermost element.
class XmlPump
{
public:
    XmlPump(const QString& part, QString* why) : m_part(part), m_why(why)
    {
        // Prefixes are left unresolved, so qualifiedName() still carries them and localName()
        // strips them.
        m_xml.setNamespaceProcessing(false);
    }

    // Takes the pieces in order and then one empty piece that marks the end of input, just as
    // stream() hands them out. The depth given to token is 1 for the outermost element, and an
    // element's start and end carry the same depth.
    template <typename Token> bool feed(const QByteArray& piece, Token&& token)
    {
        if (m_done)
            return true;
        const bool last = piece.isEmpty();
        if (!last)
            m_xml.addData(piece);
        for (;;) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (t == QXmlStreamReader::Invalid) {
                // The stream reader reports this error whenever it runs out of data, even in the
                // middle of a tag, and carries on after the next addData(). It is a real error
                // only on the last piece.
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    if (!last)
                        return true;
                    // Nothing is missing once the outermost element has closed, even if the reader
                    // would accept more.
                    if (m_rootClosed)
                        return true;
                }
                *m_why =
                    QStringLiteral("part %1 is not valid XML: %2").arg(m_part, m_xml.errorString());
                return false;
            }
            if (t == QXmlStreamReader::EndDocument) {
                m_done = true;
                return true;
            }
            // With the limit at 64 the 64th level passes and the 65th is refused, before token
            // sees it.
            if (t == QXmlStreamReader::StartElement && ++m_depth > g_depthLimit) {
                *m_why = QStringLiteral("part %1 is nested too deeply").arg(m_part);
                return false;
            }
            if (!token(m_xml, t, m_depth))
                return false;
            // Lowered only after token has run, so that an end element reports the depth of its
            // start.
            if (t == QXmlStreamReader::EndElement && --m_depth == 0)
                m_rootClosed = true;
        }
    }

private:
    QXmlStreamReader m_xml;
    QString m_part;
    // Belongs to the caller and must outlive the pump.
    QString* m_why;
    int m_depth = 0;
    bool m_rootClosed = false;
    bool m_done = false;
};

// The text of a string item as it streams by: its <t> elements in document order, rich-text runs
// joined, phonetic guides (<rPh>) left out.
struct TextCollector
{
    QString text;
    int inT = 0;
    int inGuide = 0;

    // A <t> inside a guide is not counted: <t>ab</t><rPh><t>x</t></rPh> collects only "ab".
    void start(QStringView name)
    {
        if (name == u"rPh")
            ++inGuide;
        else if (name == u"t" && inGuide == 0)
            ++inT;
    }
    // The end of a <t> that start() skipped arrives here too, so neither counter may drop below 0.
    void end(QStringView name)
    {
        if (name == u"rPh")
            inGuide = std::max(0, inGuide - 1);
        else if (name == u"t" && inT > 0)
            --inT;
    }
    bool takes() const { return inT > 0 && inGuide == 0; }
};

// Whether chars of text are more than a workbook keeps; *why then says so of what.
bool tooMuchText(qint64 chars, const QString& what, QString* why)
{
    if (chars <= Reader::kMaxTextChars)
        return false;
    *why = QStringLiteral("%1 is too large: more than %2 characters")
               .arg(what)
               .arg(Reader::kMaxTextChars);
    return true;
}

bool parseRef(QStringView ref, int* row, int* col)
{
    return parseCellName(ref, row, col);
}

} // namespace

// Both are defined here because m_zip's deleter needs the complete Archive, which only this file
// defines.
Reader::Reader() = default;
Reader::~Reader() = default;

// Puts the reader back to holding no workbook, so a failed open() leaves nothing half loaded, and
// returns false so that callers can return the call itself. m_tooLarge is left alone, so it still
// tells why the open failed.
bool Reader::fail(const QString& why)
{
    m_error = why;
    m_zip.reset();
    m_sheetNames.clear();
    m_sheetPaths.clear();
    m_shared.clear();
    m_sharedChars = 0;
    m_cells.clear();
    m_rowStarts.clear();
    m_texts.clear();
    m_current = -1;
    m_rows = m_cols = 0;
    return false;
}

bool Reader::open(const QString& path)
{
    // Used here only to let go of the workbook opened before; the result is ignored.
    fail(QString());
    m_tooLarge = false;
    if (!QFile::exists(path))
        return fail(QStringLiteral("file not found: %1").arg(path));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return fail(QStringLiteral("not a workbook: %1").arg(path));
    // From here on the Archive owns the handle, and each later fail() closes it through m_zip.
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
    // Relation id to entry name, for finding each sheet's part below.
    QHash<QString, QString> targets;
    if (m_zip->has(relsPart)) {
        if (!load(relsPart, &rels))
            return fail(QStringLiteral("not a readable workbook: %1 (%2)").arg(path, why));
        for (pugi::xml_node r : child(rels, "Relationships").children()) {
            QString target = QString::fromUtf8(r.attribute("Target").value());
            // A target with a leading slash counts from the archive's root, others from xl/:
            // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
            // "xl/worksheets/sheet1.xml".
            target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(QString::fromUtf8(r.attribute("Id").value()), target);
        }
    }
    // Frees this tree before the next one is built.
    rels.reset();

    pugi::xml_document book;
    if (!load(QStringLiteral("xl/workbook.xml"), &book))
        return fail(QStringLiteral("not a readable workbook: %1 (%2)").arg(path, why));
    int n = 0;
    for (pugi::xml_node s : child(child(book, "workbook"), "sheets").children()) {
        ++n;
        QString id;
        // The relation id is found by its ":id" ending, because the file chooses the prefix
        // (usually r). The plain sheetId attribute has no colon and does not match.
        for (pugi::xml_attribute a : s.attributes()) {
            const char* an = a.name();
            const char* colon = std::strchr(an, ':');
            if (colon && std::strcmp(colon + 1, "id") == 0)
                id = QString::fromUtf8(a.value());
        }
        m_sheetNames << QString::fromUtf8(s.attribute("name").value());
        // A sheet whose id has no relation falls back to its position: the second becomes
        // xl/worksheets/sheet2.xml. Names and paths grow together, so one index serves both.
        m_sheetPaths << targets.value(id, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
    }
    if (m_sheetNames.isEmpty())
        return fail(QStringLiteral("the workbook has no sheet: %1").arg(path));
    book.reset();

    const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
    // Must come before loadSheet(). A workbook without this part is accepted; its m_shared stays
    // empty.
    if (m_zip->has(stringsPart) && !loadStrings(stringsPart))
        return fail(QStringLiteral("not a readable workbook: %1 (%2)").arg(path, m_error));
    if (!loadSheet(0)) {
        const QString error = m_error;
        return fail(QStringLiteral("%1: %2").arg(path, error));
    }
    return true;
}

// Appends each <si> to m_shared in document order, because cells refer to strings by position; an
// empty item still takes its place. On failure it only sets m_error, and open() adds the path and
// clears the rest.
bool Reader::loadStrings(const QString& part)
{
    QString why;
    XmlPump pump(part, &why);
    TextCollector item;
    bool inItem = false;
    auto token = [&](QXmlStreamReader& xml, QXmlStreamReader::TokenType t, int depth) {
        switch (t) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = localName(xml.qualifiedName());
            // Depth 2 means a direct child of the outermost element; an <si> deeper down starts no
            // new item.
            if (depth == 2 && name == u"si") {
                inItem = true;
                item = TextCollector();
            } else if (inItem) {
                item.start(name);
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = localName(xml.qualifiedName());
            if (inItem && depth == 2) {
                inItem = false;
                m_sharedChars += item.text.size();
                m_shared.push_back(std::move(item.text));
                item = TextCollector();
            } else if (inItem) {
                item.end(name);
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inItem && item.takes()) {
                // One run of text may arrive as several tokens, so it is appended.
                item.text += xml.text();
                // Adds the unfinished item to the finished ones, so a single huge string is
                // stopped while it is still growing.
                if (tooMuchText(m_sharedChars + item.text.size(), u"part "_s + part, &why)) {
                    m_tooLarge = true;
                    return false;
                }
            }
            break;
        default:
            break;
        }
        return true;
    };
    bool large = false;
    const bool read = m_zip->stream(
        part, g_streamLimit,
        [&](const QByteArray& piece, qint64) { return pump.feed(piece, token); }, &why, &large);
    // Two limits lead here: token sets m_tooLarge for too many characters, stream() sets large for
    // too many bytes.
    m_tooLarge = m_tooLarge || large;
    if (!read)
        m_error = why;
    return read;
}

QStringList Reader::sheetNames() const
{
    return m_sheetNames;
}

// A bad index leaves the sheet in hand untouched. A failed read does not, as loadSheet() empties
// it first, but the workbook stays open and another sheet can be selected.
bool Reader::selectSheet(int index)
{
    if (!m_zip || index < 0 || index >= m_sheetNames.size())
        return false;
    m_tooLarge = false;
    return loadSheet(index);
}

// Takes the first sheet whose name matches, letter case aside; without a match the sheet in hand
// stays.
bool Reader::selectSheet(const QString& name)
{
    for (int i = 0; i < m_sheetNames.size(); ++i) {
        // The sheet in hand is not read again.
        if (m_sheetNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i == m_current || selectSheet(i);
    }
    return false;
}

// Streams one sheet into m_cells, sorts it if needed and builds the row index. Needs an open m_zip
// and a valid index, which the callers see to. On failure m_current stays -1 and the size 0 by 0,
// so lookups find nothing.
bool Reader::loadSheet(int index)
{
    m_cells.clear();
    m_rowStarts.clear();
    m_texts.clear();
    m_rows = m_cols = 0;
    m_current = -1;
    QString why;
    // Only the sheet in hand counts against the workbook's limit, whichever sheets came before.
    const qint64 unpacked = m_zip->unpacked;
    const auto restore = qScopeGuard([&] { m_zip->unpacked = unpacked; });
    const QString& part = m_sheetPaths[index];
    XmlPump pump(part, &why);

    int sheetDataDepth = 0; // the depth of <sheetData> while in it
    int rowDepth = 0;       // the depth of the <row> in hand
    int cellDepth = 0;      // the depth of the <c> in hand
    // Zero-based position of the last row and cell seen; -1 makes the first one without an r
    // attribute land on 0.
    int row = -1;
    int col = -1;
    // Position of the cell in hand. It is kept apart from row because a cell's reference may name
    // another row than its <row> does.
    int cr = 0;
    int cc = 0;
    QString type;
    QString value;
    bool inValue = false;
    bool hasValue = false;
    bool inInline = false;
    TextCollector inlineText;
    // Characters of this sheet's own texts; together with m_sharedChars they must stay within
    // kMaxTextChars.
    qint64 ownChars = 0;
    // Holds while cells arrive in strictly rising order, which spares the sort below.
    bool sorted = true;
    // Tells the error message at the end that a position, not the content, stopped the reading.
    bool outside = false;

    // Runs at the end of each <c> and turns what was gathered into a Stored. A cell without a
    // usable value is dropped and later reads as empty; false is returned only when a limit is
    // passed.
    auto stored = [&]() -> bool {
        Stored cell{};
        cell.row = cr;
        quint32 kind = 0;
        if (type == u"s") {
            bool ok = false;
            const int i = QStringView(value).trimmed().toInt(&ok);
            // The value is an index into m_shared. One out of range, or one naming an empty
            // string, keeps no cell.
            if (ok && i >= 0 && size_t(i) < m_shared.size() && !m_shared[size_t(i)].isEmpty()) {
                kind = kSharedText;
                cell.text = i;
            }
        } else if (type == u"inlineStr" || type == u"str" || type == u"d" || type == u"e") {
            // Inline text was gathered from <is>, the other types have theirs in <v>. Moving is
            // fine, since the next <c> starts a fresh collector.
            QString text = type == u"inlineStr" ? std::move(inlineText.text) : value;
            if (!text.isEmpty()) {
                kind = type == u"e" ? kErrorText : kOwnText;
                ownChars += text.size();
                cell.text = qint64(m_texts.size());
                m_texts.push_back(std::move(text));
            }
        } else if (type == u"b") {
            kind = kBoolean;
            // A missing or unreadable value counts as 0, so the cell is FALSE and not empty.
            cell.number = QStringView(value).trimmed().toInt() != 0 ? 1 : 0;
        } else if (hasValue) {
            // A missing type and those not named above are read as a number; text that does not
            // parse keeps no cell.
            bool ok = false;
            cell.number = QStringView(value).trimmed().toDouble(&ok);
            if (ok)
                kind = kNumber;
        }
        if (kind == 0)
            return true;
        // Tested before the cell is added, so m_cells never exceeds the limit; ownChars already
        // includes this cell's text.
        if (qint64(m_cells.size()) >= g_cellLimit || m_sharedChars + ownChars > kMaxTextChars) {
            why = QStringLiteral("sheet \"%1\" is too large: more than %2 cells or %3 characters")
                      .arg(m_sheetNames[index])
                      .arg(g_cellLimit)
                      .arg(kMaxTextChars);
            m_tooLarge = true;
            return false;
        }
        // Column in the low 16 bits, kind above: shared text (3) in column C (2) gives 3 * 65536 +
        // 2 = 196610.
        cell.colAndType = quint32(cc) | (kind << 16);
        if (!m_cells.empty()) {
            const Stored& last = m_cells.back();
            // An equal position counts as unsorted too, because only the sorting branch removes
            // duplicates.
            if (last.row > cr || (last.row == cr && int(last.colAndType & 0xFFFF) >= cc))
                sorted = false;
        }
        m_cells.push_back(cell);
        return true;
    };

    // Tracks where it is by three depths, each 0 while outside its element, and tests the
    // innermost first. An element counts only as a direct child of the expected parent, so a <v>
    // or <row> elsewhere is passed over.
    auto token = [&](QXmlStreamReader& xml, QXmlStreamReader::TokenType t, int depth) {
        switch (t) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = localName(xml.qualifiedName());
            if (cellDepth > 0) {
                // Only the first <v> of a cell counts.
                if (depth == cellDepth + 1 && name == u"v" && !hasValue) {
                    inValue = true;
                    hasValue = true;
                } else if (depth == cellDepth + 1 && name == u"is" && !inInline) {
                    inInline = true;
                } else if (inInline) {
                    inlineText.start(name);
                }
            } else if (rowDepth > 0) {
                if (depth == rowDepth + 1 && name == u"c") {
                    cellDepth = depth;
                    cr = row;
                    // Without a reference, or with an unreadable one, a cell follows the one
                    // before it: after C5 comes D5.
                    cc = col + 1;
                    const QXmlStreamAttributes attributes = xml.attributes();
                    const QStringView ref = attributes.value(QLatin1StringView("r"));
                    if (!ref.isEmpty() && !parseRef(ref, &cr, &cc)) {
                        cr = row;
                        cc = col + 1;
                    }
                    col = cc;
                    if (cr >= kMaxRows || cc >= kMaxColumns) {
                        // why stays empty here; outside selects the message after the stream has
                        // stopped.
                        outside = true;
                        return false;
                    }
                    type = attributes.value(QLatin1StringView("t")).toString();
                    // Cleared for each cell, or one without a <v> would inherit the value of the
                    // cell before.
                    value.clear();
                    inValue = hasValue = inInline = false;
                    inlineText = TextCollector();
                }
            } else if (sheetDataDepth > 0) {
                if (depth == sheetDataDepth + 1 && name == u"row") {
                    rowDepth = depth;
                    bool ok = false;
                    const int rn = xml.attributes().value(QLatin1StringView("r")).toInt(&ok);
                    // The r attribute counts from 1: r="5" gives row 4, and a following row
                    // without one gives 5.
                    row = ok && rn > 0 ? rn - 1 : row + 1;
                    col = -1;
                    if (row >= kMaxRows) {
                        outside = true;
                        return false;
                    }
                }
            } else if (depth == 2 && name == u"sheetData") {
                sheetDataDepth = depth;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // An element's depth is at least 1, so the 0 that stands for "no cell open" never
            // matches.
            if (depth == cellDepth) {
                cellDepth = 0;
                if (!stored())
                    return false;
            } else if (cellDepth > 0) {
                const QStringView name = localName(xml.qualifiedName());
                if (depth == cellDepth + 1 && name == u"v")
                    inValue = false;
                else if (depth == cellDepth + 1 && name == u"is")
                    inInline = false;
                else if (inInline)
                    inlineText.end(name);
            } else if (depth == rowDepth) {
                rowDepth = 0;
            } else if (depth == sheetDataDepth) {
                sheetDataDepth = 0;
            }
            break;
        case QXmlStreamReader::Characters:
            if (inValue) {
                value += xml.text();
                // Checked as the text arrives, so an endless value is cut short; 32767 characters
                // still pass.
                if (value.size() > 32767) {
                    why = QStringLiteral("sheet \"%1\" has a value longer than a cell holds")
                              .arg(m_sheetNames[index]);
                    return false;
                }
            } else if (inInline && inlineText.takes()) {
                inlineText.text += xml.text();
                // Shared strings, this sheet's finished texts and the one still growing count
                // together.
                if (tooMuchText(m_sharedChars + ownChars + inlineText.text.size(),
                                u"sheet \""_s + m_sheetNames[index] + u'"', &why)) {
                    m_tooLarge = true;
                    return false;
                }
            }
            break;
        default:
            break;
        }
        return true;
    };

    bool large = false;
    const bool read = m_zip->stream(
        part, g_streamLimit,
        [&](const QByteArray& piece, qint64 total) {
            // Gets the bytes unpacked for this sheet alone, the current piece included, and the
            // declared size or 0. Returning false cancels the reading.
            if (m_progress && !m_progress(m_zip->unpacked - unpacked, total)) {
                why = QStringLiteral("cancelled");
                return false;
            }
            return pump.feed(piece, token);
        },
        &why, &large);
    m_tooLarge = m_tooLarge || large;
    if (!read) {
        m_cells.clear();
        m_texts.clear();
        // A row or column past the sheet's edge would have callers walk billions of empty rows.
        m_error =
            outside ? QStringLiteral("sheet \"%1\" has a cell outside the sheet")
                          .arg(m_sheetNames[index])
                    : QStringLiteral("cannot read sheet \"%1\": %2").arg(m_sheetNames[index], why);
        return false;
    }
    if (!sorted) {
        // A cell written twice keeps its last value.
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const Stored& a, const Stored& b) {
            // Compares the column without the kind bits, so a number and a text at the same
            // position count as equal.
            return a.row != b.row ? a.row < b.row
                                  : (a.colAndType & 0xFFFF) < (b.colAndType & 0xFFFF);
        });
        // The stable sort kept duplicates in document order, so overwriting back() leaves the
        // later one: B2 written as 1 and then as 7 ends as 7.
        std::vector<Stored> unique;
        unique.reserve(m_cells.size());
        for (const Stored& c : m_cells) {
            if (!unique.empty() && unique.back().row == c.row &&
                (unique.back().colAndType & 0xFFFF) == (c.colAndType & 0xFFFF))
                unique.back() = c;
            else
                unique.push_back(c);
        }
        m_cells = std::move(unique);
    }
    m_cells.shrink_to_fit();
    // The extent covers kept cells only; empty rows and columns after the last value do not count.
    for (const Stored& c : m_cells) {
        m_rows = std::max(m_rows, c.row + 1);
        m_cols = std::max(m_cols, int(c.colAndType & 0xFFFF) + 1);
    }
    // Counts each row's cells one slot ahead, then sums them up. Cells in rows 0, 0 and 2 give
    // 0,2,0,1 and then 0,2,2,3: row 1 spans 2 to 2 and is empty, row 2 spans 2 to 3.
    m_rowStarts.assign(size_t(m_rows) + 1, 0);
    for (const Stored& c : m_cells)
        ++m_rowStarts[size_t(c.row) + 1];
    for (size_t r = 1; r < m_rowStarts.size(); ++r)
        m_rowStarts[r] += m_rowStarts[r - 1];
    // Set only on success, so selecting a sheet by name after a failure reads it again.
    m_current = index;
    return true;
}

// Bisects the row's slice of m_cells, which relies on the order and uniqueness loadSheet() leaves.
// The pointer holds only until the next sheet is loaded; null means an empty cell.
const Reader::Stored* Reader::find(int row, int col) const
{
    // The row must be in range because m_rowStarts is read at row + 1. A column past the last
    // simply finds nothing.
    if (row < 0 || row >= m_rows || col < 0)
        return nullptr;
    const auto first = m_cells.begin() + m_rowStarts[size_t(row)];
    const auto last = m_cells.begin() + m_rowStarts[size_t(row) + 1];
    const auto at = std::lower_bound(first, last, col, [](const Stored& c, int column) {
        return int(c.colAndType & 0xFFFF) < column;
    });
    return at != last && int(at->colAndType & 0xFFFF) == col ? &*at : nullptr;
}

Reader::Cell Reader::cell(int row, int col) const
{
    Cell cell;
    const Stored* s = find(row, col);
    if (!s)
        return cell;
    switch (s->colAndType >> 16) {
    case kNumber:
        cell.type = Cell::Type::Number;
        cell.number = s->number;
        break;
    case kBoolean:
        cell.type = Cell::Type::Boolean;
        cell.number = s->number;
        // Carries the words as well as the number, so text() can return them directly.
        cell.text = s->number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case kSharedText:
        cell.type = Cell::Type::Text;
        cell.text = m_shared[size_t(s->text)];
        break;
    case kOwnText:
        cell.type = Cell::Type::Text;
        cell.text = m_texts[size_t(s->text)];
        break;
    case kErrorText:
        cell.type = Cell::Type::Error;
        cell.text = m_texts[size_t(s->text)];
        break;
    default:
        break;
    }
    return cell;
}

QString Reader::text(int row, int col) const
{
    const Cell c = cell(row, col);
    // Only numbers need formatting; the other types bring their text, and an empty cell gives an
    // empty string.
    return c.type == Cell::Type::Number ? numberText(c.number) : c.text;
}

QString Reader::text(const QString& ref) const
{
    int row = 0;
    int col = 0;
    return parseCellName(ref, &row, &col) ? text(row, col) : QString();
}

// Sets all limits at once, and a value of 0 or less restores that default. entryBytes governs both
// parsed and streamed parts: setLimits(1000, 0, 0) caps each part at 1000 bytes and resets the
// other two.
void Reader::setLimits(qint64 entryBytes, qint64 workbookBytes, qint64 cells)
{
    g_cellLimit = cells > 0 ? cells : kMaxCells;
    g_entryLimit = entryBytes > 0 ? entryBytes : kEntryLimit;
    g_streamLimit = entryBytes > 0 ? entryBytes : kStreamLimit;
    g_workbookLimit = workbookBytes > 0 ? workbookBytes : kWorkbookLimit;
}

QString Reader::numberText(double value)
{
    // Fifteen significant digits, as the spreadsheet program keeps them.
    if (value == 0)
        return QStringLiteral("0");
    // Whole numbers (most cells of a list) need no rounding.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    // Rounding hides binary noise: 0.1 + 0.2 comes out as "0.3".
    return QString::number(value, 'g', 15);
}

} // namespace xlsx

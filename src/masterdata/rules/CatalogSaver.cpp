/*
 * Stores the edits of the product list in 产品 and refuses those that would overwrite what another
 * workstation saved meanwhile. A row is a list of texts: position 0 is the heading column,
 * position 1 the product code, and position p belongs to m_fields[p - 1]. RememberLoaded keeps the
 * texts a row was loaded with, packed into shared chunks; SaveRows and ChangeProduct compare
 * against them to find the changed cells and the conflicts. The writes run inside SaveTransaction,
 * whose body may run more than once, so remembered rows and the caller's rows are updated only
 * after it returns. Faults leave as CRefusal, which ends the save.
 */
#include "CatalogSaver.h"

#include "core/ProductPicture.h"
#include "masterdata/rules/CatalogRules.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "posting/FieldText.h"
#include "posting/FigureRules.h"
#include "posting/ProductReads.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/StaleScreen.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Typed assignment through the field-text rules; a refused value stops the save (the caller's
// transaction rolls back) with the texts the operator is to see.
void putText(db::Recordset& rs, const QString& name, const QString& value)
{
    // A whole-number column would round a decimal silently.
    if (IsWholeNumberField(rs.fieldInfo(name)) && !IsWholeNumberText(value)) {
        // The same text SaveRows gives in its check beforehand; AddProduct and ChangeProduct have
        // no such check and rely on this one.
        CReport report;
        report.Refuse(name + u":"_s + value + u"数据中有非法字符!"_s, CReport::Style::Application);
        throw CRefusal(report);
    }
    fieldtext::CFieldRefusal refusal;
    // A failed assignment without any message is passed over; only one that has something to tell
    // the operator ends the save.
    if (fieldtext::PutFieldText(rs, name, value, &refusal) || refusal.IsEmpty())
        return;
    CReport report;
    for (const QString& message : std::as_const(refusal.messages))
        report.Refuse(message, CReport::Style::Application);
    throw CRefusal(report);
}

// The picture a save stores, read before its transaction begins; one over the cap refuses the
// save before anything is written.
QByteArray pictureToStore(const QString& path)
{
    // No path means no picture was chosen; the empty result makes storePicture do nothing.
    if (path.isEmpty())
        return QByteArray();
    CPictureFile picture = ReadPictureFile(path);
    if (!picture.refusal.isEmpty())
        throw CRefusal(picture.refusal);
    return std::move(picture.bytes);
}

// The picture into 图片 of the current row; no bytes (an empty or unreadable file) leave it alone.
void storePicture(db::Recordset& rs, const QByteArray& picture)
{
    if (picture.isEmpty())
        return;
    // This is an update of its own, so the record must already be stored and still be the current
    // one when the function is called.
    rs.setValue(u"图片"_s, picture);
    rs.update();
}

// Counters that postings of other workstations move as well: the operator's edit of one is
// applied as the difference to what the list showed.
bool isStockCounter(const QString& name)
{
    return name == u"门店数"_s || name == u"仓库数"_s || name == u"库存数"_s ||
           name == u"入库数"_s || name == u"出库数"_s;
}

bool isCode(const QString& code)
{
    // The whole text has to be a 64-bit integer: " 12 " passes, "12a" and an empty text do not.
    bool ok = false;
    code.trimmed().toLongLong(&ok);
    return ok;
}

QString trimRightBlanks(QString s)
{
    // Cuts only plain spaces at the end, so that trailing blanks do not count towards a column's
    // length; tabs and leading blanks still count.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    if (n != s.size())
        s.truncate(n);
    return s;
}

} // namespace

// Gives the message for the first value that is longer than its column, in the order of the table
// below, or an empty text when all fit. A column that is not among the given ones, or has no
// positive size, sets no limit. With a size of 20, 20 characters pass and 21 are refused.
QString ProductFieldTooLong(const CProductFields& f, const QVector<db::FieldInfo>& columns,
                            QString* column)
{
    // The pairs point into f instead of copying its texts, so they are good only while f lives.
    const QPair<QString, const QString*> values[] = {
        {u"产品类别"_s, &f.category}, {u"产品名称"_s, &f.name},
        {u"产品代号"_s, &f.alias},    {u"拼音码"_s, &f.pinyin},
        {u"规格型号"_s, &f.model},    {u"单位"_s, &f.unit},
        {u"中间单位"_s, &f.midUnit},  {u"最大单位"_s, &f.maxUnit},
        {u"生产厂家"_s, &f.maker},    {u"供应商"_s, &f.supplier},
        {u"备注"_s, &f.remark},       {u"产品编号"_s, &f.serialNo},
        {u"颜色"_s, &f.color},        {u"仓库代号"_s, &f.warehouseCode},
    };
    for (const auto& [name, value] : values) {
        for (const db::FieldInfo& field : columns) {
            if (field.name != name || field.definedSize <= 0)
                continue;
            if (db::characterCount(trimRightBlanks(*value)) > field.definedSize) {
                if (column)
                    *column = name;
                return u"%1长度不能大于%2个字符！"_s.arg(name).arg(field.definedSize);
            }
        }
    }
    return QString();
}

// Looks up the index and type of each column once for the recordset, so that Read() needs no
// search by name for each cell of a long list. Position 0 and the picture keep their default
// entry, since Read() takes no column for them.
CCatalogRowReader::CCatalogRowReader(const CCatalogSaver& saver, db::Recordset& rs)
    : m_saver(saver), m_rs(rs)
{
    m_columns.resize(size_t(saver.m_names.size()));
    for (int p = 1; p < saver.m_names.size(); ++p) {
        if (p == saver.m_picture)
            continue;
        Column& c = m_columns[size_t(p)];
        c.index = rs.fieldIndex(saver.m_names[p]);
        if (c.index >= 0)
            c.type = int(rs.fieldInfo(c.index).type);
    }
    m_stock = saver.Position(u"库存数"_s);
}

// The ends are running totals over one joined text: with ends 0, 3, 8 the cell at position 2 is
// the five characters from 3 to 8.
QStringList CCatalogRowTexts::Cells() const
{
    QStringList cells;
    cells.reserve(qsizetype(ends.size()));
    for (size_t p = 0; p < ends.size(); ++p)
        cells.append(Cell(p).toString());
    return cells;
}

// The texts CMervantaApp::GetFieldText gives: each field's display text straight from what the
// recordset read (no value made per cell), 库存数 with its two decimals.
void CCatalogRowReader::Read(CCatalogRowTexts& row) const
{
    const QStringList& names = m_saver.m_names;
    // The text is emptied but the row object is meant for reuse, so one buffer can serve a whole
    // fill.
    row.text.resize(0);
    row.ends.resize(size_t(names.size()));
    // The heading column has no field behind it and stays an empty cell.
    row.ends[0] = 0;
    for (int p = 1; p < names.size(); ++p) {
        const Column& c = m_columns[size_t(p)];
        const auto type = db::FieldType(c.type);
        if (p == m_saver.m_picture || (c.index >= 0 && type == db::FieldType::Binary)) {
            // no text
        } else if (c.index < 0) {
            row.text.append(fieldtext::FieldText(m_rs, names[p])); // reports the unknown column
        } else if (p == m_stock &&
                   (type == db::FieldType::Single || type == db::FieldType::Double)) {
            // A sum such as 0.1 + 0.2 would otherwise show its binary rest; here it reads "0.3". A
            // value that does not arrive as a double takes the ordinary path.
            const QVariant value = m_rs.value(c.index);
            if (value.typeId() == QMetaType::Double)
                row.text.append(TrimmedNumberText(value.toDouble()));
            else
                m_rs.appendText(c.index, row.text);
        } else {
            m_rs.appendText(c.index, row.text);
        }
        // Set for cells without text too: an end equal to the one before it is an empty cell, and
        // the later positions stay in step.
        row.ends[size_t(p)] = quint32(row.text.size());
    }
}

QStringList CCatalogRowReader::Row() const
{
    // Convenient for a single row; a caller with many rows saves the separate cell texts by using
    // Read() itself.
    CCatalogRowTexts row;
    Read(row);
    return row.Cells();
}

// Reads only the structure of the table, through a query that returns no rows. The heading put in
// front shifts everything by one: field i of the table is position i + 1 in m_names but stays i in
// m_fields. The rest of the class relies on the product code being the table's first field, and so
// position 1.
CCatalogSaver::CCatalogSaver(db::Connection& connection) : m_connection(connection)
{
    db::Recordset rs(connection, u"SELECT * FROM 产品 Where 1=0"_s);
    m_names.append(u"序号"_s);
    for (int i = 0; i < rs.fieldCount(); ++i) {
        m_names.append(rs.fieldInfo(i).name);
        m_fields.append(rs.fieldInfo(i));
        if (rs.fieldInfo(i).type == db::FieldType::Binary)
            m_picture = i + 1;
    }
}

QStringList CCatalogSaver::RowFromRecord(db::Recordset& rs) const
{
    return CCatalogRowReader(*this, rs).Row();
}

// A code that is no usable key gives an empty recordset that still has the table's columns.
// Callers therefore need only test isEmpty(), and SaveRows can call addNew() on the same
// recordset.
db::Recordset CCatalogSaver::productOfCode(const QString& code)
{
    if (!isCode(code) || !IsKeyValue(double(code.trimmed().toLongLong())))
        return db::Recordset(m_connection, u"SELECT * FROM 产品 Where 1=0"_s);
    return db::Recordset(m_connection, u"SELECT * FROM 产品 WHERE 产品编码=?"_s,
                         {code.trimmed().toLongLong()});
}

// An empty list means that no product has this code.
QStringList CCatalogSaver::ReadRow(const QString& code)
{
    db::Recordset rs = productOfCode(code);
    if (rs.isEmpty())
        return {};
    return RowFromRecord(rs);
}

void CCatalogSaver::ClearLoaded()
{
    m_loaded.clear(); // its keys are texts of the chunks: gone first
    m_loadedChunks.clear();
    m_loadedAt.clear();
    m_loadedEnds.clear();
    m_longEnds.clear();
    // Has to go back together with m_loadedAt: a count left standing would make Loaded() skip the
    // first slots of the next fill.
    m_indexed = 0;
}

// Packs separate cells into the joined form, so that both overloads store rows in the same way.
void CCatalogSaver::RememberLoaded(const QStringList& row)
{
    CCatalogRowTexts texts;
    texts.ends.reserve(size_t(row.size()));
    for (const QString& cell : row) {
        texts.text.append(cell);
        texts.ends.push_back(quint32(texts.text.size()));
    }
    RememberLoaded(texts);
}

// Appends the row's text to a chunk and notes where it starts and where each cell ends. A row
// without a code is not remembered, so SaveRows later treats it as unknown and writes all its
// cells.
void CCatalogSaver::RememberLoaded(const CCatalogRowTexts& row)
{
    if (row.ends.size() < 2)
        return;
    const QStringView shownCode = row.Cell(1);
    const QStringView code = shownCode.trimmed();
    if (code.isEmpty())
        return;
    const size_t width = size_t(m_names.size());
    // Rows of another width are fitted to the table: surplus cells are dropped, and missing ones
    // end at the row's length, which makes them empty.
    const size_t given = std::min(width, row.ends.size());
    const qsizetype length = qsizetype(row.ends[given - 1]);
    constexpr qsizetype kChunk = 64 * 1024;
    // A chunk is filled only up to its reserved capacity. Growing it would move the text and leave
    // the keys of m_loaded, which point into it, without their data. For the same reason a row is
    // never split over two chunks.
    if (m_loadedChunks.empty() ||
        m_loadedChunks.back().size() + length > m_loadedChunks.back().capacity()) {
        m_loadedChunks.emplace_back();
        // A row longer than the usual chunk gets one of its own length.
        m_loadedChunks.back().reserve(qMax(kChunk, length));
    }
    QString& chunk = m_loadedChunks.back();
    const qsizetype start = chunk.size();
    chunk.append(QStringView(row.text).left(length));

    // A new slot each time: the index of codes is brought up to date when it is first asked
    // (Loaded()), not row by row during a fill; a code remembered again finds its latest slot.
    const int slot = int(m_loadedAt.size());
    m_loadedAt.emplace_back(quint32(m_loadedChunks.size() - 1), quint32(start));
    // Grows for a long row as well, although its entries then stay unused, because the ends of a
    // slot are found at slot * width: with 30 positions, slot 3 begins at 90.
    m_loadedEnds.resize(m_loadedEnds.size() + width);
    auto endOf = [&](size_t p) { return p < given ? row.ends[p] : quint32(length); };
    // Ends are kept in 16 bits to save room in long lists. A row of more than 65535 characters
    // does not fit and keeps its ends in 32 bits in m_longEnds.
    if (length > 0xFFFF) {
        std::vector<quint32>& ends = m_longEnds[slot];
        ends.resize(width);
        for (size_t p = 0; p < width; ++p)
            ends[p] = endOf(p);
        return;
    }
    quint16* shortEnds = &m_loadedEnds[size_t(slot) * width];
    for (size_t p = 0; p < width; ++p)
        shortEnds[p] = quint16(endOf(p));
}

// Indexes only the slots added since the last call, then returns the map from trimmed code to
// slot. It changes the map although it is const, so code that reads m_loaded directly must have
// called this first.
const QHash<QString, int>& CCatalogSaver::Loaded() const
{
    if (m_indexed < m_loadedAt.size()) {
        m_loaded.reserve(qsizetype(m_loadedAt.size()));
        for (; m_indexed < m_loadedAt.size(); ++m_indexed) {
            // The key is the code as the chunk holds it: no text of its own per row.
            const QStringView code = LoadedCell(int(m_indexed), 1).trimmed();
            // Inserting a code again replaces its slot, so the latest remembered row wins.
            // fromRawData copies nothing; the key stays readable because chunks are kept until
            // ClearLoaded().
            m_loaded.insert(QString::fromRawData(code.data(), code.size()), int(m_indexed));
        }
    }
    return m_loaded;
}

void CCatalogSaver::ForgetLoaded(const QString& code)
{
    // Brings the index up to date first. A slot not yet indexed would otherwise put the code back
    // at the next call of Loaded(). The row's text itself stays in its chunk, only unreachable by
    // code.
    Loaded();
    m_loaded.remove(code);
}

// Returns a view into the chunk, valid until ClearLoaded(). A position outside the row gives an
// empty view, but the slot is not checked: it has to come from Loaded().
QStringView CCatalogSaver::LoadedCell(int slot, int p) const
{
    const size_t width = size_t(m_names.size());
    if (p < 0 || size_t(p) >= width)
        return {};
    quint32 from = 0;
    quint32 to = 0;
    // Long rows are rare, so the lookup is skipped while there are none.
    const auto longEnds = m_longEnds.empty() ? m_longEnds.end() : m_longEnds.find(slot);
    if (longEnds != m_longEnds.end()) {
        from = p == 0 ? 0 : longEnds->second[size_t(p) - 1];
        to = longEnds->second[size_t(p)];
    } else {
        const quint16* ends = &m_loadedEnds[size_t(slot) * width];
        // A cell begins where the one before it ends, counted from the start of the row and not of
        // the chunk.
        from = p == 0 ? 0 : ends[p - 1];
        to = ends[p];
    }
    const auto [chunk, start] = m_loadedAt[size_t(slot)];
    return QStringView(m_loadedChunks[chunk]).mid(qsizetype(start) + from, to - from);
}

// Keeps 库存数 equal to 门店数 plus 仓库数, an unset figure counting as 0: 3 and NULL give 3. It runs after
// the record's own update and inside the same transaction, so it replaces whatever was put into
// 库存数 directly.
void CCatalogSaver::keepStockRule(const QString& code)
{
    m_connection.execute(
        u"UPDATE 产品 SET 库存数=COALESCE(门店数,0)+COALESCE(仓库数,0) WHERE 产品编码=?"_s,
        {code.trimmed().toLongLong()});
}

// Lists the positions whose text differs from the remembered row; without a slot each cell counts
// as changed. It starts at 2 because the code is never written. The row must already have a cell
// for each field, which SaveRows sees to.
QList<int> CCatalogSaver::cellsToWrite(const QStringList& row, int slot, CellsWritten cells) const
{
    QList<int> changed;
    for (int p = 2; p <= FieldCount(); ++p) {
        if (p == m_picture)
            continue;
        // An emptied cell is left out here, and SaveRows notes it in notWritten so that the change
        // is not lost from sight.
        if (cells == FilledCells && row[p].isEmpty())
            continue;
        if (slot < 0 || LoadedCell(slot, p) != row[p])
            changed.append(p);
    }
    return changed;
}

// Works in three passes: check all changed cells, write the changed rows in one transaction, then
// give the stored codes and stock figures back to the rows. Returns how many rows were stored, not
// counting known rows without a change. A CRefusal from the first two passes leaves the database
// as it was.
int CCatalogSaver::SaveRows(QVector<QStringList>& rows, const std::function<void(int)>& progress,
                            CellsWritten cells)
{
    const int count = FieldCount();
    struct Stored
    {
        int row;
        QStringList record;    // as stored afterwards
        QList<int> notWritten; // emptied cells a FilledCells save left alone
    };
    QVector<Stored> stored;

    // Every value is checked before anything is written; the first fault refuses the save.
    for (QStringList& row : rows) {
        // Pads short rows, since the code below indexes them up to position count.
        while (row.size() <= count)
            row.append(QString());
        const auto found = Loaded().constFind(row[1].trimmed());
        // -1 stands for a row that was never loaded, either without a code or with one that is not
        // remembered.
        const int slot = found != m_loaded.constEnd() && !row[1].trimmed().isEmpty() ? *found : -1;
        for (int p : cellsToWrite(row, slot, cells)) {
            const db::FieldInfo& field = m_fields[p - 1];
            CReport report;
            const fieldtext::CFieldRefusal refusal = fieldtext::CheckFieldText(field, row[p]);
            for (const QString& message : refusal.messages)
                report.Refuse(message, CReport::Style::Application);
            // Tested only when the text passed the field check, so that one fault does not bring
            // two messages.
            if (refusal.IsEmpty() && IsWholeNumberField(field) && !IsWholeNumberText(row[p]))
                report.Refuse(field.name + u":"_s + row[p] + u"数据中有非法字符!"_s,
                              CReport::Style::Application);
            if (refusal.IsEmpty() && IsNonNegativeFigure(u"产品"_s, field.name)) {
                if (const QString below = NegativeFigureRefusal(field.name, row[p]);
                    !below.isEmpty())
                    report.Refuse(below, CReport::Style::Application);
            }
            if (!report.IsEmpty())
                throw CRefusal(report);
        }
    }

    SaveTransaction(m_connection, CBooks::Moved, [&] {
        stored.clear(); // a write run again keeps nothing of an attempt that rolled back
        for (int r = 0; r < rows.size(); ++r) {
            if (progress)
                progress(r);
            QStringList& row = rows[r];
            const QString code = row[1].trimmed();
            const auto found = Loaded().constFind(code);
            const bool known = !code.isEmpty() && found != m_loaded.constEnd();
            // The slot is looked up again for each row, as the write can run more than once;
            // nothing in it changes the remembered rows.
            const int slot = known ? *found : -1;

            const QList<int> changed = cellsToWrite(row, slot, cells);
            // A row that is not known goes on even with nothing to write, so that it is still
            // added.
            if (known && changed.isEmpty())
                continue;

            // For a code that is in the table but was not loaded, there is nothing to compare
            // with: its cells are written over the record as it stands.
            db::Recordset rs = productOfCode(code);
            bool isNew = false;
            if (rs.isEmpty()) {
                // A product another workstation deleted is not brought back as a near-empty one.
                if (known)
                    throw CRefusal(
                        u"第%1行的产品已被其他工作站删除，本次存盘没有写入任何数据。"_s.arg(r + 1));
                rs.addNew();
                isNew = true;
            } else if (known) {
                // A cell the operator changed must still hold what the list showed: a change made
                // meanwhile on another workstation is not overwritten. (Stock figures move
                // relatively.)
                for (int p : std::as_const(changed)) {
                    if (isStockCounter(m_names[p]))
                        continue;
                    const QString now = fieldtext::FieldText(rs, m_names[p]);
                    if (now != LoadedCell(slot, p))
                        RefuseChangedElsewhere(RowCellName(r + 1, m_names[p], now));
                }
            }
            for (int p : changed) {
                const QString& name = m_names[p];
                // The list showed 10, the operator typed 12, and meanwhile a sale elsewhere made
                // it 7: adding the difference of 2 stores 9, where writing 12 would undo the sale.
                if (!isNew && known && isStockCounter(name)) {
                    const auto now = db::parseNumberText(row[p].isEmpty() ? u"0"_s : row[p]);
                    const QString was = LoadedCell(slot, p).toString();
                    const auto before = db::parseNumberText(was.isEmpty() ? u"0"_s : was);
                    if (now && before) {
                        // The same number written differently, such as "10" and "10.0", stores
                        // nothing. If either text gives no number, the cell goes on to putText.
                        if (*now != *before)
                            rs.addToValue(name, *now - *before);
                        continue;
                    }
                }
                putText(rs, name, row[p]);
            }
            rs.update();
            // The code is read back only after the update, because a new record has none from this
            // function.
            const QString storedCode = fieldtext::FieldText(rs, m_names[1]);
            // Has to come before ReadRow, so that the record kept for the list already has the new
            // sum.
            keepStockRule(storedCode);
            QList<int> notWritten;
            // Collects cells that differ from the remembered row and were still not written, which
            // happens to emptied cells in a FilledCells save.
            for (int p = 2; known && p <= count; ++p) {
                if (!changed.contains(p) && LoadedCell(slot, p) != row[p])
                    notWritten.append(p);
            }
            stored.append({r, ReadRow(storedCode), notWritten});
        }
    });

    // Only now that everything is stored do the rows learn their codes and stock figures.
    for (const Stored& s : std::as_const(stored)) {
        QStringList& row = rows[s.row];
        row[1] = s.record.value(1);
        for (int p = 2; p <= count; ++p) {
            // Only the counters are taken over, since the stored figure can differ from the typed
            // one; the other cells keep what the operator typed.
            if (isStockCounter(m_names[p]))
                row[p] = s.record.value(p);
        }
        // A cell left unwritten stays a change to store: it is remembered as the record has it.
        QStringList remembered = row;
        // If the record holds "A" and the cell was emptied, "A" is remembered. The empty cell
        // still differs from it, and a later save that takes emptied cells finds the change.
        for (int p : s.notWritten)
            remembered[p] = s.record.value(p);
        RememberLoaded(remembered);
    }
    return int(stored.size());
}

// Puts the form into the current record without calling update(). Without a shown row the product
// is new and each column is written; with one, only the differences are. stored is the record as
// it is now and serves to detect conflicts.
void CCatalogSaver::putFields(db::Recordset& rs, const CProductFields& f, const QStringList* shown,
                              const QStringList* stored)
{
    // 修改 writes only what the clerk changed in the form (its value differs from the row it was
    // filled from), so that what another workstation saved meanwhile in the other columns (a
    // purchase's 最后进价 and 成本价) stays. A changed column that was changed elsewhere too is not
    // overwritten: the save is refused with the stale screen's message.
    auto changed = [&](const QString& name, const QString& value) {
        if (!shown)
            return true;
        const int p = Position(name);
        if (value == shown->value(p))
            return false;
        // With 5 in the list and 6 in the form, a stored 7 refuses the save. If the form still has
        // 5, the test above has already returned and the 7 stays. Counters are exempt because they
        // are applied as differences.
        if (stored && !isStockCounter(name) && stored->value(p) != shown->value(p))
            RefuseChangedElsewhere(ProductFigureName(stored->value(Position(u"产品名称"_s)), name));
        return true;
    };
    auto put = [&](const QString& name, const QString& value) {
        if (changed(name, value))
            putText(rs, name, value);
    };
    // An empty number becomes 0 in a new product; in an existing one it leaves the column as it
    // is.
    auto number = [&](const QString& name, const QString& value) {
        if (!value.isEmpty())
            put(name, value);
        else if (!shown)
            put(name, u"0"_s);
    };
    // Follows the rule of SaveRows for stock figures: shown 10, typed 12 adds 2 to whatever the
    // record holds now. A new product has nothing to differ from and takes the figure itself.
    auto counter = [&](const QString& name, const QString& value) {
        if (!shown) {
            put(name, value.isEmpty() ? u"0"_s : value);
            return;
        }
        if (value.isEmpty())
            return;
        const int p = Position(name);
        const auto now = db::parseNumberText(value);
        // A counter shown empty counts as 0, so the typed figure is then added in full.
        const auto before =
            db::parseNumberText(shown->value(p).isEmpty() ? u"0"_s : shown->value(p));
        if (now && before) {
            if (*now != *before)
                rs.addToValue(name, *now - *before);
        } else {
            // A text that gives no number goes through put() and so meets the checks of putText.
            put(name, value);
        }
    };

    // An empty cost price is never written, not even for a new product, unlike the numbers below.
    if (!f.costPrice.isEmpty())
        put(u"成本价"_s, f.costPrice);
    put(u"颜色"_s, f.color);
    put(u"仓库代号"_s, f.warehouseCode);
    put(u"产品类别"_s, f.category);
    put(u"产品名称"_s, f.name);
    put(u"产品代号"_s, f.alias);
    put(u"拼音码"_s, f.pinyin);
    put(u"规格型号"_s, f.model);
    put(u"单位"_s, f.unit);
    put(u"中间单位"_s, f.midUnit);
    put(u"最大单位"_s, f.maxUnit);
    put(u"产品编号"_s, f.serialNo);
    number(u"系数1"_s, f.factor1);
    number(u"系数2"_s, f.factor2);
    number(u"最后进价"_s, f.lastPrice);
    number(u"零售价"_s, f.retailPrice);
    counter(u"门店数"_s, f.shopQty);
    counter(u"仓库数"_s, f.warehouseQty);
    // The form has no fields for these figures; a new product starts them at 0, and a change
    // leaves them alone.
    if (!shown) {
        for (const QString& name :
             {u"批发价"_s, u"门店基数"_s, u"上期盘存"_s, u"入库数"_s, u"出库数"_s})
            put(name, u"0"_s);
    }
    put(u"生产厂家"_s, f.maker);
    put(u"供应商"_s, f.supplier);
    put(u"备注"_s, f.remark);
}

// Adds the product and returns its row as stored, with the code the list needs. The picture file
// is read before the transaction, so a refused picture costs no write and the file is not read
// again if the write is repeated.
QStringList CCatalogSaver::AddProduct(const CProductFields& fields, const QString& serial,
                                      const QString& picturePath)
{
    const QByteArray picture = pictureToStore(picturePath);
    QStringList row = SaveTransaction(m_connection, CBooks::Moved, [&] {
        db::Recordset rs(m_connection, u"SELECT * FROM 产品 Where 1=0"_s);
        rs.addNew();
        putFields(rs, fields, nullptr, nullptr);
        putText(rs, u"序号"_s, serial);
        // The record must be stored before its code can be read and before the picture is put into
        // it.
        rs.update();
        const QString code = fieldtext::FieldText(rs, m_names[1]);
        storePicture(rs, picture);
        keepStockRule(code);
        return ReadRow(code);
    });
    // Done only after the transaction has succeeded, so a rolled-back attempt is never taken for a
    // loaded row.
    RememberLoaded(row);
    return row;
}

// Stores the form over an existing product and returns the row as stored, or an empty list when
// the product is gone. Three states meet here: the row as loaded, the form, and the record as it
// is now.
QStringList CCatalogSaver::ChangeProduct(const QStringList& shown, const CProductFields& fields,
                                         const QString& picturePath)
{
    const QByteArray picture = pictureToStore(picturePath);
    const std::optional<QStringList> row =
        SaveTransaction(m_connection, CBooks::Moved, [&]() -> std::optional<QStringList> {
            // Held until the save ends: what is compared with the row stays what is written over.
            if (isCode(shown.value(1)) && IsKeyValue(double(shown.value(1).trimmed().toLongLong())))
                m_connection.backend().lockRowsForWrites(u"产品"_s, u"产品编码"_s,
                                                         {shown.value(1).trimmed().toLongLong()});
            db::Recordset rs = productOfCode(shown.value(1));
            // The missing product travels out as nullopt, so that the code after the transaction
            // can tell it from a stored row and remembers nothing.
            if (rs.isEmpty())
                return std::nullopt;
            // The form is compared with the row as the list was filled: a cell typed into the list
            // and not saved yet, carried into the form, is a change of the clerk's too.
            QStringList before = shown;
            const QString code = shown.value(1).trimmed();
            if (IsLoaded(code)) {
                // If the list was loaded with "红" and "蓝" was typed into it, the form also says
                // "蓝". Compared with the list it would look unchanged; compared with the loaded
                // "红" it is written. A product that is not remembered is compared with the shown
                // row instead.
                const int slot = Loaded().value(code);
                for (int p = 1; p <= FieldCount(); ++p) {
                    if (p < before.size())
                        before[p] = LoadedCell(slot, p).toString();
                }
            }
            // Read after the lock was taken and before putFields changes the record, so it is the
            // state that conflicts are judged by.
            const QStringList stored = RowFromRecord(rs);
            putFields(rs, fields, &before, &stored);
            // Comes before storePicture, which makes a second update, and before keepStockRule,
            // which needs the new quantities in the table.
            rs.update();
            storePicture(rs, picture);
            keepStockRule(shown.value(1));
            return ReadRow(shown.value(1));
        });
    if (!row)
        return {};
    RememberLoaded(*row);
    return *row;
}

// Returns false when no product has the code; the remembered row is then left as it is.
bool CCatalogSaver::DeleteProduct(const QString& code)
{
    const bool deleted = SaveTransaction(m_connection, CBooks::Moved, [&] {
        db::Recordset rs = productOfCode(code);
        if (rs.isEmpty())
            return false;
        rs.deleteCurrent();
        return true;
    });
    if (!deleted)
        return false;
    // The keys of the index are trimmed codes, so an untrimmed one would not be found.
    ForgetLoaded(code.trimmed());
    return true;
}

// Deletes what the statement returns at this moment, which need not be the rows the list showed
// when it was filled. Returns the number of deleted products.
int CCatalogSaver::DeleteListed(const db::BoundStatement& listStatement)
{
    // The list forgets the deleted rows once the delete is stored.
    const QStringList deleted = SaveTransaction(m_connection, CBooks::Moved, [&] {
        // Created inside the body, so a repeated write starts with an empty list and does not
        // count a product twice.
        QStringList codes;
        db::Recordset rs(m_connection, listStatement.sql, listStatement.values);
        rs.moveFirst();
        while (!rs.isEOF()) {
            // The code has to be read first; after the delete the record can no longer give it.
            codes.append(fieldtext::FieldText(rs, m_names[1]));
            rs.deleteCurrent();
            rs.moveNext();
        }
        return codes;
    });
    for (const QString& code : deleted)
        ForgetLoaded(code);
    return int(deleted.size());
}

// Changes only the texts of the given rows and returns how many it touched. Nothing is written to
// the database: the new paths differ from the remembered ones, so SaveRows finds them as changed
// cells.
int CCatalogSaver::RenameCategory(QVector<QStringList>& rows, const QString& oldPath,
                                  const QString& newPath) const
{
    // Each text begins with an empty path, so without this test an empty old path would match all
    // rows.
    if (oldPath.isEmpty() || oldPath == newPath)
        return 0;
    const int p = Position(u"产品类别"_s);
    int changed = 0;
    for (QStringList& row : rows) {
        if (p < row.size() && row[p].startsWith(oldPath)) {
            row[p].replace(oldPath, newPath);
            ++changed;
        }
    }
    return changed;
}

// Numbers the products in the order of the statement, starting at first, and sets the warehouse
// code that follows from each category. Returns the new serials in that same order, so that the
// caller can match them to its rows.
QStringList CCatalogSaver::Renumber(const db::BoundStatement& listStatement, int first,
                                    const QStringList& warehouseNames,
                                    const QStringList& warehouseCodes, QStringList* unmatched,
                                    const std::function<void(int)>& progress)
{
    // The caller's list may already hold messages; only what is added behind this size belongs to
    // this run.
    const qsizetype unmatchedBefore = unmatched ? unmatched->size() : 0;
    return SaveTransaction(m_connection, CBooks::Moved, [&] {
        // A write run again tells only its own rows.
        if (unmatched)
            unmatched->resize(unmatchedBefore);
        QStringList serials;
        db::Recordset rs(m_connection, listStatement.sql, listStatement.values);
        // n is the serial and count the place in the list: with first at 100, the third record
        // gets 102 and is reported as record 3.
        int n = first;
        int count = 0;
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            ++count;
            if (progress)
                progress(count);
            const QString category = fieldtext::FieldText(rs, u"产品类别"_s);
            const int i = WarehouseOfCategory(category, warehouseNames);
            // Without a matching warehouse the record keeps its old code and is still numbered;
            // the message tells the operator which one it was.
            if (i >= 0 && i < warehouseCodes.size())
                rs.setValue(u"仓库代号"_s, warehouseCodes[i]);
            else if (unmatched)
                unmatched->append(u"第%1条记录 "_s.arg(count) + category +
                                  u" 没有对应的仓库代号"_s);
            rs.setValue(u"序号"_s, n);
            rs.update();
            serials.append(QString::number(n));
            ++n;
        }
        return serials;
    });
}

// "螺丝" with the model "M6" becomes "螺丝(M6)"; without a model the name stands alone.
QString CCatalogSaver::PlanName(const QString& name, const QString& model)
{
    return model.isEmpty() ? name : name + u"("_s + model + u")"_s;
}

// Enters the product into both plan tables in one transaction and returns its composed name in
// full length, or an empty text when the product does not exist.
QString CCatalogSaver::AddToPlan(const QString& code)
{
    return SaveTransaction(m_connection, CBooks::Untouched, [&] {
        db::Recordset product = productOfCode(code);
        if (product.isEmpty())
            return QString();
        const QString category = fieldtext::FieldText(product, u"产品类别"_s);
        const QString name = PlanName(fieldtext::FieldText(product, u"产品名称"_s),
                                      fieldtext::FieldText(product, u"规格型号"_s));
        const QString serial = fieldtext::FieldText(product, u"序号"_s);

        for (const QString& table : {u"生产计划表"_s, u"生产计划月表"_s}) {
            db::Recordset plan(m_connection, u"select * from %1 where 产品编码=?"_s.arg(table),
                               {code.trimmed().toLongLong()});
            // A product already planned has its row brought up to date, so adding it twice makes
            // no second row.
            if (plan.isEmpty())
                plan.addNew();
            plan.setValue(u"产品编码"_s, code.trimmed().toLongLong());
            plan.setValue(u"产品类别"_s, category);
            // The plan tables keep a shorter name: a composed name is cut to the column.
            const int size = plan.fieldInfo(u"产品名称"_s).definedSize;
            QString planName = name;
            if (size > 0 && db::characterCount(planName) > size) {
                // left() counts UTF-16 units, so the cut can fall inside a surrogate pair; the
                // half left over is then removed, and the name ends one unit shorter.
                planName = planName.left(size);
                if (planName.back().isHighSurrogate())
                    planName.chop(1);
            }
            plan.setValue(u"产品名称"_s, planName);
            // A product without a serial leaves the plan's 排序号 as it is.
            if (!serial.isEmpty())
                plan.setValue(u"排序号"_s, serial);
            plan.update();
        }
        return name;
    });
}

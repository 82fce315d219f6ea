#include "Recordset.h"

#include "Backend.h"
#include "DisplayText.h"
#include "platform/db/jet/JetTranslator.h"
#include "Value.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// Whether a failure met while reading is the reader's bound on bytes, not the statement's own.
bool failedAtReadBound(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DbError& e) {
        return e.readBound();
    } catch (...) {
        return false;
    }
}

// A failure of the engine's statement told with the statement as its writer wrote it: never
// the translation, nor the reading of a later portion.
std::exception_ptr toldAsWritten(const std::exception_ptr& failure, const QString& jetSql)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DbError& e) {
        return std::make_exception_ptr(e.withStatement(jetSql));
    } catch (...) {
        return failure;
    }
}

// A stored text as it is shown: its trailing blanks cut. A fixed-size text the server pads to
// its size mostly ends in blanks: eight of them are passed at a time.
int lengthWithoutTrailingBlanks(const char* text, int length)
{
    constexpr quint64 kBlanks = 0x2020202020202020ull;
    while (length >= 8) {
        quint64 last;
        std::memcpy(&last, text + length - 8, 8);
        if (last != kBlanks)
            break;
        length -= 8;
    }
    while (length > 0 && text[length - 1] == ' ')
        --length;
    return length;
}

// One value of the snapshot in 16 bytes: numbers and dates inline, texts and bytes where they
// lie: in the recordset's text chunks (no allocation per cell), or, held, in the result the
// server sent, which the recordset keeps. Trivial, so blocks need no construction.
struct Cell
{
    // NumberText: a number as the server wrote it, read as a number when first used as a value
    // (lists show most of them as written). BlobLength: binary bytes not kept, i their number.
    enum Kind : quint8 { Null, Int, Real, Text, Blob, Date, NumberText, BlobLength };
    union {
        qint64 i;
        double d;
        const char* p;
    };
    quint32 length;
    Kind kind;
    bool held; // p points into a result the recordset holds, not into its chunks

    static Cell null()
    {
        Cell c;
        c.i = 0;
        c.length = 0;
        c.kind = Null;
        c.held = false;
        return c;
    }
};
static_assert(sizeof(Cell) == 16, "cells are kept compact");

// Snapshots are opened and dropped all the time; their memory comes in blocks of one size that
// are kept for the next snapshot instead of going back to the system (fresh pages are what an
// open of many rows would otherwise spend most of its time on).
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kPoolLimit = 1024; // blocks kept: 64 MB

struct BlockPool
{
    std::vector<char*> free;
    ~BlockPool()
    {
        for (char* b : free)
            delete[] b;
    }
};

BlockPool& pool()
{
    thread_local BlockPool p;
    return p;
}

struct BlockDeleter
{
    size_t bytes = kBlockBytes;
    void operator()(char* block) const
    {
        BlockPool& p = pool();
        if (bytes == kBlockBytes && p.free.size() < kPoolLimit)
            p.free.push_back(block);
        else
            delete[] block;
    }
};
using Block = std::unique_ptr<char[], BlockDeleter>;

Block takeBlock(size_t bytes)
{
    if (bytes <= kBlockBytes) {
        BlockPool& p = pool();
        if (!p.free.empty()) {
            char* b = p.free.back();
            p.free.pop_back();
            return Block(b, BlockDeleter{kBlockBytes});
        }
        return Block(new char[kBlockBytes], BlockDeleter{kBlockBytes});
    }
    return Block(new char[bytes], BlockDeleter{bytes});
}

// Rows of cells in blocks, so growing never copies what was read.
class CellStore
{
public:
    void setWidth(int width)
    {
        m_width = qMax(1, width);
        m_blockRows = qMax(1, int(kBlockBytes / (sizeof(Cell) * size_t(m_width))));
        m_lastRow = -1;
    }
    Cell* appendRow()
    {
        Cell* row = appendUnfilledRow();
        std::fill(row, row + m_width, Cell::null());
        return row;
    }
    // A row whose cells the caller writes, every one of them.
    Cell* appendUnfilledRow()
    {
        if (size_t(m_rows) == m_blocks.size() * size_t(m_blockRows))
            m_blocks.push_back(takeBlock(sizeof(Cell) * size_t(m_blockRows) * size_t(m_width)));
        return at(m_rows++);
    }
    void popRow() { --m_rows; }
    // Every row let go, the blocks back to the pool.
    void clear()
    {
        m_blocks.clear();
        m_rows = 0;
        m_lastRow = -1;
    }
    Cell* at(int row) const
    {
        // A row's fields are read one after another, and the rows mostly in order: a row's place
        // is worked out once, the next one's from it within its block.
        if (row != m_lastRow) {
            if (row == m_lastRow + 1 && m_lastRow >= 0 && m_lastPlace + 1 < m_blockRows) {
                ++m_lastPlace;
                m_lastCells += m_width;
            } else {
                m_lastPlace = row % m_blockRows;
                m_lastCells = reinterpret_cast<Cell*>(m_blocks[size_t(row / m_blockRows)].get()) +
                              size_t(m_lastPlace) * size_t(m_width);
            }
            m_lastRow = row;
        }
        return m_lastCells;
    }

private:
    mutable int m_lastRow = -1;
    mutable int m_lastPlace = 0; // m_lastRow's place in its block
    mutable Cell* m_lastCells = nullptr;
    std::vector<Block> m_blocks;
    int m_width = 1;
    int m_blockRows = 1;
    int m_rows = 0;
};

// Texts and bytes of a snapshot, appended to chunks that never move.
class Arena
{
public:
    void store(Cell& c, const char* data, int length)
    {
        const size_t n = size_t(length);
        if (m_chunks.empty() || m_used + n > m_capacity) {
            m_capacity = qMax(kBlockBytes, n);
            m_chunks.push_back(takeBlock(m_capacity));
            m_used = 0;
        }
        char* to = m_chunks.back().get() + m_used;
        c.p = to;
        c.length = quint32(n);
        c.held = false;
        if (n)
            std::memcpy(to, data, n);
        m_used += n;
    }
    static const char* data(const Cell& c) { return c.p; }
    void clear()
    {
        m_chunks.clear();
        m_used = 0;
        m_capacity = 0;
    }

private:
    std::vector<Block> m_chunks;
    size_t m_used = 0;
    size_t m_capacity = 0;
};

// The length of the server's text of a number that already reads as decimalText() writes that
// number once its trailing zeros (and a point left alone) are cut: a plain decimal of at most 15
// significant digits and, so cut, at most four decimals (such a double rounds back to exactly
// these digits). -1 otherwise.
int plainDecimalLength(const char* t, int n)
{
    int i = 0;
    if (i < n && t[i] == '-')
        ++i;
    const int intStart = i;
    while (i < n && t[i] >= '0' && t[i] <= '9')
        ++i;
    const int intEnd = i;
    if (intEnd == intStart || (t[intStart] == '0' && intEnd - intStart > 1))
        return -1;
    int end = i;
    if (i < n && t[i] == '.') {
        ++i;
        const int fracStart = i;
        while (i < n && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == fracStart)
            return -1;
        end = i;
        while (end > fracStart && t[end - 1] == '0')
            --end;
        if (end == fracStart)
            end = intEnd;
        else if (end - fracStart > 4)
            return -1;
    }
    if (i != n)
        return -1;
    int significant = 0;
    bool leading = true;
    for (int k = intStart; k < end; ++k) {
        if (t[k] == '.' || (leading && t[k] == '0'))
            continue;
        leading = false;
        ++significant;
    }
    if (significant > 15 || (significant == 0 && intStart == 1))
        return -1; // "-0" is written by decimalText itself
    return end;
}

const QString kModified = u"此行已被其他用户修改或删除，无法保存修改。请重新打开后再试。"_s;

// What a recordset works out from the columns of its statement's result: its fields (named and
// typed by their declared types), which of them take their type from the first value read, and
// the look-up by name; for an updatable statement also the fields as the table declares them.
// A list opened again (a refill, 下一个) finds the same columns: kept for the next open.
struct ColumnShape
{
    // what the shape was worked out from
    QStringList names, declared, hints;
    bool keyed = false;
    bool used = false;

    QVector<FieldInfo> fields;
    std::vector<char> inferType;
    bool inferring = false;
    int shownEnd = 0;
    QHash<QString, int> byName; // lower-case name -> index
    // An updatable statement's fields once its table's columns (kept, so that the same list of
    // columns is known again) were applied.
    bool tableApplied = false;
    QVector<ColumnMeta> tableColumns;
    QVector<FieldInfo> tableFields;

    bool matches(const QStringList& n, const QStringList& d, const QStringList& h, bool k) const
    {
        return used && keyed == k && names == n && declared == d && hints == h;
    }
};

// The shapes of the statements opened last (a handful of lists are open at a time).
ColumnShape& shapeFor(const QStringList& names, const QStringList& declared,
                      const QStringList& hints, bool keyed, bool* found)
{
    constexpr int kShapes = 16;
    thread_local ColumnShape shapes[kShapes];
    thread_local int next = 0;
    for (ColumnShape& s : shapes) {
        if (s.matches(names, declared, hints, keyed)) {
            *found = true;
            return s;
        }
    }
    ColumnShape& s = shapes[next];
    next = (next + 1) % kShapes;
    s = ColumnShape();
    s.names = names;
    s.declared = declared;
    s.hints = hints;
    s.keyed = keyed;
    s.used = true;
    *found = false;
    return s;
}

} // namespace

struct Recordset::Data final : ResultSink
{
    Connection* connection = nullptr;
    Backend* backend = nullptr;
    QString table;
    bool updatable = false;
    bool keyed = false;           // column 0 of the result is the hidden insertion key
    QStringList typeHints;        // declared types the translator knows for computed columns
    ColumnShape* shape = nullptr; // of the columns, while the open works them out

    QVector<FieldInfo> fields;
    QHash<QString, int> byName; // lower-case name -> index
    std::vector<char> inferType;
    bool inferring = false;
    CellStore cells;
    Arena arena;
    // The results whose texts held cells point into.
    std::vector<std::shared_ptr<const void>> held;
    Cell* current = nullptr; // row being read
    std::vector<qint64> keys;
    std::vector<quint8> deleted;
    int rows = 0;
    int deletedCount = 0;
    int pos = 0; // physical row; -1 = before the first, rows = after the last

    // sink state
    int column = 0;
    int shownEnd = 0;
    int width = 0;

    // editing
    enum class Mode { None, Edit, Add } mode = Mode::None;
    struct Pending
    {
        bool set = false;
        bool delta = false;
        QVariant value;
        double amount = 0;
    };
    std::vector<Pending> pending;
    int posBeforeAdd = 0;
    std::vector<char> insertMask;
    QString insertSql;

    // reading in portions
    std::unique_ptr<RowCursor> cursor;
    int portionRows = 0;
    // A forward walk holds only the portion it stands in: the rows before it are let go
    // (passedLive counts the live ones).
    bool forward = false;
    int passedLive = 0;
    // The rows still to read when the walk reaches them past this many milliseconds from the
    // open are let go (0: never).
    QElapsedTimer opened;
    qint64 readingLimit = 0;
    bool letGo = false;
    // A portion failed after some of its rows were read: the walk meets the failure past them.
    std::exception_ptr failure;
    // The statement as its writer wrote it, which a failure names.
    QString statement;
    // Binary values kept as their length alone.
    bool binaryLengths = false;

    ~Data() override { cursor.reset(); }

    // Whether the walk has rows still to read, or a failure still to meet.
    bool reading() const { return cursor || failure; }

    void fetchMore()
    {
        if (failure) {
            // Met once, as a failing portion is.
            std::rethrow_exception(std::exchange(failure, nullptr));
        }
        if (readingLimit > 0 && opened.hasExpired(readingLimit)) {
            cursor.reset();
            letGo = true;
            return;
        }
        bool more = false;
        const int before = rows;
        try {
            more = cursor->fetch(portionRows);
        } catch (...) {
            cursor.reset();
            const std::exception_ptr told = toldAsWritten(std::current_exception(), statement);
            if (rows == before)
                std::rethrow_exception(told);
            failure = told;
            return;
        }
        if (!more)
            cursor.reset();
    }
    // Reads until the row at p is read or no rows remain.
    void readUpTo(int p)
    {
        while (reading() && p >= rows)
            fetchMore();
    }
    // The walk has passed every row held: a forward walk lets them go before the next portion.
    void letGoPassed()
    {
        if (!forward)
            return;
        passedLive += rows - deletedCount;
        cells.clear();
        arena.clear();
        held.clear();
        keys.clear();
        deleted.clear();
        rows = 0;
        deletedCount = 0;
        pos = 0;
    }
    void requireBackward() const
    {
        if (passedLive > 0)
            throw DbError(u"记录集只能向前读取，已经读过的记录不能再回去。"_s);
    }

    // --- ResultSink
    bool wantsLeadingKey() const override { return keyed; }
    void setColumns(const QStringList& names, const QStringList& declaredTypes) override
    {
        width = int(names.size());
        bool found = false;
        shape = &shapeFor(names, declaredTypes, typeHints, keyed, &found);
        if (!found)
            workOutColumns(names, declaredTypes);
        fields = shape->fields;
        inferType = shape->inferType;
        inferring = inferring || shape->inferring;
        shownEnd = shape->shownEnd;
        cells.setWidth(int(fields.size()));
    }

    // The shape of the columns names, their types declared as declaredTypes.
    void workOutColumns(const QStringList& names, const QStringList& declaredTypes)
    {
        QVector<FieldInfo> shaped;
        std::vector<char> typeRead;
        bool anyRead = false;
        const int first = keyed ? 1 : 0;
        // Helper columns of the translation (ranks of a TOP with ties) come last and are no
        // fields.
        shownEnd = int(names.size());
        while (shownEnd > first && names[shownEnd - 1].startsWith(u"_mv_"))
            --shownEnd;
        for (int c = first; c < shownEnd; ++c) {
            FieldInfo info;
            info.name = names[c];
            FieldType type;
            int size = 0;
            QString declared = declaredTypes[c];
            if (declared.isEmpty() && c - first < typeHints.size())
                declared = typeHints[c - first];
            bool known = !declared.isEmpty() && fieldTypeFromDeclared(declared, type, size);
            if (known) {
                info.type = type;
                info.definedSize = size;
            }
            typeRead.push_back(!known);
            anyRead = anyRead || !known;
            shaped << info;
        }
        for (int i = 0; i < shaped.size(); ++i)
            shape->byName.insert(shaped[i].name.toLower(), i);
        shape->fields = std::move(shaped);
        shape->inferType = std::move(typeRead);
        shape->inferring = anyRead;
        shape->shownEnd = shownEnd;
    }

    void beginRow() override
    {
        column = 0;
        ++rows;
        deleted.push_back(0);
        current = cells.appendRow();
    }

    Cell& next() { return current[field()]; }

    int field() const { return column - (keyed ? 1 : 0); }

    void infer(FieldType type)
    {
        if (!inferring)
            return;
        const int f = field();
        if (inferType[f]) {
            fields[f].type = type;
            inferType[f] = false;
        }
    }

    // Past the shown columns a cell is only counted; a shown one gets its type inferred and is
    // filled by store.
    template <typename Store> void putShown(FieldType type, Store store)
    {
        if (column < shownEnd) {
            infer(type);
            store(next());
        }
        ++column;
    }

    void putNull() override
    {
        if (column >= shownEnd) {
            ++column;
            return;
        }
        if (keyed && column == 0)
            keys.push_back(0);
        else
            next();
        ++column;
    }

    void putInteger(qint64 value) override
    {
        if (keyed && column == 0 && column < shownEnd) {
            keys.push_back(value);
            ++column;
            return;
        }
        putShown(FieldType::Integer, [value](Cell& c) {
            c.kind = Cell::Int;
            c.i = value;
        });
    }

    void putDouble(double value) override
    {
        putShown(FieldType::Double, [value](Cell& c) {
            c.kind = Cell::Real;
            c.d = value;
        });
    }

    void putNumberText(const char* text, int length) override
    {
        putShown(FieldType::Double, [&](Cell& c) {
            c.kind = Cell::NumberText;
            arena.store(c, text, length);
        });
    }

    void putText(const char* utf8, int length) override { putTextCell(utf8, length, false); }

    void holdResult(std::shared_ptr<const void> owner) override
    {
        held.push_back(std::move(owner));
    }

    void putHeldText(const char* utf8, int length) override
    {
        putTextCell(utf8, length, !held.empty());
    }

    void putHeldNumberText(const char* text, int length) override
    {
        if (held.empty()) {
            putNumberText(text, length);
            return;
        }
        putShown(FieldType::Double, [&](Cell& c) {
            c.kind = Cell::NumberText;
            pointAt(c, text, length);
        });
    }

    // The cell refers to the text where it lies, in a result held.
    static void pointAt(Cell& c, const char* text, int length)
    {
        c.p = text;
        c.length = quint32(length);
        c.held = true;
    }

    void putTextCell(const char* utf8, int length, bool inHeld)
    {
        putShown(FieldType::Text, [&](Cell& c) {
            qint64 packed;
            if (std::as_const(fields)[field()].type == FieldType::Date &&
                parseCanonicalUtf8(utf8, length, packed)) {
                c.kind = Cell::Date;
                c.i = packed;
            } else {
                c.kind = Cell::Text;
                if (inHeld)
                    pointAt(c, utf8, length);
                else
                    arena.store(c, utf8, length);
            }
        });
    }

    void putBlob(const void* data, int length) override
    {
        putShown(FieldType::Binary, [&](Cell& c) {
            c.kind = Cell::Blob;
            arena.store(c, static_cast<const char*>(data), length);
        });
    }

    // A value of a field shown as binary (or whose type its first value sets) goes as its
    // length; a binary value in a text column stays, shown as it always was.
    bool keepsBytesOf(int index) const override
    {
        if (!binaryLengths)
            return true;
        const int f = index - (keyed ? 1 : 0);
        if (f < 0 || f >= int(fields.size()))
            return f < 0;
        return fields[f].type != FieldType::Binary && !(inferring && inferType[size_t(f)]);
    }

    void putBlobLength(qint64 length) override
    {
        putShown(FieldType::Binary, [length](Cell& c) {
            c.kind = Cell::BlobLength;
            c.i = length;
        });
    }

    // --- cells
    int fieldCount() const { return int(fields.size()); }
    const Cell& cell(int row, int f) const { return cells.at(row)[f]; }
    Cell& cell(int row, int f) { return cells.at(row)[f]; }
    QByteArray bytes(const Cell& c) const { return QByteArray(arena.data(c), c.length); }

    QString text(const Cell& c) const { return QString::fromUtf8(arena.data(c), c.length); }

    static QString rightTrimmed(QString s)
    {
        int n = int(s.size());
        while (n > 0 && s[n - 1] == u' ')
            --n;
        if (n != s.size())
            s.truncate(n);
        return s;
    }

    // A number the server wrote as text, as it would have been read at once: a number, or the
    // text when it is none.
    Cell resolved(const Cell& c) const
    {
        if (c.kind != Cell::NumberText)
            return c;
        Cell out = c;
        const char* t = arena.data(c);
        double number = 0;
        if (std::from_chars(t, t + c.length, number).ec == std::errc()) {
            out.kind = Cell::Real;
            out.d = number;
        } else {
            out.kind = Cell::Text;
        }
        return out;
    }

    // Lists show the same few dates on many rows; a local date and time is costly to make.
    QDateTime dateOf(qint64 packed) const
    {
        const size_t slot = size_t(quint64(packed) * 0x9E3779B97F4A7C15ull >> 58);
        if (dateKeys[slot] != packed || !dateValues[slot].isValid()) {
            dateKeys[slot] = packed;
            dateValues[slot] = unpackDateTime(packed);
        }
        return dateValues[slot];
    }
    mutable qint64 dateKeys[64] = {};
    mutable QDateTime dateValues[64];

    QVariant cellValue(const Cell& read, const FieldInfo& f) const
    {
        const Cell c = resolved(read);
        switch (c.kind) {
        case Cell::Null:
            return QVariant();
        case Cell::Int:
            switch (f.type) {
            case FieldType::SmallInt:
            case FieldType::Integer:
                if (c.i >= INT_MIN && c.i <= INT_MAX)
                    return QVariant(int(c.i));
                return QVariant(c.i);
            case FieldType::Single:
            case FieldType::Double:
                return QVariant(double(c.i));
            case FieldType::Boolean:
                return QVariant(c.i != 0);
            case FieldType::FixedText:
            case FieldType::Text:
                return QVariant(QString::number(c.i));
            default:
                return QVariant(c.i);
            }
        case Cell::Real:
            switch (f.type) {
            case FieldType::SmallInt:
            case FieldType::Integer:
                if (c.d == std::floor(c.d) && std::fabs(c.d) <= 2147483647.0)
                    return QVariant(int(c.d));
                return QVariant(c.d);
            case FieldType::Boolean:
                return QVariant(c.d != 0);
            case FieldType::FixedText:
            case FieldType::Text:
                return QVariant(formatNumber(c.d));
            default:
                return QVariant(c.d);
            }
        case Cell::Text: {
            QString s = text(c);
            switch (f.type) {
            case FieldType::Date:
                if (std::optional<QDateTime> dt = parseDateTimeText(s))
                    return QVariant(*dt);
                return QVariant(s);
            case FieldType::SmallInt:
            case FieldType::Integer:
            case FieldType::Single:
            case FieldType::Double:
                if (std::optional<double> n = parseNumberText(s)) {
                    if (f.type == FieldType::Integer || f.type == FieldType::SmallInt)
                        return QVariant(int(std::round(*n)));
                    return QVariant(*n);
                }
                return QVariant(s);
            case FieldType::Binary:
                return QVariant(bytes(c));
            default:
                return QVariant(rightTrimmed(std::move(s)));
            }
        }
        case Cell::Blob:
            return QVariant(bytes(c));
        case Cell::BlobLength:
            return QVariant::fromValue(ByteCount{c.i});
        case Cell::Date:
            return QVariant(dateOf(c.i));
        case Cell::NumberText:
            break;
        }
        return QVariant();
    }

    // The value as read, for the optimistic check (exactly what the engine holds).
    QVariant originalValue(const Cell& read) const
    {
        const Cell c = resolved(read);
        switch (c.kind) {
        case Cell::Null:
            return QVariant();
        case Cell::Int:
            return QVariant(c.i);
        case Cell::Real:
            return QVariant(c.d);
        case Cell::Text:
            return QVariant(text(c));
        case Cell::Blob:
            return QVariant(bytes(c));
        case Cell::BlobLength:
            throw DbError(u"二进制字段只读出了长度，不能修改。"_s);
        case Cell::Date:
            return QVariant(dateOf(c.i));
        case Cell::NumberText:
            break;
        }
        return QVariant();
    }

    Cell makeCell(const QVariant& v)
    {
        Cell c = Cell::null();
        if (!v.isValid() || v.isNull())
            return c;
        switch (v.typeId()) {
        case QMetaType::Bool:
            c.kind = Cell::Int;
            c.i = v.toBool() ? 1 : 0;
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            c.kind = Cell::Int;
            c.i = v.toLongLong();
            break;
        case QMetaType::Double:
            c.kind = Cell::Real;
            c.d = v.toDouble();
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            c.kind = Cell::Date;
            c.i = packDateTime(dt.date(), dt.time());
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray blob = v.toByteArray();
            c.kind = Cell::Blob;
            arena.store(c, blob.constData(), int(blob.size()));
            break;
        }
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            c.kind = Cell::Text;
            arena.store(c, utf8.constData(), int(utf8.size()));
            break;
        }
        }
        return c;
    }

    // --- navigation helpers
    bool onRow() const { return pos >= 0 && pos < rows; }

    void requireRow() const
    {
        if (!onRow())
            throw DbError(u"当前没有记录（已到记录集的开头或末尾）。"_s);
        if (deleted[pos])
            throw DbError(u"当前记录已被删除。"_s);
    }

    void requireUpdatable() const
    {
        if (!updatable || forward)
            throw DbError(u"这个查询的结果是只读的，不能修改。"_s);
        if (reading())
            throw DbError(u"记录集还没有读完，不能修改。"_s);
    }

    int nextLive(int from) const
    {
        int p = from;
        while (p < rows && deleted[p])
            ++p;
        return p;
    }

    int previousLive(int from) const
    {
        int p = from;
        while (p >= 0 && deleted[p])
            --p;
        return p;
    }

    void discard()
    {
        if (mode == Mode::Add) {
            cells.popRow();
            keys.pop_back();
            deleted.pop_back();
            --rows;
            pos = posBeforeAdd;
        }
        mode = Mode::None;
        pending.clear();
    }

    void store();
    void insertRow();
    void updateRow();
};

void Recordset::Data::store()
{
    if (mode == Mode::None)
        return;
    if (!backend->isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    if (mode == Mode::Add)
        insertRow();
    else
        updateRow();
}

void Recordset::Data::insertRow()
{
    Backend& b = *backend;
    // Rows added one after another assign the same columns: the statement is built once.
    std::vector<char> mask(size_t(fieldCount()), 0);
    QVariantList params;
    params.reserve(fieldCount());
    for (int f = 0; f < fieldCount(); ++f) {
        const Pending& p = pending[f];
        if (!p.set && !p.delta)
            continue;
        mask[size_t(f)] = 1;
        params << (p.set ? p.value : convertForField(fields[f], QVariant(p.amount)));
    }
    if (mask != insertMask || insertSql.isEmpty()) {
        QStringList names, marks;
        for (int f = 0; f < fieldCount(); ++f) {
            if (mask[size_t(f)]) {
                names << b.quoteIdentifier(fields[f].name);
                marks << u"?"_s;
            }
        }
        insertSql = names.isEmpty()
                        ? u"INSERT INTO "_s + b.quoteIdentifier(table) + u" DEFAULT VALUES"_s
                        : u"INSERT INTO "_s + b.quoteIdentifier(table) + u" ("_s +
                              names.join(u',') + u") VALUES ("_s + marks.join(u',') + u')';
        insertMask = std::move(mask);
    }
    const QString& sql = insertSql;
    b.insert(table, sql, params);
    const qint64 key = b.lastInsertId(table);
    const int row = rows - 1;
    keys[row] = key;
    for (int f = 0; f < fieldCount(); ++f) {
        const Pending& p = pending[f];
        if (p.set)
            cell(row, f) = makeCell(p.value);
        else if (p.delta)
            cell(row, f) = makeCell(convertForField(fields[f], QVariant(p.amount)));
        else if (fields[f].autoIncrement)
            cell(row, f) = makeCell(QVariant(key));
    }
    mode = Mode::None;
    pending.clear();
}

void Recordset::Data::updateRow()
{
    Backend& b = *backend;
    QStringList sets, checks;
    QVariantList setParams, checkParams;
    checks << b.insertionKey(table) + u"=?"_s;
    checkParams << QVariant(keys[pos]);
    QVector<QVariant> newValues(fieldCount());
    for (int f = 0; f < fieldCount(); ++f) {
        const Pending& p = pending[f];
        const QString name = b.quoteIdentifier(fields[f].name);
        if (p.set) {
            sets << name + u"=?"_s;
            setParams << p.value;
            newValues[f] = p.value;
            // Optimistic check: the column must still hold what this snapshot read.
            checks << b.nullSafeEquals(name, u"?"_s);
            checkParams << originalValue(cell(pos, f));
        } else if (p.delta) {
            // A counter other workstations move too: relative, no check.
            sets << name + u"=COALESCE("_s + name + u",0)+?"_s;
            QVariant old = cellValue(cell(pos, f), fields[f]);
            if (fields[f].type == FieldType::Integer || fields[f].type == FieldType::SmallInt) {
                const QVariant amount = convertForField(fields[f], QVariant(p.amount));
                setParams << amount;
                newValues[f] =
                    convertForField(fields[f], QVariant(old.toLongLong() + amount.toLongLong()));
            } else {
                setParams << QVariant(p.amount);
                newValues[f] = QVariant(old.toDouble() + p.amount);
            }
        }
    }
    if (sets.isEmpty()) {
        mode = Mode::None;
        pending.clear();
        return;
    }
    const QString sql = u"UPDATE "_s + b.quoteIdentifier(table) + u" SET "_s + sets.join(u',') +
                        u" WHERE "_s + checks.join(u" AND "_s);
    const int changed = b.execute(sql, setParams + checkParams);
    if (changed == 0) {
        mode = Mode::None;
        pending.clear();
        throw DbError(kModified);
    }
    for (int f = 0; f < fieldCount(); ++f) {
        if (pending[f].set || pending[f].delta)
            cell(pos, f) = makeCell(newValues[f]);
    }
    mode = Mode::None;
    pending.clear();
}

Recordset::Recordset(Connection& connection, const QString& jetSql)
{
    open(connection, jetSql);
}

Recordset::Recordset(Connection& connection, const QString& jetSql, const QVariantList& values)
{
    open(connection, jetSql, values);
}

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

void Recordset::open(Connection& connection, const QString& jetSql, const QVariantList& values)
{
    openWith(connection, jetSql, 0, values);
}

void Recordset::prepare(Connection& connection, const QString& jetSql, int values)
{
    if (!connection.isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    Backend& b = connection.backend();
    const TranslatedStatement st = b.translated(jetSql, true);
    if (st.kind != TranslatedStatement::Kind::Select)
        throw DbError(u"只有 SELECT 语句才能打开记录集：\n"_s + jetSql);
    b.prepare(st.sql, values, Backend::Marks::Numbered);
}

void Recordset::openInPortions(Connection& connection, const QString& jetSql, int portionRows,
                               const QVariantList& values, Binary binary)
{
    openWith(connection, jetSql, qMax(1, portionRows), values, binary);
}

void Recordset::openForward(Connection& connection, const QString& jetSql, int portionRows,
                            const QVariantList& values)
{
    openInPortions(connection, jetSql, portionRows, values);
    d->forward = true;
}

bool Recordset::isReading() const
{
    return data().reading();
}

void Recordset::stopReading()
{
    Data& r = data();
    r.cursor.reset();
    r.failure = nullptr;
}

void Recordset::letGoAfter(qint64 milliseconds)
{
    data().readingLimit = milliseconds;
}

bool Recordset::wasLetGo() const
{
    return data().letGo;
}

void Recordset::openTranslated(Connection& connection, const TranslatedStatement& st,
                               const QString& jetSql, int portionRows, Binary binary)
{
    openWith(connection, st, jetSql, portionRows, {}, binary);
}

void Recordset::openWith(Connection& connection, const QString& jetSql, int portionRows,
                         const QVariantList& values, Binary binary)
{
    if (isOpen())
        close();
    if (!connection.isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    openWith(connection, connection.backend().translated(jetSql, true), jetSql, portionRows, values,
             binary);
}

void Recordset::openWith(Connection& connection, const TranslatedStatement& st,
                         const QString& jetSql, int portionRows, const QVariantList& values,
                         Binary binary)
{
    if (isOpen())
        close();
    if (!connection.isOpen())
        throw DbError(u"数据库连接已经关闭。"_s);
    auto data = std::make_unique<Data>();
    data->connection = &connection;
    data->backend = &connection.backend();
    Backend& b = *data->backend;
    if (st.kind != TranslatedStatement::Kind::Select)
        throw DbError(u"只有 SELECT 语句才能打开记录集：\n"_s + jetSql);
    data->table = st.table;
    data->updatable = st.updatable;
    data->keyed = st.updatable;
    data->typeHints = st.columnTypes;
    data->binaryLengths = binary == Binary::Length;
    data->statement = jetSql;
    try {
        if (portionRows > 0) {
            data->portionRows = portionRows;
            data->opened.start();
            data->cursor = b.openCursor(st.sql, values, *data, Backend::Marks::Numbered);
        } else {
            b.query(st.sql, values, *data, Backend::Marks::Numbered);
        }
    } catch (...) {
        std::rethrow_exception(toldAsWritten(std::current_exception(), jetSql));
    }
    if (portionRows > 0) {
        data->fetchMore();
        // A statement that fails within its first portion (a subquery that finds two rows in
        // its second row) shows none of its rows, as the old engine refused it whole. Rows that
        // together pass the reader's bound are not the statement's failure: those read stay.
        if (data->failure && !failedAtReadBound(data->failure))
            std::rethrow_exception(std::exchange(data->failure, nullptr));
    }

    ColumnShape* shape = std::exchange(data->shape, nullptr);
    if (data->updatable && shape && !shape->inferring && shape->tableApplied) {
        // The table's columns are those the shape was given last time: the same fields.
        const QVector<ColumnMeta> columns = b.tableColumns(data->table);
        if (columns.constData() == shape->tableColumns.constData() &&
            columns.size() == shape->tableColumns.size()) {
            data->fields = shape->tableFields;
            data->byName = shape->byName;
            data->pos = 0;
            d = std::move(data);
            return;
        }
    }
    if (data->updatable) {
        // Types, sizes and the automatic key as the table declares them.
        auto matches = [&data](const QVector<ColumnMeta>& columns) {
            if (columns.size() != data->fields.size())
                return false;
            for (int i = 0; i < columns.size(); ++i) {
                if (columns[i].name != data->fields[i].name)
                    return false;
            }
            return true;
        };
        QVector<ColumnMeta> columns = b.tableColumns(data->table);
        const bool matchedAtOnce = matches(columns);
        if (!matchedAtOnce) {
            b.schemaChanged(); // changed by another connection
            columns = b.tableColumns(data->table);
        }
        if (matches(columns)) {
            for (int i = 0; i < columns.size(); ++i) {
                // Read through a const reference: the columns stay the backend's own list, which
                // the shape knows again by where it lies.
                const ColumnMeta& column = std::as_const(columns)[i];
                FieldInfo& info = data->fields[i];
                FieldType type;
                int size = 0;
                if (fieldTypeFromDeclared(column.declaredType, type, size)) {
                    info.type = type;
                    info.definedSize = size;
                }
                info.autoIncrement = column.autoIncrement;
            }
        }
        if (shape && !shape->inferring && matchedAtOnce) {
            shape->tableApplied = true;
            shape->tableColumns = columns;
            shape->tableFields = data->fields;
        }
    }
    if (shape) {
        data->byName = shape->byName;
    } else {
        for (int i = 0; i < data->fields.size(); ++i)
            data->byName.insert(data->fields[i].name.toLower(), i);
    }
    data->pos = 0;
    d = std::move(data);
}

bool Recordset::isOpen() const
{
    return d != nullptr;
}

void Recordset::close()
{
    if (!d)
        return;
    d->store();
    d.reset();
}

Recordset::Data& Recordset::data() const
{
    if (!d)
        throw DbError(u"记录集没有打开。"_s);
    return *d;
}

bool Recordset::isEOF() const
{
    const Data& r = data();
    return r.pos >= r.rows || r.rows == r.deletedCount;
}

bool Recordset::isBOF() const
{
    const Data& r = data();
    return r.pos < 0 || r.rows == r.deletedCount;
}

bool Recordset::isEmpty() const
{
    return recordCount() == 0;
}

int Recordset::recordCount() const
{
    const Data& r = data();
    return r.passedLive + r.rows - r.deletedCount;
}

int Recordset::position() const
{
    const Data& r = data();
    if (r.pos < 0)
        return -1;
    if (r.deletedCount == 0)
        return r.passedLive + r.pos;
    int live = r.passedLive;
    for (int i = 0; i < r.pos && i < r.rows; ++i)
        live += r.deleted[i] ? 0 : 1;
    return live;
}

void Recordset::moveFirst()
{
    Data& r = data();
    r.requireBackward();
    r.store();
    r.pos = r.nextLive(0);
    while (r.reading() && r.pos >= r.rows) {
        r.letGoPassed();
        r.fetchMore();
        r.pos = r.nextLive(r.pos);
    }
}

void Recordset::moveNext()
{
    Data& r = data();
    if (r.pos >= r.rows)
        throw DbError(u"已经到了记录集的末尾。"_s);
    r.store();
    r.pos = r.nextLive(r.pos + 1);
    while (r.reading() && r.pos >= r.rows) {
        r.letGoPassed();
        r.fetchMore();
        r.pos = r.nextLive(r.pos);
    }
}

void Recordset::movePrevious()
{
    Data& r = data();
    if (r.pos < 0)
        throw DbError(u"已经到了记录集的开头。"_s);
    if (r.pos == 0)
        r.requireBackward();
    r.store();
    r.pos = r.previousLive(r.pos - 1);
}

void Recordset::moveLast()
{
    Data& r = data();
    if (r.forward)
        throw DbError(u"记录集只能向前读取，不能直接到最后一条。"_s);
    r.store();
    r.readUpTo(INT_MAX);
    r.pos = r.previousLive(r.rows - 1);
    if (r.pos < 0)
        r.pos = r.rows; // empty: both ends at once
}

void Recordset::moveTo(int row)
{
    Data& r = data();
    if (r.forward && row < r.passedLive)
        r.requireBackward();
    while (r.reading() && row >= recordCount()) {
        if (r.pos >= r.rows)
            r.letGoPassed();
        r.fetchMore();
    }
    if (row < 0 || row >= recordCount())
        throw DbError(u"没有第 %1 行。"_s.arg(row + 1));
    r.store();
    row -= r.passedLive;
    if (r.deletedCount == 0) {
        r.pos = row;
        return;
    }
    int live = -1;
    for (int i = 0; i < r.rows; ++i) {
        if (!r.deleted[i] && ++live == row) {
            r.pos = i;
            return;
        }
    }
}

int Recordset::fieldCount() const
{
    return data().fieldCount();
}

const FieldInfo& Recordset::fieldInfo(int index) const
{
    const Data& r = data();
    if (index < 0 || index >= r.fieldCount())
        throw DbError(u"没有第 %1 个字段。"_s.arg(index));
    return r.fields[index];
}

const FieldInfo& Recordset::fieldInfo(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(u"没有字段“"_s + name + u"”。"_s);
    return data().fields[index];
}

int Recordset::fieldIndex(const QString& name) const
{
    const Data& r = data();
    // The names are kept in lower case; one already so (every Chinese name) is found as it is.
    const auto it = r.byName.constFind(name);
    if (it != r.byName.constEnd())
        return it.value();
    return r.byName.value(name.toLower(), -1);
}

QVariant Recordset::value(int index) const
{
    const Data& r = data();
    if (index < 0 || index >= r.fieldCount())
        throw DbError(u"没有第 %1 个字段。"_s.arg(index));
    r.requireRow();
    if (r.mode != Data::Mode::None) {
        const Data::Pending& p = r.pending[index];
        if (p.set)
            return p.value;
        if (p.delta) {
            const QVariant old = r.cellValue(r.cell(r.pos, index), r.fields[index]);
            return convertForField(r.fields[index], QVariant(old.toDouble() + p.amount));
        }
    }
    return r.cellValue(r.cell(r.pos, index), r.fields[index]);
}

QVariant Recordset::value(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(u"没有字段“"_s + name + u"”。"_s);
    return value(index);
}

QString Recordset::text(int index) const
{
    const Data& r = data();
    if (index < 0 || index >= r.fieldCount())
        throw DbError(u"没有第 %1 个字段。"_s.arg(index));
    r.requireRow();
    const FieldInfo& f = r.fields[index];
    const bool edited = r.mode != Data::Mode::None &&
                        (r.pending[size_t(index)].set || r.pending[size_t(index)].delta);
    if (!edited) {
        const Cell& c = r.cell(r.pos, index);
        switch (f.type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            if (c.kind == Cell::Int)
                return QString::number(c.i);
            break;
        case FieldType::Single:
        case FieldType::Double:
            if (c.kind == Cell::NumberText) {
                const char* t = r.arena.data(c);
                if (const int plain = plainDecimalLength(t, int(c.length)); plain >= 0)
                    return QString::fromLatin1(t, plain);
            }
            if (const Cell n = r.resolved(c); n.kind == Cell::Real)
                return decimalText(n.d);
            else if (n.kind == Cell::Int)
                return decimalText(double(n.i));
            break;
        case FieldType::FixedText:
        case FieldType::Text:
            if (c.kind == Cell::Text) {
                const char* t = r.arena.data(c);
                return QString::fromUtf8(t, lengthWithoutTrailingBlanks(t, int(c.length)));
            }
            break;
        case FieldType::Date:
            if (c.kind == Cell::Date)
                return dateText(QDate::fromJulianDay(c.i / 86400), int(c.i % 86400));
            break;
        default:
            break;
        }
        if (c.kind == Cell::Null && f.type != FieldType::Boolean)
            return QString();
    }
    return displayText(f.type, value(index));
}

namespace {

void appendLatin1(QString& out, const char* t, int n)
{
    out.append(QLatin1StringView(t, n));
}

// UTF-8 decoded straight into the end of out, as QString::fromUtf8 decodes it (a leading byte
// order mark dropped); a UTF-16 text is never longer than its UTF-8 bytes. Plain ASCII, as codes
// and numbers stored as text are, is widened as it is.
void appendUtf8(QString& out, const char* t, int n)
{
    if (std::all_of(t, t + n, [](char ch) { return (ch & 0x80) == 0; })) {
        appendLatin1(out, t, n);
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + n);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QChar* end = decoder.appendToBuffer(out.data() + at, QByteArrayView(t, n));
    out.resize(end - out.constData());
}

// The display text of cell c of a field of type type, appended to out straight from the
// snapshot; false where it needs the field's value (a flag, a text that is no number, ...).
bool appendCellText(const Cell& c, FieldType type, QString& out)
{
    char buffer[kDecimalChars];
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        if (c.kind == Cell::Int) {
            appendLatin1(out, buffer, int(std::to_chars(buffer, buffer + 24, c.i).ptr - buffer));
            return true;
        }
        break;
    case FieldType::Single:
    case FieldType::Double:
        if (c.kind == Cell::Real) {
            appendLatin1(out, buffer, decimalChars(c.d, buffer));
            return true;
        }
        if (c.kind == Cell::Int) {
            appendLatin1(out, buffer, decimalChars(double(c.i), buffer));
            return true;
        }
        if (c.kind == Cell::NumberText) {
            const char* t = c.p;
            if (const int plain = plainDecimalLength(t, int(c.length)); plain >= 0) {
                appendLatin1(out, t, plain);
                return true;
            }
        }
        break;
    case FieldType::Date:
        if (c.kind == Cell::Date) {
            appendLatin1(out, buffer,
                         dateChars(QDate::fromJulianDay(c.i / 86400), int(c.i % 86400), buffer));
            return true;
        }
        break;
    case FieldType::FixedText:
    case FieldType::Text:
        if (c.kind == Cell::Text) {
            const char* t = c.p;
            appendUtf8(out, t, lengthWithoutTrailingBlanks(t, int(c.length)));
            return true;
        }
        break;
    default:
        break;
    }
    return c.kind == Cell::Null && type != FieldType::Boolean;
}

} // namespace

void Recordset::appendText(int index, QString& out) const
{
    const Data& r = data();
    if (index < 0 || index >= r.fieldCount() || r.mode != Data::Mode::None) {
        out.append(text(index));
        return;
    }
    r.requireRow();
    if (!appendCellText(r.cell(r.pos, index), r.fields[index].type, out))
        out.append(text(index));
}

void Recordset::appendTexts(const int* fields, int count, QString& out, quint32* ends) const
{
    const Data& r = data();
    if (r.mode != Data::Mode::None) {
        for (int i = 0; i < count; ++i) {
            appendText(fields[i], out);
            ends[i] = quint32(out.size());
        }
        return;
    }
    r.requireRow();
    const Cell* row = r.cells.at(r.pos);
    const FieldInfo* info = r.fields.constData();
    const int known = r.fieldCount();
    for (int i = 0; i < count; ++i) {
        const int f = fields[i];
        if (f < 0 || f >= known || !appendCellText(row[f], info[f].type, out))
            out.append(text(f));
        ends[i] = quint32(out.size());
    }
}

std::optional<double> Recordset::number(int index) const
{
    const Data& r = data();
    if (index >= 0 && index < r.fieldCount() && r.mode == Data::Mode::None) {
        r.requireRow();
        const FieldType type = r.fields[index].type;
        const bool numeric = type == FieldType::SmallInt || type == FieldType::Integer ||
                             type == FieldType::Single || type == FieldType::Double;
        const Cell c = r.resolved(r.cell(r.pos, index));
        if (c.kind == Cell::Null)
            return std::nullopt;
        if (numeric && c.kind == Cell::Int)
            return double(c.i);
        if (numeric && c.kind == Cell::Real)
            return c.d;
    }
    const QVariant v = value(index);
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QDate> Recordset::date(int index) const
{
    const Data& r = data();
    if (index >= 0 && index < r.fieldCount() && r.mode == Data::Mode::None) {
        r.requireRow();
        const Cell& c = r.cell(r.pos, index);
        if (c.kind == Cell::Date)
            return QDate::fromJulianDay(c.i / 86400);
        if (c.kind == Cell::Null)
            return std::nullopt;
    }
    const QVariant v = value(index);
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (const std::optional<QDateTime> parsed = parseDateTimeText(v.toString()))
        return parsed->date();
    return std::nullopt;
}

QString Recordset::text(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(u"没有字段“"_s + name + u"”。"_s);
    return text(index);
}

bool Recordset::isNull(const QString& name) const
{
    const QVariant v = value(name);
    return !v.isValid() || v.isNull();
}

void Recordset::addNew()
{
    Data& r = data();
    r.requireUpdatable();
    r.store();
    r.posBeforeAdd = r.pos;
    r.cells.appendRow();
    r.keys.push_back(0);
    r.deleted.push_back(0);
    ++r.rows;
    r.pos = r.rows - 1;
    r.mode = Data::Mode::Add;
    r.pending.assign(size_t(r.fieldCount()), Data::Pending());
}

void Recordset::setValue(int index, const QVariant& value)
{
    Data& r = data();
    r.requireUpdatable();
    if (index < 0 || index >= r.fieldCount())
        throw DbError(u"没有第 %1 个字段。"_s.arg(index));
    r.requireRow();
    const FieldInfo& field = r.fields[index];
    if (field.autoIncrement)
        throw DbError(field.name + u":自动编号字段由数据库填写，不能修改。"_s);
    QVariant converted = convertForField(field, value);
    if (r.mode == Data::Mode::None) {
        r.mode = Data::Mode::Edit;
        r.pending.assign(size_t(r.fieldCount()), Data::Pending());
    }
    Data::Pending& p = r.pending[index];
    p.set = true;
    p.delta = false;
    p.amount = 0;
    p.value = std::move(converted);
}

void Recordset::setValue(const QString& name, const QVariant& value)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(u"没有字段“"_s + name + u"”。"_s);
    setValue(index, value);
}

void Recordset::addToValue(const QString& name, double delta)
{
    Data& r = data();
    r.requireUpdatable();
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(u"没有字段“"_s + name + u"”。"_s);
    r.requireRow();
    const FieldInfo& field = r.fields[index];
    if (field.type != FieldType::Integer && field.type != FieldType::SmallInt &&
        field.type != FieldType::Single && field.type != FieldType::Double)
        throw DbError(field.name + u":不是数值字段，不能累加。"_s);
    if (r.mode == Data::Mode::None) {
        r.mode = Data::Mode::Edit;
        r.pending.assign(size_t(r.fieldCount()), Data::Pending());
    }
    Data::Pending& p = r.pending[index];
    if (p.set) {
        // Already assigned in this edit: the assignment wins, moved by the amount.
        p.value = convertForField(field, QVariant(p.value.toDouble() + delta));
    } else {
        p.delta = true;
        p.amount += delta;
    }
}

void Recordset::update()
{
    Data& r = data();
    r.store();
}

void Recordset::cancelUpdate()
{
    Data& r = data();
    r.discard();
}

bool Recordset::isEditing() const
{
    return d && d->mode != Data::Mode::None;
}

void Recordset::deleteCurrent()
{
    Data& r = data();
    r.requireUpdatable();
    if (r.mode == Data::Mode::Add) {
        r.discard();
        return;
    }
    r.requireRow();
    r.discard();
    Backend& b = *r.backend;
    const int changed = b.execute(u"DELETE FROM "_s + b.quoteIdentifier(r.table) + u" WHERE "_s +
                                      b.insertionKey(r.table) + u"=?"_s,
                                  {QVariant(r.keys[r.pos])});
    if (changed == 0)
        throw DbError(u"此行已被其他用户删除。"_s);
    r.deleted[r.pos] = 1;
    ++r.deletedCount;
}

// ---------------------------------------------------------------- row copies

namespace {

bool sameFields(const QVector<FieldInfo>& a, const QVector<FieldInfo>& b)
{
    if (a.constData() == b.constData())
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type)
            return false;
    }
    return true;
}

} // namespace

struct RowCopies::Data
{
    // Rows copied from recordsets of one set of fields, kept the way a recordset keeps them.
    struct Segment
    {
        std::unique_ptr<Recordset::Data> rows;
        int first = 0;
    };
    std::vector<Segment> segments;
    int rows = 0;
    // The results the copies' held texts lie in, kept with them (lastHeld: the last one taken).
    std::vector<std::shared_ptr<const void>> held;
    std::unordered_set<const void*> heldSet;
    const void* lastHeld = nullptr;

    // Keeps every result that from holds. A recordset's results only grow at the end, and each
    // is held by one recordset: when its last one is kept, all of them are.
    void keepResultsOf(const Recordset::Data& from)
    {
        const void* last = from.held.back().get();
        if (last == lastHeld)
            return;
        if (!heldSet.count(last)) {
            for (const std::shared_ptr<const void>& owner : from.held) {
                if (heldSet.insert(owner.get()).second)
                    held.push_back(owner);
            }
        }
        lastHeld = last;
    }

    const Segment& segmentOf(int row, int* local) const
    {
        if (row < 0 || row >= rows)
            throw DbError(u"没有第 %1 行的副本。"_s.arg(row));
        auto it = std::upper_bound(segments.begin(), segments.end(), row,
                                   [](int r, const Segment& s) { return r < s.first; });
        --it;
        *local = row - it->first;
        return *it;
    }

    // The copies holding the row, with the field checked.
    const Recordset::Data& rowsOf(int row, int field, int* local) const
    {
        const Recordset::Data& copies = *segmentOf(row, local).rows;
        if (field < 0 || field >= copies.fieldCount())
            throw DbError(u"没有第 %1 个字段。"_s.arg(field));
        return copies;
    }
};

RowCopies::RowCopies() = default;
RowCopies::~RowCopies() = default;
RowCopies::RowCopies(RowCopies&&) noexcept = default;
RowCopies& RowCopies::operator=(RowCopies&&) noexcept = default;

int RowCopies::append(const Recordset& rs)
{
    const Recordset::Data& from = rs.data();
    from.requireRow();
    if (from.mode != Recordset::Data::Mode::None)
        throw DbError(u"正在修改的记录不能复制。"_s);
    if (!d)
        d = std::make_unique<Data>();
    if (d->segments.empty() || !sameFields(d->segments.back().rows->fields, from.fields)) {
        Data::Segment segment;
        segment.rows = std::make_unique<Recordset::Data>();
        segment.rows->fields = from.fields;
        segment.rows->cells.setWidth(from.fieldCount());
        segment.first = d->rows;
        d->segments.push_back(std::move(segment));
    }
    // Texts in the results the recordset holds are shared, not copied, unless the recordset lets
    // its rows go as it walks (the copies then keep only what they copied).
    const bool share = !from.forward && !from.held.empty();
    if (share)
        d->keepResultsOf(from);
    Recordset::Data& to = *d->segments.back().rows;
    Cell* target = to.cells.appendUnfilledRow();
    const Cell* source = from.cells.at(from.pos);
    const int width = from.fieldCount();
    std::copy(source, source + width, target);
    for (int f = 0; f < width; ++f) {
        Cell& c = target[f];
        if ((c.kind == Cell::Text || c.kind == Cell::Blob || c.kind == Cell::NumberText) &&
            !(share && c.held))
            to.arena.store(c, source[f].p, int(c.length));
    }
    ++to.rows;
    return d->rows++;
}

int RowCopies::rowCount() const
{
    return d ? d->rows : 0;
}

int RowCopies::fieldCount(int row) const
{
    if (!d)
        return 0;
    int local = 0;
    return d->segmentOf(row, &local).rows->fieldCount();
}

const FieldInfo& RowCopies::fieldInfo(int row, int field) const
{
    if (!d)
        throw DbError(u"没有第 %1 行的副本。"_s.arg(row));
    int local = 0;
    return d->rowsOf(row, field, &local).fields[field];
}

QVariant RowCopies::value(int row, int field) const
{
    if (!d)
        throw DbError(u"没有第 %1 行的副本。"_s.arg(row));
    int local = 0;
    const Recordset::Data& rows = d->rowsOf(row, field, &local);
    return rows.cellValue(rows.cell(local, field), rows.fields[field]);
}

void RowCopies::clear()
{
    // Kept for the next fill: the list of segments and the set of results.
    if (!d)
        return;
    d->segments.clear();
    d->rows = 0;
    d->held.clear();
    d->heldSet.clear();
    d->lastHeld = nullptr;
}

} // namespace db

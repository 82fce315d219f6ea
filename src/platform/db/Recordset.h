#pragma once

#include "Connection.h"
#include "FieldInfo.h"

#include <QDate>
#include <QVariant>
#include <QVector>

#include <optional>

namespace db {

// The value of a binary field that a recordset read as its length alone
// (Recordset::Binary::Length).
struct ByteCount
{
    qint64 bytes = 0;
    bool operator==(const ByteCount& other) const { return bytes == other.bytes; }
    bool operator!=(const ByteCount& other) const { return bytes != other.bytes; }
};

// A snapshot of the rows of one statement, read at open (the original used client-side cursors).
// Values: NULL = invalid QVariant; SmallInt/Integer = int; Single/Double = double; Date = QDateTime
// (local, seconds); Boolean = bool; text = QString without trailing blanks; Binary = QByteArray
// (ByteCount where only the length was read).
//
// A statement "SELECT * FROM <table> ..." on one table is updatable: addNew/setValue/update,
// deleteCurrent. Rows come in insertion order when the statement has no ORDER BY.
class Recordset
{
public:
    Recordset();
    Recordset(Connection& connection, const QString& jetSql);
    // values: bound to the statement's "?" marks in order (see Connection::execute).
    Recordset(Connection& connection, const QString& jetSql, const QVariantList& values);
    ~Recordset(); // discards pending changes; never throws
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    void open(Connection& connection, const QString& jetSql, const QVariantList& values = {});
    // Makes ready what an open of this statement with values values bound runs (its translation
    // and the engine's preparation, kept by the connection), so that its first open costs what
    // the later ones do. Reads nothing.
    static void prepare(Connection& connection, const QString& jetSql, int values);
    // What is kept of a binary value: its bytes, or their number alone (a list that shows such a
    // value as an empty cell need not hold the pictures it reads); value() then gives a ByteCount.
    enum class Binary { Bytes, Length };
    // The same, the rows read portionRows at a time as the walk reaches them instead of all at
    // open: a big result shows its first rows at once. recordCount() counts the rows read so far.
    // A portion that fails after some of its rows were read keeps them: the walk meets the
    // failure past the last of them.
    void openInPortions(Connection& connection, const QString& jetSql, int portionRows,
                        const QVariantList& values = {}, Binary binary = Binary::Bytes);
    // open() and openInPortions() (portionRows > 0) of a statement translated already
    // (JetTranslator::translate with its key, a crosstab's columns read): read once, by whoever
    // checked it. jetSql: the statement as written, which a failure names.
    void openTranslated(Connection& connection, const TranslatedStatement& st,
                        const QString& jetSql, int portionRows = 0, Binary binary = Binary::Bytes);
    // The same for one walk from the first row to the last (a list's fill): the rows of a portion
    // are let go once the walk passes them, so that it holds one portion whatever the number of
    // rows. Read only; going back to a row let go (moveFirst, movePrevious, moveTo) and moveLast
    // throw DbError. recordCount() counts the rows read so far.
    void openForward(Connection& connection, const QString& jetSql, int portionRows,
                     const QVariantList& values = {});
    // Whether rows remain to be read; stopReading() keeps the rows read so far and reads no more.
    bool isReading() const;
    void stopReading();
    // Rows still to be read when the walk reaches them more than milliseconds after the open are
    // let go (an operator's statement past its limit, its transaction ended): the walk ends at
    // the rows read, and wasLetGo() then tells.
    void letGoAfter(qint64 milliseconds);
    bool wasLetGo() const;
    bool isOpen() const;
    void close(); // stores pending changes first

    // Navigation. Moving off a row with pending changes stores them first.
    bool isEOF() const;
    bool isBOF() const;
    bool isEmpty() const;
    int recordCount() const;
    int position() const; // 0-based current row
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    void moveTo(int row);

    // Fields of the statement (hidden keys are never reported).
    int fieldCount() const;
    const FieldInfo& fieldInfo(int index) const;
    const FieldInfo& fieldInfo(const QString& name) const; // throws when unknown
    int fieldIndex(const QString& name) const;             // -1 when unknown

    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    bool isNull(const QString& name) const;
    // The field as every list shows it (db::displayText), composed straight from what was read.
    QString text(int index) const;
    QString text(const QString& name) const;
    // text(index) appended to out, without a string of its own (a list's fill building a row).
    void appendText(int index, QString& out) const;
    // appendText of each of the count fields in turn, ends[i] the length of out after the i-th
    // (a list's row, the row looked up once).
    void appendTexts(const int* fields, int count, QString& out, quint32* ends) const;
    // The field's value as a number, as value(index).toDouble() gives it; none for NULL. A number
    // read is taken straight from the snapshot (no QVariant made).
    std::optional<double> number(int index) const;
    // The field's value as a day: the date of a date and time or of a QDate, or the text that
    // reads as a date; none for NULL and anything else. A date read is taken straight from the
    // snapshot (no date and time made).
    std::optional<QDate> date(int index) const;

    // Editing. setValue converts by the column's declared type and throws DbError on a value the
    // column cannot hold ("12a" into a number, "2008-13-45" into a date, too long a text).
    void addNew();
    void setValue(int index, const QVariant& value);
    void setValue(const QString& name, const QVariant& value);
    // A counter that other workstations also move: stored as column = column + delta.
    void addToValue(const QString& name, double delta);
    void update();       // INSERT (new key readable at once) or UPDATE (optimistic check)
    void cancelUpdate(); // drops pending changes
    bool isEditing() const;
    void deleteCurrent(); // DELETE the current row; the walk goes on with moveNext()

private:
    friend class RowCopies;
    struct Data;
    Data& data() const; // throws when not open
    void openWith(Connection& connection, const QString& jetSql, int portionRows,
                  const QVariantList& values, Binary binary = Binary::Bytes);
    void openWith(Connection& connection, const TranslatedStatement& st, const QString& jetSql,
                  int portionRows, const QVariantList& values, Binary binary);
    std::unique_ptr<Data> d;
};

// Rows copied from recordsets as they were read, to compare with later (what a list showed when
// it was filled). A row costs a copy of what was read, no value per field: value() makes the
// value that Recordset::value gave for the row when it was copied. The texts of a server's
// result are not copied: the copies keep the result, as the recordset does.
class RowCopies
{
public:
    RowCopies();
    ~RowCopies();
    RowCopies(RowCopies&&) noexcept;
    RowCopies& operator=(RowCopies&&) noexcept;

    // Copies the current row of rs (which must not be in the middle of an edit); returns the
    // copy's index.
    int append(const Recordset& rs);
    int rowCount() const;
    int fieldCount(int row) const;
    const FieldInfo& fieldInfo(int row, int field) const;
    QVariant value(int row, int field) const;
    void clear();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace db

Q_DECLARE_METATYPE(db::ByteCount)

/*
 * Collects named parts and lays them out as a zip archive in memory. After add has gathered the
 * entries, bytes writes each one's header and data in turn while building the matching central
 * directory beside them, then appends that directory and the end record; write puts the result
 * into a file. Nothing is checked against the declared sizes, which go into the headers as given.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>

// Writes small .zip files byte by byte (entries stored, not compressed), so that a test can make
// a part declare a size it does not hold, or hold XML no workbook writer would produce.
class ZipBuilder
{
public:
    // declaredSize < 0: the entry declares its true size.
    void add(const QByteArray& name, const QByteArray& data, qint64 declaredSize = -1)
    {
        m_entries.append({name, data, declaredSize});
    }

    // The smallest workbook the reader takes: one sheet "S" at the default path.
    static ZipBuilder workbook(const QByteArray& sheetData)
    {
        // The sheet has no relationship id and no relationships part is added, so the reader has
        // to fall back on the default path of the first sheet.
        ZipBuilder z;
        z.add("xl/workbook.xml",
              "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>");
        z.add("xl/worksheets/sheet1.xml",
              "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>");
        return z;
    }

    QByteArray bytes() const
    {
        QByteArray out;
        QByteArray central;
        for (const Entry& e : m_entries) {
            const quint32 crc = crc32(e.data);
            // Taken before the entry's header is appended, as the central directory has to point
            // to where that header starts.
            const quint32 offset = quint32(out.size());
            // A size that does not fit the 32-bit field is written there as 0xFFFFFFFF, and the
            // real value goes into the extra field. With 2^62 declared, extra becomes 12 bytes:
            // two for the id, two for the length of 8, and eight for the value.
            const bool big = e.declared >= 0xFFFFFFFFLL;
            const quint32 size = quint32(e.data.size());
            const quint32 declared = e.declared < 0 ? size
                                     : big          ? 0xFFFFFFFFu
                                                    : quint32(e.declared);
            QByteArray extra;
            if (big) {
                put16(&extra, 0x0001);
                put16(&extra, 8);
                put64(&extra, quint64(e.declared));
            }
            put32(&out, 0x04034b50);
            put16(&out, big ? 45 : 20);
            put16(&out, 0);
            put16(&out, 0); // stored
            put16(&out, 0);
            put16(&out, 0x21);
            put32(&out, crc);
            // The stored size is the true one even when the declared size is not, so the data can
            // still be found.
            put32(&out, size);
            put32(&out, declared);
            put16(&out, quint16(e.name.size()));
            put16(&out, 0);
            out += e.name;
            out += e.data;

            put32(&central, 0x02014b50);
            put16(&central, 45);
            put16(&central, big ? 45 : 20);
            put16(&central, 0);
            put16(&central, 0);
            put16(&central, 0);
            put16(&central, 0x21);
            put32(&central, crc);
            put32(&central, size);
            put32(&central, declared);
            put16(&central, quint16(e.name.size()));
            put16(&central, quint16(extra.size()));
            put16(&central, 0);
            put16(&central, 0);
            put16(&central, 0);
            put32(&central, 0);
            put32(&central, offset);
            central += e.name;
            central += extra;
        }
        // At this point out holds the entries alone, so its length is where the directory begins.
        const quint32 centralOffset = quint32(out.size());
        out += central;
        put32(&out, 0x06054b50);
        put16(&out, 0);
        put16(&out, 0);
        put16(&out, quint16(m_entries.size()));
        put16(&out, quint16(m_entries.size()));
        put32(&out, quint32(central.size()));
        put32(&out, centralOffset);
        put16(&out, 0);
        return out;
    }

    bool write(const QString& path) const
    {
        QFile f(path);
        // False when the file cannot be opened or the write reports an error; the file closes as f
        // goes out of scope.
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes()) >= 0;
    }

    static quint32 crc32(const QByteArray& data)
    {
        // Works bit by bit, without a table. The subtraction turns the lowest bit into a mask, all
        // ones for 1 and zero for 0, so the polynomial is applied only when a 1 is shifted out.
        // Empty data gives 0.
        quint32 c = 0xFFFFFFFFu;
        for (char ch : data) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    }

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        qint64 declared;
    };

    // Low byte first, as zip files need it: 0x0201 is written as 01 02. The wider versions build
    // on this one and keep the order.
    static void put16(QByteArray* b, quint16 v)
    {
        b->append(char(v & 0xFF));
        b->append(char(v >> 8));
    }
    static void put32(QByteArray* b, quint32 v)
    {
        put16(b, quint16(v & 0xFFFF));
        put16(b, quint16(v >> 16));
    }
    static void put64(QByteArray* b, quint64 v)
    {
        put32(b, quint32(v & 0xFFFFFFFFu));
        put32(b, quint32(v >> 32));
    }

    QList<Entry> m_entries;
};

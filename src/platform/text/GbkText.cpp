#include "GbkText.h"

#include "OwnerOnlyFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

namespace text {

namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

// One pair of conversion handles per thread, opened on first use (opening is the slow part).
class Converters
{
public:
    Converters() : m_toGbk(iconv_open("CP936", kUtf16)), m_fromGbk(iconv_open(kUtf16, "CP936"))
    {
        Q_ASSERT(m_toGbk != invalid() && m_fromGbk != invalid());
    }
    ~Converters()
    {
        if (m_toGbk != invalid())
            iconv_close(m_toGbk);
        if (m_fromGbk != invalid())
            iconv_close(m_fromGbk);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    iconv_t toGbk() const { return m_toGbk; }
    iconv_t fromGbk() const { return m_fromGbk; }

    static Converters& instance()
    {
        thread_local Converters converters;
        return converters;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t m_toGbk;
    iconv_t m_fromGbk;
};

bool isAscii(const QString& s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

std::function<void(const QString&)>& refusalReporter()
{
    static std::function<void(const QString&)> reporter;
    return reporter;
}

} // namespace

QByteArray toGbk(const QString& s)
{
    if (isAscii(s))
        return s.toLatin1();

    iconv_t cd = Converters::instance().toGbk();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    // GBK never needs more bytes than UTF-16 for a character.
    QByteArray out(s.size() * 2, Qt::Uninitialized);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(s.constData()));
    size_t inLeft = size_t(s.size()) * 2;
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());

    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // Not in GBK (or a broken surrogate): one '?' for the whole character.
            const char16_t unit = qFromUnaligned<char16_t>(in);
            size_t skip = 2;
            if (QChar::isHighSurrogate(unit) && inLeft >= 4 &&
                QChar::isLowSurrogate(qFromUnaligned<char16_t>(in + 2)))
                skip = 4;
            in += skip;
            inLeft -= std::min(skip, inLeft);
            *outPtr++ = '?';
            --outLeft;
        } else {
            // E2BIG cannot happen with the size above; stop rather than loop.
            break;
        }
    }
    out.truncate(int(outPtr - out.data()));
    return out;
}

QString fromGbk(const QByteArray& bytes)
{
    bool ascii = true;
    for (char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);

    iconv_t cd = Converters::instance().fromGbk();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    QString out(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* outStart = reinterpret_cast<char*>(out.data());
    char* outPtr = outStart;
    size_t outLeft = size_t(out.size()) * 2;

    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // A byte that starts no GBK character: replace that one byte and go on.
            ++in;
            --inLeft;
            qToUnaligned<char16_t>(0xFFFD, outPtr);
            outPtr += 2;
            outLeft -= 2;
        } else {
            break;
        }
    }
    out.truncate(int((outPtr - outStart) / 2));
    return out;
}

int gbkLength(const QString& s)
{
    return isAscii(s) ? int(s.size()) : int(toGbk(s).size());
}

QByteArray cutGbk(const QByteArray& bytes, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (bytes.size() <= maxBytes)
        return bytes;
    int pos = 0;
    while (pos < bytes.size()) {
        const int len = (isLeadByte(uchar(bytes[pos])) && pos + 1 < bytes.size()) ? 2 : 1;
        if (pos + len > maxBytes)
            break;
        pos += len;
    }
    return bytes.left(pos);
}

QString leftBytes(const QString& s, int n)
{
    if (isAscii(s))
        return s.left(std::max(n, 0));
    return fromGbk(cutGbk(toGbk(s), n));
}

QByteArray midGbk(const QByteArray& bytes, int from, int to)
{
    const int size = int(bytes.size());
    auto charLength = [&](int pos) { return isLeadByte(uchar(bytes[pos])) ? 2 : 1; };

    int pos = 0;
    while (pos < from && pos < size)
        pos += charLength(pos);
    const int start = std::min(pos, size);
    while (pos < to && pos < size)
        pos += charLength(pos);
    const int end = std::min(pos, size);
    return start < end ? bytes.mid(start, end - start) : QByteArray();
}

QString tooLargeMessage(const QString& path)
{
    return QStringLiteral("文件“%1”大于 %2 MB，不是本系统的文本文件，未读取。")
        .arg(path)
        .arg(kMaxTextFileBytes / (1024 * 1024));
}

void setRefusalReporter(std::function<void(const QString& message)> reporter)
{
    refusalReporter() = std::move(reporter);
}

void reportFileFault(const QString& message)
{
    if (refusalReporter())
        refusalReporter()(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

bool readFile(const QString& path, QByteArray* bytes)
{
    bytes->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size of the open file decides before anything is read; of a pipe or device, which
    // tells none, no more than the limit is read.
    QByteArray content;
    if (file.size() <= kMaxTextFileBytes)
        content = file.isSequential() ? file.read(kMaxTextFileBytes + 1) : file.readAll();
    if (file.size() > kMaxTextFileBytes || content.size() > kMaxTextFileBytes) {
        reportFileFault(tooLargeMessage(path));
        return false;
    }
    *bytes = std::move(content);
    return true;
}

namespace {

// The whole file as readFile reads it (nothing when it cannot), and in *ok whether it could.
QByteArray readReporting(const QString& path, bool* ok)
{
    QByteArray all;
    const bool read = readFile(path, &all);
    if (ok)
        *ok = read;
    return read ? all : QByteArray();
}

} // namespace

namespace {

// The bytes of the first line, every CR and LF at its end removed.
QByteArray firstLineBytes(const QByteArray& all)
{
    const qsizetype end = all.indexOf('\n');
    QByteArray line = end < 0 ? all : all.left(end + 1);
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
        line.chop(1);
    return line;
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Stateless: a sequence cut off at the end is an error here, never held back for more bytes.
constexpr auto kWholeUtf8 = QStringConverter::Flag::Stateless;

bool isAsciiBytes(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
}

// Every character above ASCII is one of GB2312's rows: two GBK bytes, the first 0xA1-0xF7, the
// second 0xA1-0xFE. Characters GBK cannot hold, and U+FFFD, come out as '?' and fail here.
bool isGb2312Text(const QString& s)
{
    const QByteArray gbk = toGbk(s);
    qsizetype pairs = 0;
    for (qsizetype i = 0; i < gbk.size(); ++i) {
        const uchar lead = uchar(gbk[i]);
        if (lead < 0x80)
            continue;
        if (i + 1 >= gbk.size() || lead < 0xA1 || lead > 0xF7 || uchar(gbk[i + 1]) < 0xA1 ||
            uchar(gbk[i + 1]) == 0xFF)
            return false;
        ++pairs;
        ++i;
    }
    qsizetype wide = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].unicode() < 0x80)
            continue;
        ++wide;
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    }
    return pairs == wide;
}

// Characters a shop's settings, trees and bills hold besides ASCII: Chinese characters, their
// punctuation and full-width forms, the symbols of measures and lists (℃, ㎡, ①, ★, ×, °).
// Letters with accents, Greek, Cyrillic, Hebrew, Arabic, combining marks and C1 controls are
// none of them, and they are exactly what the bytes of a GBK character read as UTF-8 give.
bool isShopCharacter(char32_t c)
{
    switch (c) {
    case 0xA5: // ¥
    case 0xA7: // §
    case 0xB0: // °
    case 0xB1: // ±
    case 0xB2: // ²
    case 0xB3: // ³
    case 0xB5: // µ
    case 0xB7: // ·
    case 0xD7: // ×
    case 0xF7: // ÷
        return true;
    default:
        break;
    }
    return c < 0x80 || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0x3200 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF01 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

enum class FileEncoding { Gbk, Utf8 };

// How the bytes of a text file are read: see fromFileBytes.
FileEncoding encodingOf(const QByteArray& bytes)
{
    const bool marked = bytes.startsWith(kUtf8Mark);
    if (!marked && isAsciiBytes(bytes))
        return FileEncoding::Gbk;
    QStringDecoder decoder(QStringConverter::Utf8, kWholeUtf8);
    const QString asUtf8 = decoder.decode(bytes);
    if (decoder.hasError())
        return FileEncoding::Gbk;
    if (marked)
        return FileEncoding::Utf8;

    // Both readings may be whole: 台 is CC A8 in GBK, and CC A8 is also the UTF-8 of U+0328.
    const QString asGbk = fromGbk(bytes);
    if (asGbk.contains(QChar(QChar::ReplacementCharacter)))
        return FileEncoding::Utf8;
    bool narrow = false; // a character of two UTF-8 bytes, U+0080-U+07FF
    for (const char32_t c : asUtf8.toUcs4()) {
        if (!isShopCharacter(c))
            return FileEncoding::Gbk;
        narrow = narrow || (c >= 0x80 && c < 0x800);
    }
    // A symbol such as · or ° is also what the bytes of a GB2312 character (路, 掳) read as, and
    // the bytes of a few GB2312 texts are the UTF-8 of rarer characters: where the GBK reading
    // is GB2312 text, it wins unless the UTF-8 reading is GB2312 text of three-byte characters.
    if ((narrow || !isGb2312Text(asUtf8)) && isGb2312Text(asGbk))
        return FileEncoding::Gbk;
    return FileEncoding::Utf8;
}

QString decoded(const QByteArray& bytes, FileEncoding encoding)
{
    if (encoding == FileEncoding::Gbk)
        return fromGbk(bytes);
    // The decoder drops the mark at the start.
    QStringDecoder decoder(QStringConverter::Utf8, kWholeUtf8);
    return decoder.decode(bytes);
}

} // namespace

// A file a shop edits by hand may come from an editor that writes UTF-8; one the program wrote
// (GBK), or the Windows program before it, reads as it always did. The whole file decides.
QString fromFileBytes(const QByteArray& bytes)
{
    return decoded(bytes, encodingOf(bytes));
}

QByteArray toFileBytes(const QString& text)
{
    const QByteArray gbk = toGbk(text);
    if (encodingOf(gbk) == FileEncoding::Gbk)
        return gbk;
    // GBK bytes that would read as the UTF-8 of other Chinese text (a few GB2312 texts of three
    // characters or more): written in UTF-8 with its mark, so that they read back as written.
    return QByteArray(kUtf8Mark) + fromGbk(gbk).toUtf8();
}

bool readText(const QString& path, QString* text)
{
    bool ok = false;
    *text = fromFileBytes(readReporting(path, &ok));
    return ok;
}

QStringList readLines(const QString& path, bool* ok)
{
    QString all;
    const bool read = readText(path, &all);
    if (ok)
        *ok = read;
    QStringList lines;
    qsizetype begin = 0;
    while (begin < all.size()) {
        qsizetype end = all.indexOf(u'\n', begin);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        if (end < 0)
            end = all.size();
        qsizetype stop = end;
        while (stop > begin && (all[stop - 1] == u'\r' || all[stop - 1] == u'\n'))
            --stop;
        lines.append(all.mid(begin, stop - begin));
        begin = next;
    }
    return lines;
}

QString readFirstLine(const QString& path, bool* ok)
{
    const QByteArray all = readReporting(path, ok);
    return decoded(firstLineBytes(all), encodingOf(all));
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {

QByteArray lineBytes(const QStringList& lines)
{
    QString all;
    for (const QString& line : lines) {
        all += line;
        all += u"\r\n";
    }
    return toFileBytes(all);
}

// Written beside path and renamed over it when complete, as QSaveFile does; mkostemp makes the
// file 0600 before its first byte.
bool writeOwnerOnly(const QString& path, const QByteArray& bytes)
{
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool complete = written == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !complete ||
        ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

bool writeLines(const QString& path, const QStringList& lines)
{
    return writeBytes(path, lineBytes(lines));
}

bool writeLinesIfChanged(const QString& path, const QStringList& lines)
{
    const QByteArray bytes = lineBytes(lines);
    {
        QFile file(path);
        if (file.size() == bytes.size() && file.open(QIODevice::ReadOnly) &&
            file.readAll() == bytes)
            return true;
    }
    return writeBytes(path, bytes);
}

bool writeValue(const QString& path, const QString& value)
{
    return writeBytes(path, toFileBytes(value));
}

bool writeOwnerOnlyLines(const QString& path, const QStringList& lines)
{
    return writeOwnerOnly(path, lineBytes(lines));
}

bool writeOwnerOnlyValue(const QString& path, const QString& value)
{
    return writeOwnerOnly(path, toFileBytes(value));
}

} // namespace text

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Text as the shop's files and the printed forms know it: GBK (code page 936), where a byte
// 0x81-0xFE starts a two-byte character. Byte counts and cuts are on these bytes.
namespace text {

// Characters GBK cannot hold become '?'.
QByteArray toGbk(const QString& s);
// Bytes that are not GBK become U+FFFD.
QString fromGbk(const QByteArray& bytes);

// Length of s in GBK bytes.
int gbkLength(const QString& s);
inline bool isLeadByte(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

// The longest prefix of at most maxBytes bytes that does not split a two-byte character.
QByteArray cutGbk(const QByteArray& bytes, int maxBytes);
QString leftBytes(const QString& s, int n);

// The characters whose first byte lies in [from, to), starting at the first character boundary
// at or after from. A two-byte character that begins at to - 1 is taken whole, so the result may
// end one byte after to.
QByteArray midGbk(const QByteArray& bytes, int from, int to);

// The settings, category and tree files the program reads are a few kilobytes. A file larger
// than this is none of them, and reading it whole would hold the program for minutes: it is
// refused like an unreadable file, and the refusal is reported (see setRefusalReporter).
constexpr qint64 kMaxTextFileBytes = 8 * 1024 * 1024;

// "文件“<path>”大于 8 MB，不是本系统的文本文件，未读取。"
QString tooLargeMessage(const QString& path);

// Where refusals of files over the limit, and other faults of the text files the readers find,
// go; without a reporter they are written to the log.
void setRefusalReporter(std::function<void(const QString& message)> reporter);
void reportFileFault(const QString& message);

// The whole content of a text file that is not over kMaxTextFileBytes; false when the file is
// missing, unreadable or refused.
bool readFile(const QString& path, QByteArray* bytes);

// The one reader of every text file the program reads: settings, trees, Config.txt, bills of
// materials, saved queries. The program writes them in GBK, as the Windows program did; the shop
// may edit one with an editor that writes UTF-8. The whole file decides (fromFileBytes):
// - a file that starts with the UTF-8 mark and is valid UTF-8 after it reads as UTF-8;
// - one that is not valid UTF-8, or holds ASCII alone, reads as GBK;
// - one that is valid both ways (the GBK bytes of 台, CC A8, are also the UTF-8 of a combining
//   mark) reads as GBK when its UTF-8 reading holds a character no shop's file holds (accented,
//   Greek, Cyrillic, Hebrew or Arabic letters, combining marks, C1 controls), or when its GBK
//   reading is GB2312 text and its UTF-8 reading is not three-byte GB2312 text; else as UTF-8.
// The program's writers hold to the same rule (toFileBytes), so that whatever they write reads
// back as written.
//
// The whole text. A missing, unreadable or refused file gives "" and false; no message is shown
// but a refusal's.
bool readText(const QString& path, QString* text);
// The lines. Lines end in CR LF when written; reading strips every trailing CR and LF of a line
// (older files hold CR CR LF) and keeps trailing blanks. A missing, unreadable or refused file
// gives an empty list and *ok = false.
QStringList readLines(const QString& path, bool* ok = nullptr);
// The first line, or "" when the file is missing or empty.
QString readFirstLine(const QString& path, bool* ok = nullptr);
// Bytes of a file as that reader decodes them.
QString fromFileBytes(const QByteArray& bytes);
// The bytes the program writes for text: GBK (characters it cannot hold become '?'), unless
// fromFileBytes would read those bytes as other text (a few GB2312 texts whose bytes are also
// the UTF-8 of other Chinese characters): then UTF-8 behind its mark. fromFileBytes of the
// result is always fromGbk(toGbk(text)).
QByteArray toFileBytes(const QString& text);
// Text files are written by toFileBytes. Writes go to a temporary file that replaces the old one
// only when complete; false on failure.
bool writeLines(const QString& path, const QStringList& lines);
// The same, leaving a file that holds exactly these bytes already as it is (true then too).
bool writeLinesIfChanged(const QString& path, const QStringList& lines);
// A single-value file: exactly the bytes of value, no line end.
bool writeValue(const QString& path, const QString& value);
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace text

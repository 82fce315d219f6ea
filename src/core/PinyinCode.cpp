/*
 * Parses the pinyin file and builds search codes byte by byte from GBK text. The table lookup is
 * passed in as a function, so the code here holds no table itself.
 */
#include "PinyinCode.h"

#include "platform/text/GbkText.h"

PinyinLine ParsePinyinLine(const QByteArray& line)
{
    PinyinLine entry;
    const int blank = line.indexOf(' ');
    if (blank < 0) {
        entry.hanzi = line;
        return entry;
    }
    entry.hanzi = line.left(blank);
    // The 3 stands for a two-byte character and the blank: a line of 8 bytes leaves 5 for the
    // pinyin.
    const int room = qMax(0, int(line.size()) - 3);
    entry.pinyin = line.mid(blank + 1, room);
    return entry;
}

QList<QByteArray> ReadByteLines(const QString& path, bool* ok)
{
    QList<QByteArray> lines;
    for (const QString& line : text::readLines(path, ok))
        lines.append(text::toGbk(line));
    return lines;
}

QString PinyinInitialsOf(const QByteArray& gbk,
                         const std::function<QByteArray(const QByteArray&)>& pinyinOf)
{
    QString code;
    const int n = int(gbk.size());
    for (int i = 0; i < n; ++i) {
        const uchar b = uchar(gbk[i]);
        if (b < 0x80) {
            // Other ASCII characters, such as blanks and punctuation, add nothing.
            if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
                code += QLatin1Char(char(b));
            else if (b >= 'A' && b <= 'Z')
                code += QLatin1Char(char(b - 'A' + 'a'));
            continue;
        }
        // A lead byte goes with the byte after it; a pair whose second byte is plain ASCII is
        // no character of the table and is skipped.
        if (i + 1 >= n)
            break;
        const uchar trail = uchar(gbk[i + 1]);
        const QByteArray pair = gbk.mid(i, 2);
        // Stepping over the second byte before the test keeps a skipped pair's ASCII byte from
        // being read as a letter.
        ++i;
        if (trail < 0x80)
            continue;
        const QByteArray pinyin = pinyinOf(pair);
        if (!pinyin.isEmpty())
            code += QLatin1Char(pinyin.at(0));
        // Tested only after a full pair, so twelve plain letters give a code of twelve.
        if (code.size() >= 10)
            break;
    }
    return code;
}

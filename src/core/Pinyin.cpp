/*
 * Loads the pinyin table and derives search codes from it. LoadPinyinTable must run first: with an
 * empty table, Chinese characters add nothing to a code.
 */
#include "MervantaApp.h"
#include "PinyinCode.h"
#include "platform/text/GbkText.h"

void CMervantaApp::LoadPinyinTable(const QString& path)
{
    // A second pass of start-up (another server) must not keep the first folder's table.
    m_pinyinTable.clear();
    bool ok = false;
    const QList<QByteArray> lines = ReadByteLines(path, &ok);
    // The table was cleared already, so an unreadable file leaves it empty.
    if (!ok)
        return;
    m_pinyinTable.reserve(lines.size());
    for (const QByteArray& line : lines) {
        const PinyinLine parsed = ParsePinyinLine(line);
        m_pinyinTable.append(PINYINENTRY{text::fromGbk(parsed.pinyin), text::fromGbk(parsed.hanzi)});
    }
}

QString CMervantaApp::GetPinyinInitials(const QString& text)
{
    return PinyinInitialsOf(text::toGbk(text), [this](const QByteArray& pair) -> QByteArray {
        const QString hanzi = text::fromGbk(pair);
        // A linear search in file order: where a character is listed several times, its first line
        // decides.
        for (const PINYINENTRY& entry : std::as_const(m_pinyinTable)) {
            if (entry.hanzi == hanzi)
                return entry.pinyin.toLatin1();
        }
        return {};
    });
}

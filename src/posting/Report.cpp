/*
 * Collects a save's messages in one ordered list. Whether the save was refused is worked out from
 * the entries and not kept as a flag, so Append carries a refusal over together with its text.
 */
#include "Report.h"

#include <QStringList>

void CReport::Refuse(const QString& text, Style style)
{
    m_entries.append({Kind::Refusal, style, text});
}

void CReport::Notice(const QString& text, Style style)
{
    m_entries.append({Kind::Notice, style, text});
}

void CReport::Append(const CReport& other)
{
    m_entries.append(other.m_entries);
}

bool CReport::Refused() const
{
    for (const Entry& e : m_entries) {
        if (e.kind == Kind::Refusal)
            return true;
    }
    return false;
}

QStringList CReport::Texts() const
{
    QStringList texts;
    for (const Entry& e : m_entries)
        texts.append(e.text);
    return texts;
}

QString CReport::RefusalText() const
{
    for (const Entry& e : m_entries) {
        if (e.kind == Kind::Refusal)
            return e.text;
    }
    return {};
}

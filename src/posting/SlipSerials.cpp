/*
 * Edits a product's comma-separated serial text. Adding trims the old list, joins the new text as
 * it stands and cuts the result to the byte limit. Removing frames the list in commas, so that a
 * serial is matched whole and not as part of a longer one.
 */
#include "SlipSerials.h"

#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSerialListBytes = 50;

QString trimCommas(const QString& text, bool front)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (front && from < to && text.at(from) == u',')
        ++from;
    while (to > from && text.at(to - 1) == u',')
        --to;
    return text.mid(from, to - from);
}

} // namespace

QString CutSerialList(const QString& list)
{
    return text::leftBytes(list, kSerialListBytes);
}

QString AddSlipSerials(const QString& list, const QString& added)
{
    QString joined = trimCommas(list, true);
    if (!joined.isEmpty())
        joined += u',';
    joined += added;
    return CutSerialList(joined);
}

QString RemoveSlipSerials(const QString& list, const QString& removed)
{
    QString kept = list;
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    kept = trimCommas(kept, false);
    if (kept.isEmpty())
        return kept;
    QString framed = u","_s + kept + u","_s;
    framed.replace(u",,"_s, u","_s);
    const QStringList serials = removed.split(u',');
    // Example: ",A1,A12,A1," with A1 removed becomes ",A12,A1,": A12 does not match and only the
    // first A1 goes. Naming A1 twice in removed takes out both.
    for (const QString& serial : serials) {
        const QString needle = u","_s + serial + u","_s;
        const qsizetype at = framed.indexOf(needle);
        // The comma after the serial stays, so the next serial still finds its frame.
        if (at >= 0)
            framed.remove(at, needle.size() - 1);
    }
    framed.replace(u",,"_s, u","_s);
    return trimCommas(framed, true);
}

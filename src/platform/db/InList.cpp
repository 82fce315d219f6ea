/*
 * Cuts a key list into equal blocks and supplies the placeholder text that each block's values
 * bind to.
 */
#include "InList.h"

using namespace Qt::StringLiterals;

namespace db {

const QString& InListMarks()
{
    static const QString marks = [] {
        QString text = u"?"_s;
        for (int i = 1; i < kInListPortion; ++i)
            text += u",?"_s;
        return text;
    }();
    return marks;
}

QVector<QVariantList> InListPortions(const QVariantList& keys)
{
    QVector<QVariantList> portions;
    for (qsizetype from = 0; from < keys.size(); from += kInListPortion) {
        const qsizetype n = qMin<qsizetype>(kInListPortion, keys.size() - from);
        QVariantList values;
        values.reserve(kInListPortion);
        // Past the last key the index stays on it; IN ignores duplicates, so 65 keys give a second
        // portion of 64 copies.
        for (qsizetype i = 0; i < kInListPortion; ++i)
            values << keys[from + qMin(i, n - 1)];
        portions << values;
    }
    return portions;
}

} // namespace db

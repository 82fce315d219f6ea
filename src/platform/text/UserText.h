#pragma once

#include <QByteArray>
#include <QString>

// Text files a user writes himself, with an editor of his own (the query files): the shop's old
// files are GBK, a Linux editor writes UTF-8.
namespace text {

// UTF-8 when the bytes start with the UTF-8 byte-order mark (which is dropped) or are valid UTF-8
// and not all ASCII; GBK otherwise, so that the shop's GBK files read as they always did.
QString fromGbkOrUtf8(const QByteArray& bytes);
// The first line of such a file, cut as readFirstLine cuts it; the whole file tells its encoding.
// "" and *ok = false when the file is missing, unreadable or refused.
QString readFirstLineGbkOrUtf8(const QString& path, bool* ok = nullptr);

} // namespace text

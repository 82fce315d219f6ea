#pragma once

// The shop of the query tool's picture benchmarks: 300 products with a picture of 4 MiB each.

#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <cstdlib>
#include <sys/resource.h>

namespace bench {

constexpr int kPictureProducts = 300;
constexpr int kPictureBytes = 4 * 1024 * 1024;

inline long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// incompressible: bytes that do not compress, as a photograph's; else each picture one byte
// repeated.
inline void fillPictureShop(db::Connection& connection, bool incompressible)
{
    using namespace Qt::StringLiterals;
    CreateShippedTables(connection);
    if (UpgradeDatabase(connection) != CSchemaUpgrade::Result::Completed)
        std::abort();
    QRandomGenerator random(62);
    QByteArray picture(kPictureBytes, '\0');
    for (int i = 0; i < kPictureProducts; ++i) {
        if (incompressible)
            random.fillRange(reinterpret_cast<quint32*>(picture.data()), kPictureBytes / 4);
        else
            picture.fill(char(i));
        connection.execute(u"INSERT INTO 产品 (产品名称, 图片) VALUES (?, ?)"_s,
                           {u"产品%1"_s.arg(i), picture});
    }
}

} // namespace bench

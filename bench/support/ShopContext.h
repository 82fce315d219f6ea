#pragma once

#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "posting/PostingContext.h"

#include <QString>

namespace bench {

// A rule's context in a benchmark's shop: the administrator 张三 on that connection, now, the
// shop's folder as both data and program folder.
inline CPostingContext ShopContext(db::Connection* connection, const QString& folder)
{
    CPostingContext context;
    context.connection = connection;
    context.operatorName = QStringLiteral("张三");
    context.rights = 99;
    context.now = platform::Clock::now();
    context.dataFolder = folder;
    context.appFolder = folder;
    return context;
}

} // namespace bench

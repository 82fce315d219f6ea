#include "OperationLog.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

namespace {

// A composed text cut to the column's characters.
QString fitted(const db::Recordset& rs, const QString& field, const QString& value)
{
    const int size = rs.fieldInfo(field).definedSize;
    if (size <= 0 || value.size() <= size)
        return value;
    QString cut = value.left(size);
    if (cut.size() > 0 && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

} // namespace

void AppendOperationLog(db::Connection& connection, const QDateTime& now, const QString& operatorName,
                        const QString& module, const QString& content)
{
    const QString cutoff = now.addSecs(-604800).toString(u"yyyy-MM-dd"_s);
    db::Recordset rs(connection, u"select * from 操作记录 where 日期<"_s + db::dateLiteral(cutoff) +
                                     u" order by 序号"_s);
    if (rs.isEmpty())
        rs.addNew();
    else
        rs.moveFirst();
    rs.setValue(u"日期"_s, now.toString(u"yyyy-MM-dd HH:mm:ss"_s));
    rs.setValue(u"操作员"_s, fitted(rs, u"操作员"_s, operatorName));
    rs.setValue(u"操作模块"_s, fitted(rs, u"操作模块"_s, module));
    rs.setValue(u"操作内容"_s, fitted(rs, u"操作内容"_s, content));
    rs.update();
    rs.close();
}

/*
 * Checks an operator's login against 用户密码 and keeps the row's password, login date and online mark
 * up to date. The row operations open a recordset limited to one name, and findUser then moves it
 * to the row that is read or changed. CheckLogin only reads; WriteLogin makes the change
 * afterwards, so both need the same occurrence, or the row marked may not be the one whose
 * password was compared. The functions without an occurrence work on the first row of the name.
 */
#include "Login.h"

#include "OperationLog.h"
#include "SaveTransaction.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The rows of one name only: no other operator's password leaves the server. The stored name's
// trailing blanks do not count; the exact comparison is findUser's.
const QString kUserRows = u"SELECT * FROM 用户密码 WHERE RTRIM(用户名) = ?"_s;

QString trimmedRight(const QString& s)
{
    // Only blanks at the end go; leading blanks and other white space stay part of the value.
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u' ')
        --end;
    return s.left(end);
}

QString textOf(const db::Recordset& rs, const QString& field)
{
    return trimmedRight(rs.value(field).toString());
}

// Moves rs to the row of user number `occurrence` (the first row when there are fewer); false
// when there is none.
bool findUser(db::Recordset& rs, const QString& user, int occurrence = 0)
{
    if (rs.isEmpty())
        return false;
    // Pass 0 looks for the row with the wanted occurrence, pass 1 takes the first row of the name.
    // With occurrence 2 and two matching rows, pass 0 counts 0 and 1, finds nothing, and pass 1
    // returns the first. For occurrence 0 both passes would choose the same row, so pass 0 is left
    // out.
    for (int pass = occurrence > 0 ? 0 : 1; pass < 2; ++pass) {
        int seen = 0;
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            // seen advances only on rows whose name matches, because the && stops before it on the
            // others.
            if (textOf(rs, u"用户名"_s) == user && (pass == 1 || seen++ == occurrence))
                return true;
        }
    }
    return false;
}

} // namespace

QString LoginRefusalText(LoginRefusal refusal)
{
    switch (refusal) {
    case LoginRefusal::EmptyName:
        return u"用户名不能为空!"_s;
    case LoginRefusal::NoSuchUser:
        return u"无此用户!"_s;
    case LoginRefusal::WrongPassword:
        return u"密码错误!"_s;
    case LoginRefusal::None:
        break;
    }
    return {};
}

int NameOccurrence(const QStringList& names, int index, const QString& typed)
{
    // The typed text can differ from the list entry when the operator edits it after picking; the
    // index then says nothing about the row.
    if (index < 0 || index >= names.size() || names[index] != typed)
        return 0;
    // For the names A, B, A and index 2 this counts one A before the entry, so the result is 1.
    return int(std::count(names.begin(), names.begin() + index, typed));
}

LoginRefusal CheckLogin(db::Connection& connection, const QString& user, const QString& password,
                        int occurrence)
{
    if (user.isEmpty())
        return LoginRefusal::EmptyName;
    db::Recordset rs(connection, kUserRows, {user});
    if (!findUser(rs, user, occurrence))
        return LoginRefusal::NoSuchUser;
    // The typed password is compared as typed: "abc " is not "abc".
    if (textOf(rs, u"密码"_s) != password)
        return LoginRefusal::WrongPassword;
    return LoginRefusal::None;
}

int MarkLogin(db::Connection& connection, const QString& user, QString* previousLoginDate,
              int occurrence)
{
    db::Recordset rs(connection, kUserRows, {user});
    // The result 0 also stands for a row without rights, and *previousLoginDate stays as the
    // caller left it.
    if (!findUser(rs, user, occurrence))
        return 0;
    // The old date is taken before the field is overwritten below; afterwards the row holds only
    // today's.
    const QVariant previous = rs.value(u"登录日期"_s);
    if (previousLoginDate)
        *previousLoginDate =
            previous.isNull() ? QString() : previous.toDateTime().toString(u"yyyy-MM-dd"_s);
    const int rights = rs.value(u"权限"_s).toInt();
    rs.setValue(u"登录日期"_s, platform::Clock::today().toString(u"yyyy-MM-dd"_s));
    rs.setValue(u"备注"_s, u"在线"_s);
    rs.update();
    rs.close();
    return rights;
}

int WriteLogin(db::Connection& connection, const QString& user, QString* previousLoginDate,
               int occurrence)
{
    // Both writes share the transaction, which AppendOperationLog requires to be open already. The
    // rights pass out through the lambda's return value.
    return SaveTransaction(connection, CBooks::Untouched, [&] {
        const int rights = MarkLogin(connection, user, previousLoginDate, occurrence);
        AppendOperationLog(connection, platform::Clock::now(), user, u"登录"_s,
                           u"IP:"_s + GetLocalIPAddress(0));
        return rights;
    });
}

bool MarkOperatorOffline(db::Connection& connection, const QString& user, const QString& mark)
{
    if (user.isEmpty())
        return false;
    db::Recordset rs(connection, kUserRows, {user});
    if (!findUser(rs, user))
        return false;
    rs.setValue(u"备注"_s, mark);
    rs.update();
    rs.close();
    return true;
}

bool MarkOperatorOnline(db::Connection& connection, const QString& user)
{
    if (user.isEmpty())
        return false;
    db::Recordset rs(connection, kUserRows, {user});
    // A row already marked 在线 is not written again, so the result tells whether the mark had been
    // lost.
    if (!findUser(rs, user) || textOf(rs, u"备注"_s) == u"在线"_s)
        return false;
    rs.setValue(u"备注"_s, u"在线"_s);
    rs.update();
    rs.close();
    return true;
}

void KeepOperatorOnline(db::Connection& connection, std::function<QString()> operatorName)
{
    // The handler owns operatorName and calls it at each reconnect, so an operator who logs in
    // after this call is still the one marked. Whatever operatorName refers to must live as long
    // as the handler does.
    connection.setReconnectedHandler(
        [operatorName = std::move(operatorName)](db::Connection& reconnected) {
            MarkOperatorOnline(reconnected, operatorName());
        });
}

QString StoredPassword(db::Connection& connection, const QString& user, bool* found)
{
    db::Recordset rs(connection, kUserRows, {user});
    // An empty result can also be an empty stored password; only *found tells that from a missing
    // row.
    const bool ok = findUser(rs, user);
    if (found)
        *found = ok;
    return ok ? textOf(rs, u"密码"_s) : QString();
}

bool ChangePassword(db::Connection& connection, const QString& user, const QString& password)
{
    db::Recordset rs(connection, kUserRows, {user});
    if (!findUser(rs, user))
        return false;
    rs.setValue(u"密码"_s, password);
    rs.update();
    rs.close();
    return true;
}

int PasswordColumnSize(db::Connection& connection)
{
    // The condition matches no row: only the column's description is wanted, and no password is
    // fetched.
    db::Recordset rs(connection, u"SELECT * FROM 用户密码 WHERE 1=0"_s);
    const int size = rs.fieldInfo(u"密码"_s).definedSize;
    // Ten characters is the fallback when the column reports no positive size.
    return size > 0 ? size : 10;
}

QString GetLocalIPAddress(int index)
{
    int n = 0;
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : addresses) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback())
            continue;
        // n counts only the addresses that pass the filter above, so index 0 is the first
        // non-loopback IPv4 address, in the order Qt lists them.
        if (n++ == index) {
            // The 32-bit value has the first number of the address in its highest byte, hence the
            // shifts from 24 down to 0.
            const quint32 v = a.toIPv4Address();
            return u"%1.%2.%3.%4"_s.arg((v >> 24) & 0xFF)
                .arg((v >> 16) & 0xFF)
                .arg((v >> 8) & 0xFF)
                .arg(v & 0xFF);
        }
    }
    return {};
}

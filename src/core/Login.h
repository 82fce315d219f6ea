#pragma once

#include <QString>

#include <functional>

namespace db {
class Connection;
}

// The rows of 用户密码 as the login, the password change and shutdown read and write them.
// Names and passwords compare exactly, with the stored value's trailing blanks cut.

enum class LoginRefusal { None, EmptyName, NoSuchUser, WrongPassword };

// The message a refusal shows ("" for None).
QString LoginRefusalText(LoginRefusal refusal);

// Names are unique, but a table written before that rule may hold one name on several rows: the
// log-in then acts on the row the operator picked from the list. `occurrence` counts the rows of
// that name before it (0 = the first row of the name, also when there are fewer rows).

// Checks a typed name and password against the row of that name.
LoginRefusal CheckLogin(db::Connection& connection, const QString& user, const QString& password,
                        int occurrence = 0);

// Marks the row of user online with today's login date. Returns the row's 权限 and gives its
// previous 登录日期 ("%Y-%m-%d", "" when empty). The caller runs it inside its transaction.
int MarkLogin(db::Connection& connection, const QString& user, QString* previousLoginDate,
              int occurrence = 0);

// The log-in's write, in one transaction of its own: the user marked (MarkLogin) and the log row
// 登录 with this workstation's address. Returns the row's 权限.
int WriteLogin(db::Connection& connection, const QString& user, QString* previousLoginDate,
               int occurrence = 0);

// The occurrence of the entry `index` of a list of names among the entries of its own text; 0
// when index is no entry or the entry is not `typed`.
int NameOccurrence(const QStringList& names, int index, const QString& typed);

// Sets 备注 of the first row of user to mark ("离线1" at shutdown, "离线" from the exit command).
// An empty user marks nothing. Returns whether a row was marked.
bool MarkOperatorOffline(db::Connection& connection, const QString& user, const QString& mark);

// Sets 备注 of the first row of user to "在线" unless it holds that already. Returns whether it
// wrote.
bool MarkOperatorOnline(db::Connection& connection, const QString& user);

// After the connection to the server was lost and made again (a restarted server), the
// operator of the run is marked online again before the action that reconnected goes on: the
// list of online operators shows every workstation that is working. operatorName is asked each
// time (empty before the login: nothing is marked).
void KeepOperatorOnline(db::Connection& connection, std::function<QString()> operatorName);

// The stored password of the first row of user (blanks cut); *found false when there is none.
QString StoredPassword(db::Connection& connection, const QString& user, bool* found = nullptr);

// Replaces the password of the first row of user; false when no row matches.
bool ChangePassword(db::Connection& connection, const QString& user, const QString& password);

// Characters 用户密码.密码 holds.
int PasswordColumnSize(db::Connection& connection);

// This workstation's IPv4 address number index ("%d.%d.%d.%d"), loopback addresses left out;
// "" when there is none.
QString GetLocalIPAddress(int index);

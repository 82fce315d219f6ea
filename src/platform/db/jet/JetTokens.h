#pragma once

#include "platform/db/Statement.h"

#include <QString>
#include <QStringView>

// The tokens of the old dialect's statements, as the translation reads them.
namespace db::jet {

bool isWordChar(QChar c);
bool isDigit(QChar c);
QString quoteString(const QString& value);
bool isWord(const Token& t, QStringView lowerWord);
bool isPunct(const Token& t, QStringView p);
bool isName(const Token& t);
bool isClauseWord(const Token& t);
bool isAggregate(const Token& t);
bool isComparison(const Token& t);

} // namespace db::jet

#pragma once

#include "platform/db/Statement.h"

#include <QString>
#include <QStringView>

#include <initializer_list>

// The tokens of the old dialect's statements, as the translation reads them.
namespace db::jet {

bool isWordChar(QChar c);
bool isDigit(QChar c);
QString quoteString(const QString& value);
bool isWord(const Token& t, QStringView lowerWord);
// Whether t is one of the words [first, last), in any letter case.
bool isWordAmong(const Token& t, const char16_t* const* first, const char16_t* const* last);
inline bool isOneOf(const Token& t, std::initializer_list<const char16_t*> words)
{
    return isWordAmong(t, words.begin(), words.end());
}
bool isPunct(const Token& t, QStringView p);
bool isName(const Token& t);
bool isClauseWord(const Token& t);
bool isAggregate(const Token& t);
bool isComparison(const Token& t);

} // namespace db::jet

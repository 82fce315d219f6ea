#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The search code of a product name: lower-case letters and digits as typed, and for each
// Chinese character the initial of its pinyin from py_gb.txt. Works on GBK bytes, as the codes
// already stored in 拼音码 were made.

// One line of py_gb.txt: a GBK character, a blank, its pinyin.
struct PinyinLine
{
    QByteArray hanzi;
    QByteArray pinyin;
};

PinyinLine ParsePinyinLine(const QByteArray& line);

// The lines of a text file (text::readLines: GBK, or UTF-8 where the file is) as GBK bytes;
// *ok false when it cannot be read or is over the text files' limit.
QList<QByteArray> ReadByteLines(const QString& path, bool* ok = nullptr);

// pinyinOf(pair) gives the pinyin of a two-byte character, or "" when the table lacks it.
QString PinyinInitialsOf(const QByteArray& gbk,
                         const std::function<QByteArray(const QByteArray&)>& pinyinOf);

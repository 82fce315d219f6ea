#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh, empty folder for one test; removed with the object. path() ends in "/".
class TestFolder
{
public:
    TestFolder();
    QString path() const;
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
};

// Folder of the checked-in fixtures (tests/fixtures/), ending in "/".
QString fixturesFolder();

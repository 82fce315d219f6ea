/*
 * Makes a uniquely named temporary folder, Qt replacing the XXXXXX, and gives folder paths their
 * closing slash.
 */
#include "TestFolder.h"

TestFolder::TestFolder() : m_dir(QDir::tempPath() + QStringLiteral("/mervanta-test-XXXXXX")) {}

QString TestFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString fixturesFolder()
{
    QString dir = qEnvironmentVariable("MERVANTA_FIXTURES");
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

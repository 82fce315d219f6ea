#pragma once

#include "ScopedEnv.h"
#include "TestFolder.h"

#include <QFile>
#include <QStringList>

#include <memory>
#include <optional>

// An xdg-open of the test's own, first on PATH for the life of the object: it notes the file it
// was given and ends with `exitCode` (after `sleepSeconds`, when given). Without an exit code,
// PATH holds no xdg-open at all.
class FakeXdgOpen
{
public:
    explicit FakeXdgOpen(std::optional<int> exitCode, int sleepSeconds = 0)
    {
        if (exitCode) {
            QFile script(m_folder.file(QStringLiteral("xdg-open")));
            script.open(QIODevice::WriteOnly);
            script.write(
                QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nsleep %2\nexit %3\n")
                    .arg(given())
                    .arg(sleepSeconds)
                    .arg(*exitCode)
                    .toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_path = std::make_unique<ScopedEnv>("PATH", exitCode ? QFile::encodeName(m_folder.path()) +
                                                                    ":/usr/bin:/bin"
                                                              : QByteArray("/nonexistent"));
    }

    // The files it was given, in order.
    QStringList opened() const
    {
        QFile file(given());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString given() const { return m_folder.file(QStringLiteral("given")); }

    TestFolder m_folder;
    std::unique_ptr<ScopedEnv> m_path;
};

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

// One part of a written workbook, as stored: "missing" when the workbook has no such part, "no
// zip" when the file is none.
inline QByteArray storedPart(const QString& path, const char* name)
{
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return "no zip";
    QByteArray out;
    if (zip_file_t* f = zip_fopen(zip, name, 0)) {
        char buffer[4096];
        zip_int64_t got;
        while ((got = zip_fread(f, buffer, sizeof buffer)) > 0)
            out.append(buffer, qsizetype(got));
        zip_fclose(f);
    } else {
        out = "missing";
    }
    zip_discard(zip);
    return out;
}

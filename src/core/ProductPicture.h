#pragma once

#include <QByteArray>
#include <QString>

// The largest picture file a product's 图片 takes. Every row the program stores must still read
// on an operator's read-only session, which bounds each value a little above this (see
// db::SqliteBackend::kReaderValueBytes); a camera's or a phone's photo stays below it, and the
// product's small frame shows nothing more of a larger one.
constexpr qint64 kPictureMaxBytes = 8 * 1024 * 1024;

// "图片文件太大（12.5 MB），产品图片不能超过 8 MB，请选用较小的图片。"
QString PictureTooLargeText(qint64 bytes);

// What the file chosen for a product's picture is refused with, judged by its size on the disk
// alone; empty when it may be chosen.
QString PictureFileRefusal(const QString& path);

// A chosen picture file as a save stores it.
struct CPictureFile
{
    bool readable = false; // opened and read (an empty file too)
    QByteArray bytes;      // what goes into 图片; empty: 图片 is left as it is
    QString refusal;       // over kPictureMaxBytes: nothing is stored
};

// Reads the picture file a save stores, never more than the cap and one byte: a missing or
// unreadable file, or one that became a pipe or a device since it was chosen (reading it could
// wait for ever), gives no bytes.
CPictureFile ReadPictureFile(const QString& path);

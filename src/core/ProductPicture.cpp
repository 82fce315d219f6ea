#include "ProductPicture.h"

#include "platform/db/SqliteBackend.h"
#include "platform/text/ChosenFile.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// A product's row is its picture and some hundred bytes of text.
static_assert(kPictureMaxBytes + 64 * 1024 <= db::SqliteBackend::kReaderValueBytes,
              "an operator could no longer read a product with its picture");

namespace {

// Megabytes as the operator reads them: whole, or rounded up to a tenth, so that a file just
// over the cap never shows as the cap itself.
QString megabytes(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    if (bytes % mb == 0)
        return QString::number(bytes / mb);
    const qint64 tenths = (bytes * 10 + mb - 1) / mb;
    return QString::number(double(tenths) / 10, 'f', 1);
}

} // namespace

QString PictureTooLargeText(qint64 bytes)
{
    return u"图片文件太大（%1 MB），产品图片不能超过 %2 MB，请选用较小的图片。"_s.arg(
        megabytes(bytes), megabytes(kPictureMaxBytes));
}

QString PictureFileRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kPictureMaxBytes)
        return PictureTooLargeText(info.size());
    return QString();
}

CPictureFile ReadPictureFile(const QString& path)
{
    CPictureFile picture;
    if (text::isPresentButNotRegular(path))
        return picture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return picture;
    picture.bytes = file.read(kPictureMaxBytes + 1);
    picture.readable = file.error() == QFileDevice::NoError;
    if (!picture.readable) {
        picture.bytes.clear();
    } else if (picture.bytes.size() > kPictureMaxBytes) {
        picture.refusal = PictureTooLargeText(qMax(file.size(), qint64(picture.bytes.size())));
        picture.bytes.clear();
    }
    return picture;
}

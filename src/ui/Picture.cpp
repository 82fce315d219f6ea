/*
 * Decodes a picture from a file or from bytes into a QImage, keeps its size in pixels and paints
 * it. Each size goes from image pixels to himetric at 96 dpi and back to pixels at the dpi wanted,
 * so loading yields the image's own pixel size, and UpdateSizeOnDC afterwards refits it to a
 * device. ShopLogo keeps one shared picture on top of this and reloads it when the program folder
 * changes.
 */
#include "Picture.h"

#include "core/MervantaApp.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr int kScreenDpi = 96;
// A himetric is 0.01 mm, so an inch of 25.4 mm holds 2540.
constexpr int kHimetricPerInch = 2540;

// Rounded a * b / c, as the platform's integer scaling rounds.
int mulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits so it cannot overflow before the division. Half of c is
    // added away from zero: 100 pixels give 254000 / 96 = 2645.83, so 2646, and 2646 * 96 / 2540
    // gives 100 again.
    const qint64 p = qint64(a) * b;
    return int(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

void pictureError(const QString& text)
{
    QWidget* owner = QApplication::activeWindow();
    ui::MessageBox::show(owner, text, u"CPicture Error"_s, ui::MessageBox::Buttons::Ok,
                         ui::MessageBox::Icon::Critical);
}

} // namespace

CPicture::CPicture() = default;

CPicture::~CPicture() = default;

void CPicture::FreePictureData()
{
    m_image = QImage();
    m_Height = 0;
    m_Size = 0;
    m_Width = 0;
}

int CPicture::HimetricToPixels(int himetric, int dotsPerInch)
{
    return mulDiv(himetric, dotsPerInch, kHimetricPerInch);
}

QSize CPicture::HimetricSize() const
{
    // An empty picture yields QSize's invalid -1 by -1, not 0 by 0.
    if (m_image.isNull())
        return {};
    // Pictures carry no trustworthy resolution of their own; they are taken as screen pictures.
    return {mulDiv(m_image.width(), kHimetricPerInch, kScreenDpi),
            mulDiv(m_image.height(), kHimetricPerInch, kScreenDpi)};
}

bool CPicture::LoadPictureFile(const QString& path)
{
    FreePictureData();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        pictureError(file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    bool result = false;
    if (!bytes.isEmpty())
        result = LoadPictureData(bytes);
    file.close();

    // LoadPictureData leaves m_Size alone, so the byte count is set here, after the decoding.
    m_Size = long(file.size());
    if (!IsLoaded()) {
        m_Width = 0;
        m_Height = 0;
        m_Size = 0;
        return false;
    }
    const QSize extent = HimetricSize();
    m_Width = HimetricToPixels(extent.width(), kScreenDpi);
    m_Height = HimetricToPixels(extent.height(), kScreenDpi);
    return result;
}

bool CPicture::LoadPictureData(const uchar* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    return LoadPictureData(QByteArray(reinterpret_cast<const char*>(buffer), size));
}

bool CPicture::LoadPictureData(const QByteArray& bytes)
{
    // Bytes that are no picture leave the object empty and say so; no message, the caller
    // (a product without a readable picture) simply draws nothing.
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        m_image = QImage();
        return false;
    }
    m_image = image;
    const QSize extent = HimetricSize();
    m_Width = HimetricToPixels(extent.width(), kScreenDpi);
    m_Height = HimetricToPixels(extent.height(), kScreenDpi);
    return true;
}

bool CPicture::RenderPicture(QPainter* dc, const QRect& rect) const
{
    if (!dc || m_image.isNull())
        return false;
    if (!dc->isActive()) {
        pictureError(u"Can not allocate enough memory\t"_s);
        return false;
    }
    // The image is stretched to fill rect; its proportions are not kept.
    dc->drawImage(rect, m_image);
    return true;
}

bool CPicture::UpdateSizeOnDC(QPaintDevice* dc)
{
    if (!dc || m_image.isNull()) {
        m_Width = 0;
        m_Height = 0;
        return false;
    }
    // Paged devices such as printers and PDF writers count as 96 dpi: a picture 100 pixels wide
    // stays 100 there, while a 144 dpi screen makes it 150.
    const bool printing = dynamic_cast<QPagedPaintDevice*>(dc) != nullptr;
    const int dpiX = printing ? kScreenDpi : dc->logicalDpiX();
    const int dpiY = printing ? kScreenDpi : dc->logicalDpiY();
    const QSize extent = HimetricSize();
    m_Width = HimetricToPixels(extent.width(), dpiX);
    m_Height = HimetricToPixels(extent.height(), dpiY);
    return true;
}

const CPicture& ShopLogo(bool reportMissing)
{
    static CPicture logo;
    static QString tried; // the path last read; another program folder reads its own logo
    const QString path = theApp.m_strAppFolder + u"logo.bmp"_s;
    if (tried != path) {
        // Noted before the read, so a missing or unreadable logo is tried once, not on every call.
        tried = path;
        logo.FreePictureData();
        // LoadPictureFile shows a message box when it cannot open the file, so an absent logo is
        // skipped unless the caller wants that report.
        if (reportMissing || QFile::exists(path))
            logo.LoadPictureFile(path);
    }
    return logo;
}

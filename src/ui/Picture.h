#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;
class QPaintDevice;

// A picture read from a JPEG, BMP or GIF file or from the bytes stored in 产品.图片, drawn
// stretched into a rectangle. Sizes are the picture's pixel size at 96 dots per inch unless
// UpdateSizeOnDC computed them for another device.
class CPicture
{
public:
    CPicture();
    virtual ~CPicture();
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    void FreePictureData();
    bool LoadPictureFile(const QString& path);
    bool LoadPictureData(const uchar* buffer, int size);
    bool LoadPictureData(const QByteArray& bytes);
    bool RenderPicture(QPainter* dc, const QRect& rect) const;
    bool UpdateSizeOnDC(QPaintDevice* dc);

    bool IsLoaded() const { return !m_image.isNull(); }
    const QImage& Image() const { return m_image; }

    // The picture's extent in 0.01 mm, as the size is kept independent of any device.
    QSize HimetricSize() const;
    static int HimetricToPixels(int himetric, int dotsPerInch);

    long m_Height = 0;
    long m_Size = 0; // bytes of the file last loaded
    long m_Width = 0;

private:
    QImage m_image;
};

// The shop's logo, logo.bmp in the program folder, that every picture frame shows while it has no
// product picture. It is read once per program folder, when a frame first needs it; a missing
// logo is told once (when reportMissing is set) and the frames then stay empty.
const CPicture& ShopLogo(bool reportMissing = true);

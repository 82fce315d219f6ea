/*
 * Checks that CPicture loads pictures from files and from memory, draws them stretched, and
 * computes its size for a given device. Test pictures are encoded on the fly in memory, then
 * either written to a temporary folder or handed over as bytes. After each load the tests read the
 * public width, height and byte size, and look at the recorded message boxes to tell quiet
 * failures from reported ones.
 */
#include "ui/Picture.h"

#include "platform/ui/MessageBox.h"
#include "TestFolder.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Encodes a one-colour picture through a QBuffer, which writes straight into the returned array,
// so no file is needed.
QByteArray encoded(int w, int h, QColor colour, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// Qt writes no GIF; this is the one-pixel GIF every web page knows.
QByteArray smallestGif()
{
    static const unsigned char gif[] = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
        0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The length is passed explicitly because the data holds zero bytes, at which a constructor
    // taking a C string would stop.
    return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test carries on and then fails at
    // its load.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Picture, LoadsEachFormatFromFileAndReplacesThePrevious)
{
    TestFolder folder;
    struct Case
    {
        const char* format;
        int w, h;
    } cases[] = {{"BMP", 40, 30}, {"JPG", 64, 48}, {"GIF", 1, 1}};
    // One object serves all three cases, so each load must replace the sizes left by the one
    // before.
    CPicture picture;
    for (const Case& c : cases) {
        // The .pic ending is the same for all cases, so the extension does not tell the loader
        // which format it gets.
        const QString path = folder.file(QString::fromLatin1(c.format) + u".pic"_s);
        const QByteArray bytes = qstrcmp(c.format, "GIF") == 0 ? smallestGif()
                                                               : encoded(c.w, c.h, Qt::red, c.format);
        writeFile(path, bytes);
        EXPECT_TRUE(picture.LoadPictureFile(path)) << c.format;
        EXPECT_EQ(picture.m_Width, c.w);
        EXPECT_EQ(picture.m_Height, c.h);
        EXPECT_EQ(picture.m_Size, bytes.size());
    }
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST(Picture, NotAPictureFailsQuietly)
{
    TestFolder folder;
    writeFile(folder.file(u"x.jpg"_s), "just some text\r\n");
    CPicture picture;
    // A good picture goes in first, so the zeros checked below prove that a failed load also drops
    // the previous picture.
    ASSERT_TRUE(picture.LoadPictureData(encoded(8, 8, Qt::blue, "BMP")));
    EXPECT_FALSE(picture.LoadPictureFile(folder.file(u"x.jpg"_s)));
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_EQ(picture.m_Width, 0);
    EXPECT_EQ(picture.m_Height, 0);
    EXPECT_EQ(picture.m_Size, 0);
    EXPECT_FALSE(picture.LoadPictureData(QByteArrayLiteral("GIF89a broken")));
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST(Picture, MissingFileShowsTheFileError)
{
    CPicture picture;
    EXPECT_FALSE(picture.LoadPictureFile(u"/nonexistent/logoPrint.bmp"_s));
    // Unlike content that is no picture, a file that cannot be opened is reported, with exactly
    // one box.
    const auto shown = ui::MessageBox::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].caption, u"CPicture Error"_s);
    EXPECT_EQ(shown[0].icon, ui::MessageBox::Icon::Critical);
    EXPECT_FALSE(shown[0].text.isEmpty());
    EXPECT_EQ(picture.m_Size, 0);
}

TEST(Picture, RendersStretchedFromDatabaseBytes)
{
    CPicture picture;
    QImage target(100, 50, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    EXPECT_FALSE(picture.RenderPicture(&painter, target.rect())); // nothing loaded: no drawing
    EXPECT_EQ(target.pixelColor(50, 25), QColor(Qt::white));

    const QByteArray bytes = encoded(4, 4, QColor(0, 200, 0), "BMP");
    ASSERT_TRUE(picture.LoadPictureData(reinterpret_cast<const uchar*>(bytes.constData()),
                                        int(bytes.size())));
    // The 4 by 4 picture is stretched over x 10 to 89 and y 10 to 39. The points (12, 12) and (88,
    // 38) sit just inside opposite corners, while (5, 5) lies outside and must stay white.
    EXPECT_TRUE(picture.RenderPicture(&painter, QRect(10, 10, 80, 30)));
    painter.end();
    EXPECT_EQ(target.pixelColor(12, 12), QColor(0, 200, 0));
    EXPECT_EQ(target.pixelColor(88, 38), QColor(0, 200, 0));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));
}

TEST(Picture, SizesByDevice)
{
    // A HIMETRIC unit is 0.01 mm, 2540 to the inch: 1000 * 96 / 2540 = 37.8 and 500 * 96 / 2540 =
    // 18.9. Expecting 38 and 19 pins rounding to nearest, as truncation would give 37 and 18.
    EXPECT_EQ(CPicture::HimetricToPixels(1000, 96), 38);
    EXPECT_EQ(CPicture::HimetricToPixels(500, 96), 19);

    CPicture picture;
    ASSERT_TRUE(picture.LoadPictureData(encoded(96, 48, Qt::red, "BMP")));
    QImage fine(10, 10, QImage::Format_RGB32);
    // 7559 dots per metre * 0.0254 is about 192 dots per inch, twice 96, so the 96 by 48 picture
    // comes out as 192 by 96.
    fine.setDotsPerMeterX(7559); // 192 dots per inch
    fine.setDotsPerMeterY(7559);
    EXPECT_TRUE(picture.UpdateSizeOnDC(&fine));
    EXPECT_EQ(picture.m_Width, 192);
    EXPECT_EQ(picture.m_Height, 96);

    // A printer counts at 96 dots per inch whatever its resolution.
    TestFolder folder;
    QPdfWriter pdf(folder.file(u"p.pdf"_s));
    pdf.setResolution(600);
    // The same picture was just sized at 192 by 96. Getting 96 by 48 again shows that the size is
    // worked out afresh from the picture and not from the last result.
    EXPECT_TRUE(picture.UpdateSizeOnDC(&pdf));
    EXPECT_EQ(picture.m_Width, 96);
    EXPECT_EQ(picture.m_Height, 48);

    picture.FreePictureData();
    EXPECT_FALSE(picture.UpdateSizeOnDC(&fine));
    EXPECT_EQ(picture.m_Width, 0);
}

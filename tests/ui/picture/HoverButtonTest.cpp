/*
 * Drives CHoverButton with real and hand-built mouse, leave and focus events in a shown window,
 * then reads back its frame state, hover flag, click count and current picture. Each test builds
 * its own Fixture, in which a second focusable widget holds the focus so the button starts out
 * flat. The picture test writes small one-colour files and tells which picture is shown by the
 * colour of its first pixel.
 */
#include "ui/HoverButton.h"

#include "TestFolder.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Writes a one-colour 20 by 17 BMP into the test's folder and returns its full path. The result of
// the save is not checked here; a failed write would show up later as SetBitmaps returning false.
QString bitmap(const TestFolder& folder, const QString& name, QColor colour)
{
    QImage img(20, 17, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = folder.file(name);
    img.save(path, "BMP");
    return path;
}

struct Fixture
{
    QWidget window;
    CHoverButton* button;
    QWidget* other;
    Fixture()
    {
        window.resize(300, 100);
        // Both widgets are children of the window, which deletes them when the fixture goes, so
        // the raw pointers need no cleanup.
        button = new CHoverButton(&window);
        button->setText(u"登录"_s);
        button->setGeometry(10, 10, 90, 28);
        other = new QWidget(&window);
        other->setGeometry(150, 10, 90, 28);
        other->setFocusPolicy(Qt::StrongFocus);
        window.show();
        window.activateWindow();
        // Focus is only given inside an active window, so the setFocus() calls here and in the
        // tests depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(); // the button starts without the focus, so flat
    }
    // The mouse leaves the button (the window system's leave notice).
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(button, &event);
    }
};

} // namespace

TEST(HoverButton, HoverInAndOutDrawsRaisedThenFlatAndSendsNothing)
{
    Fixture f;
    QSignalSpy clicks(f.button, &QAbstractButton::clicked);
    EXPECT_EQ(f.button->frameState(), CHoverButton::Flat);
    QTest::mouseMove(f.button, QPoint(20, 10));
    EXPECT_EQ(f.button->frameState(), CHoverButton::Raised);
    EXPECT_TRUE(f.button->isHovered());
    f.leave();
    EXPECT_EQ(f.button->frameState(), CHoverButton::Flat);
    EXPECT_FALSE(f.button->isHovered());
    EXPECT_EQ(clicks.count(), 0);
}

TEST(HoverButton, ClickInsideButNotAfterDraggingOff)
{
    Fixture f;
    QSignalSpy clicks(f.button, &QAbstractButton::clicked);
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicks.count(), 1);

    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(f.button->frameState(), CHoverButton::Sunken);
    // Built by hand so that the left button counts as held during the move. The button is 90 wide,
    // so x = 200 lies outside it, and the release there must leave the click count at 1.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 10), f.button->mapToGlobal(QPointF(200, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.button, &move);
    EXPECT_EQ(f.button->frameState(), CHoverButton::Flat);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(HoverButton, Bitmaps)
{
    TestFolder folder;
    Fixture f;
    const QString normal = bitmap(folder, u"n.bmp"_s, Qt::red);
    const QString hover = bitmap(folder, u"h.bmp"_s, Qt::green);
    EXPECT_FALSE(f.button->SetBitmaps(folder.file(u"missing.bmp"_s)));
    EXPECT_FALSE(f.button->SetBitmaps(normal, folder.file(u"missing.bmp"_s)));

    // Without a hover picture the normal one stays while hovered.
    ASSERT_TRUE(f.button->SetBitmaps(normal));
    QTest::mouseMove(f.button, QPoint(20, 10));
    EXPECT_EQ(f.button->currentBitmap().toImage().pixelColor(0, 0), QColor(Qt::red));

    ASSERT_TRUE(f.button->SetBitmaps(normal, hover));
    // The pointer is still over the button from the earlier move, so the new hover picture must
    // show at once, without another mouse event.
    EXPECT_EQ(f.button->currentBitmap().toImage().pixelColor(0, 0), QColor(Qt::green));
    f.leave();
    EXPECT_EQ(f.button->currentBitmap().toImage().pixelColor(0, 0), QColor(Qt::red));

    // Focus shows the hover picture and blue text.
    f.button->setFocus();
    EXPECT_EQ(f.button->currentTextColor(), QColor(0, 0, 255));
    EXPECT_EQ(f.button->frameState(), CHoverButton::Raised);
    f.other->setFocus();
    EXPECT_EQ(f.button->frameState(), CHoverButton::Flat);

    // Disabled without a disabled picture: only the embossed text is drawn.
    f.button->setEnabled(false);
    EXPECT_TRUE(f.button->currentBitmap().isNull());
    f.button->grab(); // paints without a picture
}

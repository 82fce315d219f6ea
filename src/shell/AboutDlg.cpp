/*
 * Shows the about box, with a painted icon and contact lines read from a text file. The
 * constructor builds the widgets and paints the icon; OnInitDialog then replaces the template's
 * texts if the file can be read.
 */
#include "shell/AboutDlg.h"

#include "core/MervantaApp.h"
#include "platform/text/GbkText.h"
#include "ui_AboutDlg.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

CAboutDlg::CAboutDlg(QWidget* parent) : ui::Dialog(parent), m_ui(new Ui::CAboutDlg)
{
    m_ui->setupUi(this);
    m_ui->iconLabel->setPixmap(ApplicationIcon(32));
    connect(m_ui->okButton, &QPushButton::clicked, this, &CAboutDlg::accept);
}

// Defined here, where Ui::CAboutDlg is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
CAboutDlg::~CAboutDlg() = default;

QLabel* CAboutDlg::topText() const
{
    return m_ui->topText;
}

QLabel* CAboutDlg::middleText() const
{
    return m_ui->middleText;
}

QLabel* CAboutDlg::bottomText() const
{
    return m_ui->bottomText;
}

// A walnut-brown tile with a light chair-back outline: the workshop's furniture.
QPixmap CAboutDlg::ApplicationIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, and the corners outside the rounded tile are not
    // painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, QColor(0xB0, 0x6A, 0x34));
    fill.setColorAt(1, QColor(0x6B, 0x3A, 0x17));
    p.setPen(QPen(QColor(0x4A, 0x26, 0x0E), s / 32));
    p.setBrush(fill);
    // The inset leaves room for the outline, half of which falls outside the rectangle: at size 32
    // the tile runs from 1 to 31 with a pen 1 wide.
    p.drawRoundedRect(QRectF(s / 32, s / 32, s - s / 16, s - s / 16), s / 6, s / 6);

    QPainterPath chair;
    chair.moveTo(s * 0.34, s * 0.20);
    chair.lineTo(s * 0.34, s * 0.82); // back leg
    chair.moveTo(s * 0.34, s * 0.56);
    chair.lineTo(s * 0.70, s * 0.56); // seat
    chair.lineTo(s * 0.70, s * 0.82); // front leg
    chair.moveTo(s * 0.34, s * 0.30);
    chair.lineTo(s * 0.50, s * 0.30); // back rail
    p.setPen(QPen(QColor(0xF6, 0xE7, 0xC8), s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With the tile's brush still set, drawPath would also fill the open chair strokes.
    p.setBrush(Qt::NoBrush);
    p.drawPath(chair);
    return pixmap;
}

void CAboutDlg::OnInitDialog()
{
    bool ok = false;
    const QStringList lines = text::readLines(theApp.m_strDataFolder + u"联系方式.txt"_s, &ok);
    if (!ok)
        return;
    // A file with fewer than three lines gives empty strings, which clear the remaining labels.
    auto line = [&](int i) { return i < lines.size() ? lines.at(i) : QString(); };
    // Cut on a character boundary: half a character would show as a broken glyph.
    m_ui->middleText->setText(text::leftBytes(line(0), 40));
    m_ui->topText->setText(line(1));
    m_ui->bottomText->setText(line(2));
}

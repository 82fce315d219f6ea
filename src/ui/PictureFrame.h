#pragma once

#include <QObject>

class CPicture;
class QWidget;

// The picture frame beside a catalogue: paints the product picture it is given, stretched into
// the frame, or the shop's logo while that picture is empty.
class CPictureFrame : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        bool border = true;        // a thin frame drawn around the picture
        bool reportMissing = true; // a missing logo is told (once per program folder)
    };

    // picture: the dialog's product picture (null: the logo only); it must outlive the frame.
    CPictureFrame(QWidget* frame, const CPicture* picture, Options options);
    CPictureFrame(QWidget* frame, const CPicture* picture);

    QWidget* frame() const { return m_frame; }
    // The picture changed: the frame paints again.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint();

    QWidget* m_frame;
    const CPicture* m_picture;
    Options m_options;
};

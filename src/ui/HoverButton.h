#pragma once

#include <QPixmap>
#include <QPushButton>

// A flat push button with a picture and a text: raised while the mouse is over it or it has the
// focus, sunken while pressed, and showing its hover picture while hovered.
class CHoverButton : public QPushButton
{
    Q_OBJECT

public:
    enum FrameState { Flat = 0, Sunken = 1, Raised = 2 };

    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    // Pictures from the program's resources (":/..." paths) or files. The normal picture is
    // required; an empty hover or disabled name means none.
    bool SetBitmaps(const QString& normal, const QString& hover = {}, const QString& disabled = {});
    // 0 picture right of the text, 1 picture left, 2 picture on top, 3 picture below the text.
    void SetAlign(int alignment);

    int frameState() const { return m_nFrameState; }
    bool isHovered() const { return m_bHover; }
    bool isPressedDown() const { return m_bPressed; }
    // The picture the next paint draws (null when none applies).
    QPixmap currentBitmap() const;
    QColor currentTextColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setFrame(int state);
    void leave();

    bool m_bHover = false;
    QPixmap m_bmpNormal;
    QPixmap m_bmpHover;
    QPixmap m_bmpDisabled;
    int m_nAlign = 0;
    bool m_bDisabled = false;
    bool m_bFocus = false;
    bool m_bPressed = false;
    int m_nFrameState = Flat;
    bool m_bTracking = false;
};

#pragma once

#include <QList>
#include <QMenu>
#include <QPair>
#include <QPixmap>
#include <functional>

// A popup menu that shows beside each command the image its identifier has among the buttons of
// a toolbar picture set; commands without one keep an empty square, so the texts line up.
class CIconPopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CIconPopupMenu(QWidget* parent = nullptr);

    // A command entry: its identifier travels in the action's data.
    QAction* AppendCommand(int id, const QString& text);
    void AppendSeparator();
    QAction* FindCommand(int id) const;

    // The navigation bar's picture set is 128: the images of 大图标 and 小图标.
    bool LoadToolbar(int resourceId);
    // Gives every command its image (or an empty square of the image size).
    void ConvertToOwnerDraw();
    // The owner decides which commands are enabled before the menu shows.
    void UpdateCommandUI(const std::function<bool(int id)>& isEnabled);

    QSize ImageSize() const { return m_imageSize; }

private:
    QSize m_imageSize{20, 20};
    QList<QPair<int, QPixmap>> m_commandImages; // {command identifier, image}
};

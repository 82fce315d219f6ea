/*
 * Keeps each command's identifier in its action's data and looks entries up by that number to find
 * them, give them images and enable them. LoadToolbar has to run before ConvertToOwnerDraw, which
 * takes the square size and the images from what it stored.
 */
#include "IconPopupMenu.h"

#include "NavigationCommands.h"
#include "NavigationIcons.h"

CIconPopupMenu::CIconPopupMenu(QWidget* parent) : QMenu(parent) {}

QAction* CIconPopupMenu::AppendCommand(int id, const QString& text)
{
    QAction* action = addAction(text);
    action->setData(id);
    return action;
}

void CIconPopupMenu::AppendSeparator()
{
    addSeparator();
}

QAction* CIconPopupMenu::FindCommand(int id) const
{
    for (QAction* a : actions()) {
        // A separator has no data and would read as 0, so a search for identifier 0 could
        // otherwise return one.
        if (!a->isSeparator() && a->data().toInt() == id)
            return a;
    }
    return nullptr;
}

bool CIconPopupMenu::LoadToolbar(int resourceId)
{
    if (resourceId != 128)
        return false;
    m_imageSize = QSize(16, 15);
    m_commandImages = {{ID_NAVBAR_LARGEICONS, navicons::largeIconsCommandImage()},
                       {ID_NAVBAR_SMALLICONS, navicons::smallIconsCommandImage()}};
    return true;
}

void CIconPopupMenu::ConvertToOwnerDraw()
{
    QPixmap empty(m_imageSize);
    empty.fill(Qt::transparent);
    for (QAction* a : actions()) {
        if (a->isSeparator())
            continue;
        QPixmap image = empty;
        // The loop runs to its end, so the last pair for an identifier wins.
        for (const auto& pair : m_commandImages) {
            if (pair.first == a->data().toInt())
                image = pair.second;
        }
        a->setIcon(QIcon(image));
    }
}

void CIconPopupMenu::UpdateCommandUI(const std::function<bool(int id)>& isEnabled)
{
    for (QAction* a : actions()) {
        if (!a->isSeparator())
            a->setEnabled(isEnabled(a->data().toInt()));
    }
}

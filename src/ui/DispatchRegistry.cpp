#include "DispatchRegistry.h"

#include <QHash>
#include <QWidget>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A closed dialog's lists (its recordsets, grids and exports) are freed with it; the allocator
// is then asked to give the pages it keeps back, so that the program's memory after a large list
// is near what it was before the list was opened.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QHash<QString, DialogFactory>& dialogs()
{
    static QHash<QString, DialogFactory> h;
    return h;
}

QHash<QString, FrameCommand>& commands()
{
    static QHash<QString, FrameCommand> h;
    return h;
}

std::function<QRect()>& placement()
{
    static std::function<QRect()> f;
    return f;
}

} // namespace

void SetMainViewPlacement(std::function<QRect()> provider)
{
    placement() = std::move(provider);
}

QRect MainViewPlacement()
{
    return placement() ? placement()() : QRect();
}

void PlaceOverMainView(QWidget* dialog)
{
    const QRect r = MainViewPlacement();
    if (dialog && !r.isEmpty())
        dialog->setGeometry(r);
}

void RegisterDialog(const QString& className, DialogFactory factory)
{
    dialogs().insert(className, std::move(factory));
}

void UnregisterDialog(const QString& className)
{
    dialogs().remove(className);
}

bool IsDialogRegistered(const QString& className)
{
    return dialogs().contains(className);
}

QStringList RegisteredDialogs()
{
    QStringList names = dialogs().keys();
    names.sort();
    return names;
}

int RunRegisteredDialog(const QString& className, QWidget* parent, DialogMembers& members)
{
    const auto it = dialogs().constFind(className);
    if (it == dialogs().constEnd())
        return 0;
    const DialogFactory factory = it.value(); // the dialog may register others while it runs
    const int result = factory(parent, members);
    returnFreedMemory();
    return result;
}

void RegisterCommand(const QString& name, FrameCommand command)
{
    commands().insert(name, std::move(command));
}

void UnregisterCommand(const QString& name)
{
    commands().remove(name);
}

bool IsCommandRegistered(const QString& name)
{
    return commands().contains(name);
}

bool RunRegisteredCommand(const QString& name, CMainFrame* frame)
{
    const auto it = commands().constFind(name);
    if (it == commands().constEnd())
        return false;
    const FrameCommand command = it.value();
    command(frame);
    returnFreedMemory();
    return true;
}

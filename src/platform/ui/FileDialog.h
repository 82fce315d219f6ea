#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace ui {

// The open and save file dialogs. Filters are written the Qt way: "数据库(*.db);;All File(*.*)".
// Both return the chosen path, or "" when the user cancelled. A name typed without a suffix gets
// defaultSuffix (without the dot, e.g. "db").
//
// Test seam: in test mode nothing is shown; each call takes the next queued name (an empty name,
// or none queued, means the user cancelled) and is recorded.
class FileDialog
{
public:
    static QString getOpenFileName(QWidget* parent, const QString& caption,
                                   const QString& initialPath, const QString& filter,
                                   const QString& defaultSuffix = QString());
    // confirmOverwrite: ask before an existing file is replaced.
    static QString getSaveFileName(QWidget* parent, const QString& caption,
                                   const QString& initialPath, const QString& filter,
                                   const QString& defaultSuffix = QString(),
                                   bool confirmOverwrite = true);

    // The dialog the two calls run, made but not shown: in Chinese whatever the system's
    // language, listing files by their names only (it never opens them), sized so that names,
    // sizes, types and dates show whole.
    static std::unique_ptr<QFileDialog> make(bool save, QWidget* parent, const QString& caption,
                                             const QString& initialPath, const QString& filter,
                                             const QString& defaultSuffix = QString(),
                                             bool confirmOverwrite = true);

    struct Shown
    {
        bool save;
        QString caption;
        QString initialPath;
        QString filter;
        QString defaultSuffix;
        QString answer;
    };

    // Decides whether a chosen path may be handed out: the refusal to show, or "" when it may.
    // A refused path is shown to the operator and the call returns "" as if cancelled.
    using Guard = std::function<QString(const QString& path)>;
    static void setGuard(Guard guard);

    static void queueFileName(const QString& path);
    static QList<Shown> shown();
    static void clear();
};

} // namespace ui

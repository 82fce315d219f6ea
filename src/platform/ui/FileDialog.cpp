#include "FileDialog.h"

#include "MessageBox.h"
#include "TestMode.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QQueue>
#include <QTemporaryDir>

namespace ui {

namespace {

struct Seam
{
    QQueue<QString> names;
    QList<FileDialog::Shown> shown;
};

FileDialog::Guard& guard()
{
    static FileDialog::Guard g;
    return g;
}

Seam& seam()
{
    static Seam s;
    return s;
}

QString withSuffix(const QString& path, const QString& defaultSuffix)
{
    if (path.isEmpty() || defaultSuffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + defaultSuffix;
}

// Icons and type names from the file's name only. The standard ones read the first bytes of
// every listed file to guess its type; opening and closing ERP.db (or its -wal and -shm) in this
// process drops every POSIX lock the database connection holds on it, after which another
// process takes the journal for its own and deletes it under the running program.
class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return icon(Folder);
        const QIcon themed = QIcon::fromTheme(mimeType(info).iconName());
        return themed.isNull() ? icon(File) : themed;
    }
    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QAbstractFileIconProvider::type(info);
        const QMimeType mime = mimeType(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType mimeType(const QFileInfo& info) const
    {
        return m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_mimeTypes;
};

QString choose(bool save, QWidget* parent, const QString& caption, const QString& initialPath,
               const QString& filter, const QString& defaultSuffix, bool confirmOverwrite)
{
    if (ui::testMode()) {
        Seam& s = seam();
        const QString name =
            withSuffix(s.names.isEmpty() ? QString() : s.names.dequeue(), defaultSuffix);
        s.shown.append({save, caption, initialPath, filter, defaultSuffix, name});
        return name;
    }

    // The dialog of the desktop may look into the files it lists; ours only by name. A dialog
    // lists its first folder in a thread of its own as it is made, before it has the provider:
    // it is made on an empty folder, and turns to the caller's once the provider is set.
    NameOnlyIconProvider icons;
    const QTemporaryDir empty;
    QFileDialog dialog(parent, caption, empty.isValid() ? empty.path() : QDir::rootPath(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    const QFileInfo initial(initialPath.isEmpty() ? QDir::currentPath() : initialPath);
    if (initial.isDir()) {
        dialog.setDirectory(initial.absoluteFilePath());
    } else {
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString run(bool save, QWidget* parent, const QString& caption, const QString& initialPath,
            const QString& filter, const QString& defaultSuffix, bool confirmOverwrite)
{
    const QString path =
        choose(save, parent, caption, initialPath, filter, defaultSuffix, confirmOverwrite);
    const QString refusal = path.isEmpty() || !guard() ? QString() : guard()(path);
    if (refusal.isEmpty())
        return path;
    MessageBox::show(parent, refusal, QStringLiteral("提示"), MessageBox::Buttons::Ok,
                     MessageBox::Icon::Exclamation);
    return QString();
}

} // namespace

void FileDialog::setGuard(Guard g)
{
    guard() = std::move(g);
}

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption,
                                    const QString& initialPath, const QString& filter,
                                    const QString& defaultSuffix)
{
    return run(false, parent, caption, initialPath, filter, defaultSuffix, false);
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption,
                                    const QString& initialPath, const QString& filter,
                                    const QString& defaultSuffix, bool confirmOverwrite)
{
    return run(true, parent, caption, initialPath, filter, defaultSuffix, confirmOverwrite);
}

void FileDialog::queueFileName(const QString& path)
{
    seam().names.enqueue(path);
}

QList<FileDialog::Shown> FileDialog::shown()
{
    return seam().shown;
}

void FileDialog::clear()
{
    seam().names.clear();
    seam().shown.clear();
}

} // namespace ui

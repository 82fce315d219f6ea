#include "FileDialog.h"

#include "MessageBox.h"
#include "TestMode.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QQueue>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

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
// The names are the operator's language's: the described types come in the default locale's,
// which the dialog holds at Chinese for as long as it lives.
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
        if (info.isRoot())
            return u"驱动器"_s;
        if (info.isDir())
            return u"文件夹"_s;
        const QMimeType mime = mimeType(info);
        if (!info.isFile() || mime.isDefault() || mime.comment().isEmpty()) {
            const QString suffix = info.suffix().toUpper();
            return suffix.isEmpty() || !info.isFile() ? u"文件"_s : suffix + u" 文件"_s;
        }
        return mime.comment();
    }

private:
    QMimeType mimeType(const QFileInfo& info) const
    {
        return m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_mimeTypes;
};

// The operator's language, whatever LANG says.
QLocale chinese()
{
    return QLocale(QLocale::Chinese, QLocale::China);
}

// The model names the types in a thread of its own, in the default locale: it is Chinese from
// before the dialog's model is made until after it is gone.
class ChineseDefaultLocale
{
public:
    ChineseDefaultLocale() { QLocale::setDefault(chinese()); }
    ~ChineseDefaultLocale() { QLocale::setDefault(m_previous); }
    ChineseDefaultLocale(const ChineseDefaultLocale&) = delete;
    ChineseDefaultLocale& operator=(const ChineseDefaultLocale&) = delete;

private:
    QLocale m_previous;
};

// Sizes and dates as the operator reads them; the model writes them in the system's locale,
// which is English under LANG=C.
class ChineseFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == 1)
            return files->isDir(file) ? QString() : m_chinese.formattedDataSize(files->size(file));
        return m_chinese.toString(files->lastModified(file), QLocale::ShortFormat);
    }

private:
    const QLocale m_chinese = chinese();
};

// The program's file dialog: Chinese whatever LANG says, and wide enough that each column of the
// file list shows its texts whole.
class ProgramFileDialog : private ChineseDefaultLocale, public QFileDialog
{
public:
    ProgramFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                      const QString& filter)
        : QFileDialog(parent, caption, folder, filter)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontUseCustomDirectoryIcons);
        setLocale(chinese());
        setIconProvider(&nameOnlyIcons());
        setProxyModel(new ChineseFileColumns(this));
        setViewMode(QFileDialog::Detail);
        resize(880, 540);
        m_fit.setSingleShot(true);
        connect(&m_fit, &QTimer::timeout, this, [this] { fitColumns(); });
        const auto later = [this] { m_fit.start(0); };
        connect(proxyModel(), &QAbstractItemModel::rowsInserted, this, later);
        connect(proxyModel(), &QAbstractItemModel::dataChanged, this, later);
        connect(proxyModel(), &QAbstractItemModel::layoutChanged, this, later);
        if (auto* files = qobject_cast<QFileSystemModel*>(proxyModel()->sourceModel()))
            connect(files, &QFileSystemModel::directoryLoaded, this, later);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        fitColumns();
    }

private:
    // The model's thread names files until the base dialog is gone, after the members of this
    // class: the provider lives as long as the program.
    static NameOnlyIconProvider& nameOnlyIcons()
    {
        static auto* icons = new NameOnlyIconProvider;
        return *icons;
    }

    void fitColumns()
    {
        auto* view = findChild<QTreeView*>(u"treeView"_s);
        if (!view)
            return;
        for (int column = 0; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    }

    QTimer m_fit;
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

    const auto dialog = FileDialog::make(save, parent, caption, initialPath, filter, defaultSuffix,
                                         confirmOverwrite);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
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

std::unique_ptr<QFileDialog> FileDialog::make(bool save, QWidget* parent, const QString& caption,
                                              const QString& initialPath, const QString& filter,
                                              const QString& defaultSuffix, bool confirmOverwrite)
{
    // The dialog of the desktop may look into the files it lists; ours only by name. A dialog
    // lists its first folder in a thread of its own as it is made, before it has the provider:
    // it is made on an empty folder, and turns to the caller's once the provider is set.
    const QTemporaryDir empty;
    auto dialog = std::make_unique<ProgramFileDialog>(
        parent, caption, empty.isValid() ? empty.path() : QDir::rootPath(), filter);
    const QFileInfo initial(initialPath.isEmpty() ? QDir::currentPath() : initialPath);
    if (initial.isDir()) {
        dialog->setDirectory(initial.absoluteFilePath());
    } else {
        dialog->setDirectory(initial.absolutePath());
        dialog->selectFile(initial.fileName());
    }
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(defaultSuffix);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    return dialog;
}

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

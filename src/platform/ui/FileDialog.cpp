#include "FileDialog.h"

#include "TestMode.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>

namespace ui {

namespace {

struct Seam
{
    QQueue<QString> names;
    QList<FileDialog::Shown> shown;
};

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

QString run(bool save, QWidget* parent, const QString& caption, const QString& initialPath,
            const QString& filter, const QString& defaultSuffix, bool confirmOverwrite)
{
    if (ui::testMode()) {
        Seam& s = seam();
        const QString name =
            withSuffix(s.names.isEmpty() ? QString() : s.names.dequeue(), defaultSuffix);
        s.shown.append({save, caption, initialPath, filter, defaultSuffix, name});
        return name;
    }

    QFileDialog dialog(parent, caption, initialPath, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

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

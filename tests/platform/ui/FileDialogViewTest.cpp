/*
 * Builds the real file dialog on a folder with known contents and reads back what its tree view
 * shows. The view's model fills itself in the background, so the test first waits until the rows
 * and their types are there. It then compares the texts with Chinese ones and measures the columns
 * against the space those texts need.
 */
#include "TestFolder.h"
#include "platform/ui/FileDialog.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMap>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Looks for ASCII letters only, which is enough to catch an AM or PM or an English month name in a
// date.
bool hasLatinLetter(const QString& text)
{
    for (QChar c : text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            return true;
    }
    return false;
}

// Covers the basic CJK block, U+4E00 to U+9FFF; full-width punctuation such as （ does not count.
bool hasHanzi(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

void writeFile(const QString& path, qsizetype bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

} // namespace

// The dialog the operator gets (not the test seam), whatever the system's language (the tests
// run under LANG=C): types, sizes and dates in Chinese, and every column as wide as its texts.
TEST(FileDialogView, ChineseColumnsShownWhole)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"备份"_s));
    writeFile(folder.file(u"2026年12月第二车间成本核算表（含外协加工的家具）.xlsx"_s), 34 * 1024 + 17);
    writeFile(folder.file(u"数据.zzq"_s), 12);
    writeFile(folder.file(u"说明"_s), 3);

    const auto dialog =
        ui::FileDialog::make(false, nullptr, u"打开查询文件"_s, folder.path(), u"所有文件 (*)"_s);
    dialog->show();
    // QFileDialog's own detail view goes by this object name; a native system dialog would have no
    // such child.
    auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
    ASSERT_TRUE(view);
    const QAbstractItemModel* model = view->model();
    // The files are listed, and their types named, by the model's own thread.
    const auto listed = [&] {
        // Four rows: the folder 备份 and the three files.
        if (model->rowCount(view->rootIndex()) != 4)
            return false;
        for (int row = 0; row < 4; ++row) {
            if (model->index(row, 2, view->rootIndex()).data().toString().isEmpty())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(listed, 5000));
    // Keeps the event loop running a little longer, so that layout work still queued is done
    // before the widths are measured.
    QTest::qWait(50);

    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Keyed by file name, so the checks do not depend on the order in which the view sorts its
    // rows.
    QMap<QString, QStringList> rows;
    for (int row = 0; row < 4; ++row) {
        QStringList texts;
        for (int column = 0; column < 4; ++column)
            texts << model->index(row, column, view->rootIndex()).data().toString();
        rows.insert(texts[0], texts);
    }
    EXPECT_EQ(rows[u"备份"_s][2], u"文件夹"_s);
    EXPECT_EQ(rows[u"备份"_s][1], QString());
    // An unknown suffix is shown in capitals before 文件; a name without a suffix, as 说明 below, gets
    // 文件 alone.
    EXPECT_EQ(rows[u"数据.zzq"_s][2], u"ZZQ 文件"_s);
    EXPECT_EQ(rows[u"数据.zzq"_s][1], u"12 字节"_s);
    EXPECT_EQ(rows[u"说明"_s][2], u"文件"_s);
    const QString sheet = u"2026年12月第二车间成本核算表（含外协加工的家具）.xlsx"_s;
    EXPECT_TRUE(hasHanzi(rows[sheet][2])) << rows[sheet][2].toStdString();
    // 34 * 1024 + 17 is 34833 bytes, about 34.02 KiB, so the size has to be formatted with
    // decimals just as the Chinese locale does it.
    EXPECT_EQ(rows[sheet][1], chinese.formattedDataSize(34 * 1024 + 17));
    for (const QStringList& texts : std::as_const(rows)) {
        // Read from the file itself, since the time of writing differs in each run.
        const QDateTime modified = QFileInfo(folder.file(texts[0])).lastModified();
        EXPECT_EQ(texts[3], chinese.toString(modified, QLocale::ShortFormat));
        EXPECT_FALSE(hasLatinLetter(texts[3])) << texts[3].toStdString();
    }

    // Every text whole in its column, and every column in sight.
    const QHeaderView* header = view->header();
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        const int width = header->sectionSize(column);
        total += width;
        EXPECT_GE(width, header->sectionSizeHint(column)) << "title of column " << column;
        for (int row = 0; row < 4; ++row) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            EXPECT_GE(width, view->sizeHintForIndex(index).width())
                << index.data().toString().toStdString() << " in column " << column;
        }
    }
    // Wide columns alone would not do: their sum has to fit the viewport, or the last one could be
    // reached only by scrolling.
    EXPECT_LE(total, view->viewport()->width());
}

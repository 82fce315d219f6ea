/*
 * Exercises a dialog that edits an indented category list as plain text beside a tree preview.
 * Tests write a GBK file, load it by initialising the dialog, change the text, and compare either
 * the tree, flattened to lines, or the bytes on disk after saving or leaving. The file path has to
 * be set before initialisation, since loading happens there. The preview and the saved file follow
 * different rules, so they are checked separately.
 */
#include "TestFolder.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui/DragTreeCtrl.h"
#include "ui/TreeTextEditDlg.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An unreadable file gives the same empty result as an empty one.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The preview as lines: one blank per level, then the text; "*" marks the selected item.
QStringList outline(const QTreeWidget* tree)
{
    QStringList out;
    // A std::function captured by reference, because a lambda held in an auto variable could not
    // call itself by name.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int level) {
        out << QString(level, u' ') + item->text(0) + (item->isSelected() ? u"*"_s : QString());
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), level + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

struct EditorFixture : ::testing::Test
{
    TestFolder folder;
    // Needs folder to be constructed already, so it must stay declared after it.
    QString path = folder.file(u"产品类别.txt"_s);
    CTreeTextEditDlg dlg;

    void open(const QByteArray& gbkContent)
    {
        writeBytes(path, gbkContent);
        dlg.m_strFilePath = path;
        dlg.initDialog();
    }
    void type(const QString& s)
    {
        dlg.textEdit()->moveCursor(QTextCursor::End);
        // One character at a time, so the dialog sees each intermediate text as it would with a
        // person typing.
        for (QChar c : s)
            dlg.textEdit()->insertPlainText(QString(c));
    }
    QStringList preview() const { return outline(dlg.previewTree()); }
};

TEST_F(EditorFixture, PreviewFollowsTheTextAndSelectsTheNewLine)
{
    open(text::toGbk(u"全部\r\n 客厅\r\n  沙发\r\n  茶几\r\n 卧室\r\n"_s));
    EXPECT_EQ(dlg.textEdit()->toPlainText(), u"全部\n 客厅\n  沙发\n  茶几\n 卧室"_s);
    // After loading, the root line is the selected one; typing at the end moves the selection to
    // the new line.
    EXPECT_EQ(preview(), (QStringList{u"全部*"_s, u" 客厅"_s, u"  沙发"_s, u"  茶几"_s, u" 卧室"_s}));
    EXPECT_FALSE(dlg.previewTree()->isEnabled());
    EXPECT_EQ(dlg.focusWidget(), dlg.textEdit());

    type(u"\n 书柜"_s);
    EXPECT_EQ(preview(), (QStringList{u"全部"_s, u" 客厅"_s, u"  沙发"_s, u"  茶几"_s,
                                      u" 卧室"_s, u" 书柜*"_s}));
}

TEST_F(EditorFixture, PreviewPlacesLinesAsTheFileReaderDoes)
{
    struct Case
    {
        QString text;
        QStringList tree;
    };
    // A line's indentation is compared with the level at which the previous line was placed, not
    // with that line's own blanks. In the second case 甲 has two blanks but can only go to level 1
    // below the root; 乙, also with two, is deeper than 1 and lands on level 2.
    const Case cases[] = {
        // a deeper line goes only one level down; a shallower one climbs back
        {u"全部\n 甲\n   乙\n 丙"_s, {u"全部"_s, u" 甲"_s, u"  乙"_s, u" 丙"_s}},
        // full-width blanks count as two
        {u"全部\n\u3000\u3000甲\n\u3000\u3000乙"_s, {u"全部"_s, u" 甲"_s, u"  乙"_s}},
        // a comma splits the line in the preview; blank lines and lines of blanks vanish
        {u"全部\n 桌, 椅\n\n   \n 床"_s, {u"全部"_s, u" 桌"_s, u" 椅"_s, u" 床"_s}},
        // a line without indentation ends the preview
        {u"全部\n 甲\n乙\n 丙"_s, {u"全部"_s, u" 甲"_s}},
    };
    dlg.initDialog();
    for (const Case& c : cases) {
        dlg.textEdit()->setPlainText(c.text);
        QStringList got = preview();
        // Removes the selection mark, as placement alone is compared here. The string overload
        // takes the star literally.
        got.replaceInStrings(u"*"_s, QString());
        EXPECT_EQ(got, c.tree) << c.text.toStdString();
    }
}

TEST_F(EditorFixture, SaveDropsBlankLinesAndTrailingBlanksInGbkWithCrLf)
{
    open(QByteArray());
    dlg.textEdit()->setPlainText(u"全部\n  沙发   \n\n   \n 桌,椅\n书柜\n\u3000床 "_s);
    dlg.OnOK();
    ASSERT_TRUE(dlg.isEnded());
    EXPECT_EQ(dlg.endResult(), ui::IDOK);
    // Saving goes by the text, not by the tree: the comma line stays whole, and 书柜 with the line
    // after it is written although the preview would end there. Leading blanks keep their kind,
    // and the last line gets its CRLF too.
    EXPECT_EQ(readBytes(path), text::toGbk(u"全部\r\n  沙发\r\n 桌,椅\r\n书柜\r\n\u3000床\r\n"_s));
}

TEST_F(EditorFixture, LongFileLoadsAndSavesWithoutLoss)
{
    QString content = u"全部\r\n"_s;
    // Measured in GBK bytes, where a Chinese character takes two; the length of the QString would
    // come out smaller.
    for (int i = 0; text::toGbk(content).size() < 10 * 1024; ++i) {
        content += u" 类别%1\r\n"_s.arg(i);
        content += u"  沙发%1号\r\n"_s.arg(i);
        content += u"   布艺\r\n"_s;
    }
    const QByteArray bytes = text::toGbk(content);
    ASSERT_GT(bytes.size(), 10 * 1024);
    open(bytes);
    dlg.OnOK();
    EXPECT_EQ(dlg.endResult(), ui::IDOK);
    // Equality is possible because no generated line is blank or ends in blanks, so saving has
    // nothing to strip.
    EXPECT_EQ(readBytes(path), bytes);
}

TEST_F(EditorFixture, ReturnLeavesTheFileAsItWas)
{
    // The trailing blanks and the empty line would be lost in a save, so unchanged bytes show that
    // the file was not rewritten.
    const QByteArray bytes = text::toGbk(u"全部\r\n 客厅  \r\n\r\n"_s);
    open(bytes);
    type(u"\n 书柜"_s);
    dlg.reject();
    EXPECT_EQ(dlg.endResult(), ui::IDCANCEL);
    EXPECT_EQ(readBytes(path), bytes);
}

TEST_F(EditorFixture, MissingFileGivesAnEmptyBoxAndSavingCreatesIt)
{
    dlg.m_strFilePath = folder.file(u"客户类别.txt"_s);
    dlg.initDialog();
    EXPECT_EQ(dlg.textEdit()->toPlainText(), QString());
    EXPECT_EQ(dlg.previewTree()->topLevelItemCount(), 0);
    type(u"全部\n 零售"_s);
    dlg.OnOK();
    EXPECT_EQ(dlg.endResult(), ui::IDOK);
    EXPECT_EQ(readBytes(dlg.m_strFilePath), text::toGbk(u"全部\r\n 零售\r\n"_s));
}

TEST_F(EditorFixture, FailedWriteIsReportedAndTheDialogStays)
{
    // The test never creates this folder, so the file cannot be created in it either.
    dlg.m_strFilePath = folder.file(u"没有的目录/产品类别.txt"_s);
    dlg.initDialog();
    type(u"全部\n 客厅"_s);
    dlg.OnOK();
    EXPECT_FALSE(dlg.isEnded());
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(ui::MessageBox::shown().first().caption, u"提示"_s);
    EXPECT_FALSE(QFileInfo::exists(dlg.m_strFilePath));
}

} // namespace

/*
 * Builds the program's open or save dialog after installing the standard texts, and checks that
 * the labels and buttons Qt fills in contain Chinese characters.
 */
#include "app/ProgramDialogs.h"
#include "platform/ui/FileDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool hasHanzi(const QString& text)
{
    for (QChar c : text) {
        // The range is the basic block of CJK unified ideographs. One such character is enough, so
        // a text mixed with Latin letters or an accelerator like "(&O)" still passes.
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

} // namespace

// The texts Qt writes itself (a file dialog's labels and buttons) are Chinese, whatever the
// system's language: the tests run under LANG=C.
TEST(StandardTexts, QtsOwnTextsAreChinese)
{
    InstallStandardTexts();
    const auto dialog =
        ui::FileDialog::make(true, nullptr, u"备份"_s, QString(), u"数据库(*.db)"_s, u"db"_s);
    QStringList texts;
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        texts << label->text();
    }
    const auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    for (const QAbstractButton* button : buttons->buttons())
        texts << button->text();
    // Three labels and two buttons; a missing button would otherwise go unnoticed.
    EXPECT_EQ(texts.size(), 5);
    for (const QString& text : texts)
        EXPECT_TRUE(hasHanzi(text)) << text.toStdString();
}

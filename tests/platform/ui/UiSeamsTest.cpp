/*
 * Checks the places where tests stand in for the operator: message boxes, file dialogs, the clock
 * and modal dialogs. In test mode, answers come from a queue, a default or a handler, and what
 * would have been shown is recorded for the checks. CNameDlg is the sample dialog that the dialog
 * tests drive through initialisation, OK and cancel. The last tests use real Qt boxes and dialogs;
 * those that run one modally switch test mode off just for that run and on again before checking.
 */
#include "platform/clock/Clock.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TestMode.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

TEST(MessageBoxSeam, AnswersFromQueueThenFirstButtonAndRecordsEveryBox)
{
    ASSERT_TRUE(MessageBox::testMode());
    // One answer is queued for five boxes. The first takes IDNO; the others fall back to their
    // first button, which is IDYES for a yes/no box and IDOK for the rest.
    MessageBox::queueAnswer(ui::IDNO);
    EXPECT_EQ(MessageBox::question(nullptr, u"确实要删除吗？"_s), ui::IDNO);
    EXPECT_EQ(MessageBox::question(nullptr, u"再问"_s, MessageBox::Icon::Warning), ui::IDYES);
    EXPECT_EQ(MessageBox::app(u"数量:12a数据中有非法字符!"_s), ui::IDOK);
    EXPECT_EQ(MessageBox::info(nullptr, u"无此操作权限!"_s), ui::IDOK);
    EXPECT_EQ(MessageBox::show(nullptr, u"x"_s, QString(), MessageBox::Buttons::OkCancel),
              ui::IDOK);

    const QList<MessageBox::Shown> shown = MessageBox::shown();
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[0].caption, u"提示"_s);
    EXPECT_EQ(shown[0].buttons, MessageBox::Buttons::YesNo);
    EXPECT_EQ(shown[0].icon, MessageBox::Icon::Question);
    EXPECT_EQ(shown[0].answer, ui::IDNO);
    EXPECT_EQ(shown[1].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(shown[1].answer, ui::IDYES);
    EXPECT_EQ(shown[2].caption, u"Mervanta"_s);
    EXPECT_EQ(shown[2].buttons, MessageBox::Buttons::Ok);
    EXPECT_EQ(shown[2].icon, MessageBox::Icon::Exclamation);
    EXPECT_EQ(shown[3].icon, MessageBox::Icon::Information);
    EXPECT_EQ(shown[4].caption, QString());
    EXPECT_EQ(MessageBox::shownTexts(),
              QStringList({u"确实要删除吗？"_s, u"再问"_s, u"数量:12a数据中有非法字符!"_s,
                           u"无此操作权限!"_s, u"x"_s}));

    // IDCANCEL differs from the default IDYES, so an answer surviving clear() would show in the
    // last check.
    MessageBox::queueAnswer(ui::IDCANCEL);
    MessageBox::clear();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(MessageBox::question(nullptr, u"q"_s), ui::IDYES); // the queue was cleared too
}

TEST(MessageBoxSeam, EachTestStartsWithEmptySeams)
{
    // The previous test left a recorded box; the runner forgot it.
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(ui::FileDialog::shown().isEmpty());
}

TEST(FileDialogSeam, QueuedNamesEmptyMeansCancelAndDefaultSuffix)
{
    // Names are handed out in the order queued, to save and open calls alike. The fourth call
    // below finds the queue empty, which counts as a cancel just as the queued empty name does.
    ui::FileDialog::queueFileName(u"/tmp/ERP备份"_s);
    ui::FileDialog::queueFileName(QString());
    ui::FileDialog::queueFileName(u"/tmp/a.txt"_s);

    // The suffix db is added to ERP备份, which has none, while a.txt keeps its own.
    const QString filter = u"数据库(*.db);;All File(*.*)"_s;
    EXPECT_EQ(ui::FileDialog::getSaveFileName(nullptr, u"备份"_s, u"/tmp/x.db"_s, filter, u"db"_s),
              u"/tmp/ERP备份.db"_s);
    EXPECT_EQ(ui::FileDialog::getOpenFileName(nullptr, u"恢复"_s, u"/tmp"_s, filter, u"db"_s),
              QString());
    EXPECT_EQ(ui::FileDialog::getOpenFileName(nullptr, u"c"_s, QString(), filter, u"db"_s),
              u"/tmp/a.txt"_s);
    EXPECT_EQ(ui::FileDialog::getOpenFileName(nullptr, u"d"_s, QString(), filter), QString());

    const auto shown = ui::FileDialog::shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[0].save);
    EXPECT_EQ(shown[0].caption, u"备份"_s);
    EXPECT_EQ(shown[0].initialPath, u"/tmp/x.db"_s);
    EXPECT_EQ(shown[0].filter, filter);
    EXPECT_EQ(shown[0].defaultSuffix, u"db"_s);
    EXPECT_FALSE(shown[1].save);
    EXPECT_EQ(shown[1].answer, QString());
}

TEST(ClockSeam, FixedMomentAndReset)
{
    // The 750 ms are dropped and not rounded: 15:00:00.750 reads as 15:00:00.
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 10), QTime(15, 0, 0, 750)));
    EXPECT_EQ(platform::Clock::now(), QDateTime(QDate(2024, 3, 10), QTime(15, 0, 0)));
    EXPECT_EQ(platform::Clock::today(), QDate(2024, 3, 10));
    platform::Clock::reset();
    // The clock gives whole seconds and the two readings are taken one after the other, so a small
    // difference is allowed.
    EXPECT_LE(qAbs(platform::Clock::now().secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_EQ(platform::Clock::now().time().msec(), 0);
}

namespace {

constexpr int IDC_NAME = 1001;
constexpr int IDC_NOTE = 1002;

// A small dialog as the program writes them: controls carry ctrlId, OnOK validates.
class CNameDlg : public ui::Dialog
{
public:
    // The controls are made here and not in OnInitDialog, so GetDlgItem finds them before the
    // dialog is initialised. All have the dialog as parent, which deletes them.
    explicit CNameDlg(bool refuse = false) : m_bRefuse(refuse)
    {
        auto* layout = new QVBoxLayout(this);
        m_edit = new QLineEdit(this);
        m_edit->setProperty("ctrlId", IDC_NAME);
        auto* note = new QLineEdit(this);
        note->setProperty("ctrlId", IDC_NOTE);
        m_ok = new QPushButton(u"确定"_s, this);
        m_ok->setDefault(true);
        connect(m_ok, &QPushButton::clicked, this, &CNameDlg::OnOK);
        layout->addWidget(m_edit);
        layout->addWidget(note);
        layout->addWidget(m_ok);
    }

    int m_nInitCount = 0;
    QString m_strName;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;

    // With an empty name it returns without calling the base, so the dialog stays open. Otherwise
    // the name is stored first, because the base call ends the dialog and the caller reads
    // m_strName afterwards.
    void OnOK() override
    {
        if (m_edit->text().isEmpty()) {
            MessageBox::info(this, u"用户名不能为空!"_s);
            return;
        }
        m_strName = m_edit->text();
        ui::Dialog::OnOK();
    }

protected:
    // Ending the dialog here makes DoModal return IDCANCEL without a run; the early return leaves
    // the edit empty.
    void OnInitDialog() override
    {
        ++m_nInitCount;
        if (m_bRefuse) {
            MessageBox::info(this, u"无此操作权限!"_s);
            EndDialog(ui::IDCANCEL);
            return;
        }
        m_edit->setText(u"管理员"_s);
    }

private:
    bool m_bRefuse;
};

} // namespace

TEST(DialogSeam, GetDlgItemFindsControlsByCtrlId)
{
    CNameDlg dlg;
    EXPECT_EQ(dlg.GetDlgItem(IDC_NAME), dlg.m_edit);
    ASSERT_NE(dlg.GetDlgItem(IDC_NOTE), nullptr);
    EXPECT_NE(dlg.GetDlgItem(IDC_NOTE), dlg.m_edit);
    EXPECT_EQ(dlg.GetDlgItem(9999), nullptr);
}

TEST(DialogSeam, ModalHandlerGetsTheInitialisedDialog)
{
    int calls = 0;
    ui::Dialog::setModalHandler([&](ui::Dialog& d) {
        ++calls;
        // The cast to a reference throws if another kind of dialog arrives, so the handler cannot
        // go on with the wrong one.
        auto& dlg = dynamic_cast<CNameDlg&>(d);
        EXPECT_EQ(dlg.m_nInitCount, 1);
        EXPECT_EQ(dlg.m_edit->text(), u"管理员"_s);
        dlg.m_edit->clear();
        dlg.OnOK(); // refused: the dialog stays
        EXPECT_FALSE(dlg.isEnded());
        static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_NAME))->setText(u"张三"_s);
        dlg.accept(); // the OK path goes through OnOK
        // The handler's return value stands for the modal result. Here accept() has gone through
        // OnOK with 张三 in the edit, so the dialog has ended with IDOK; IDCANCEL would mean it was
        // refused again.
        return dlg.isEnded() ? dlg.endResult() : int(ui::IDCANCEL);
    });

    CNameDlg dlg;
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dlg.m_strName, u"张三"_s);
    EXPECT_EQ(dlg.m_nInitCount, 1);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"用户名不能为空!"_s});
    EXPECT_EQ(ui::Dialog::modalRuns(), QStringList{u"ui::Dialog"_s}); // no Q_OBJECT in CNameDlg
}

// Initialisation still takes place, so a dialog's own start-up code runs even where no handler is
// set.
TEST(DialogSeam, WithoutHandlerTheResultIsCancel)
{
    CNameDlg dlg;
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(dlg.m_nInitCount, 1);
}

TEST(DialogSeam, EndingInInitialisationSkipsTheRun)
{
    bool called = false;
    // The handler would answer IDOK, so the IDCANCEL expected below can only come from EndDialog
    // during initialisation.
    ui::Dialog::setModalHandler([&](ui::Dialog&) {
        called = true;
        return int(ui::IDOK);
    });
    CNameDlg dlg(true);
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_FALSE(called);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});
}

TEST(DialogSeam, DrivenDirectlyAfterInitDialog)
{
    CNameDlg dlg;
    dlg.initDialog();
    dlg.initDialog(); // once only
    EXPECT_EQ(dlg.m_nInitCount, 1);
    dlg.reject();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(dlg.endResult(), ui::IDCANCEL);
}

// The real modal run, outside test mode: DoModal blocks until the dialog ends itself.
TEST(DialogReal, DoModalRunsUntilEndDialog)
{
    ui::setTestMode(false);
    CNameDlg dlg;
    // Queued before DoModal, since that call blocks; the timer fires once the dialog's event loop
    // runs. The click goes through OnOK, which accepts the name 管理员 that initialisation put in the
    // edit.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.isVisible());
        dlg.m_ok->click();
    });
    const int result = dlg.DoModal();
    // Restored before the checks, so the tests that follow find test mode on.
    ui::setTestMode(true);
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.m_strName, u"管理员"_s);
    EXPECT_FALSE(dlg.isVisible());
}

// Outside test mode the box is a real one and its buttons give the numbered answers.
TEST(MessageBoxReal, ButtonsGiveNumberedAnswers)
{
    struct Case
    {
        MessageBox::Buttons buttons;
        QMessageBox::StandardButton click;
        int answer;
    };
    const Case cases[] = {
        {MessageBox::Buttons::YesNo, QMessageBox::No, ui::IDNO},
        {MessageBox::Buttons::YesNoCancel, QMessageBox::Cancel, ui::IDCANCEL},
        {MessageBox::Buttons::OkCancel, QMessageBox::Ok, ui::IDOK},
    };
    for (const Case& c : cases) {
        QString caption;
        // Runs inside the event loop of show(), while the box is the active modal widget. The
        // caption is copied out here because the box can no longer be reached once show() has
        // returned. Capturing by reference works as show() blocks until the click.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            box->button(c.click)->click();
        });
        ui::setTestMode(false);
        const int answer = MessageBox::show(nullptr, u"确实要删除吗？"_s, u"提示"_s, c.buttons);
        ui::setTestMode(true);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(caption, u"提示"_s);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty()); // real boxes are not recorded
}

// A short message under a long caption: the box is as wide as its caption needs, and a box
// whose message is wider keeps its own width.
TEST(MessageBoxCaption, BoxIsWideEnoughForItsCaption)
{
    struct Case
    {
        QString text;
        QString caption;
    };
    // The second case has a one-character text under a long caption, so the caption decides the
    // width; in the third, 80 characters of text do.
    const Case cases[] = {
        {u"无此操作权限!"_s, u"提示"_s},
        {u"好"_s, u"类别的长度不能大于50,请重新编辑类别"_s},
        {QString(u'长').repeated(80), u"提示"_s},
    };
    for (const Case& c : cases) {
        // The same box left unfitted, as a measure: fitting may widen a box but not make it
        // narrower.
        QMessageBox plain(QMessageBox::Information, c.caption, c.text);
        QMessageBox fitted(QMessageBox::Information, c.caption, c.text);
        MessageBox::fitCaption(fitted);
        EXPECT_GE(fitted.sizeHint().width(), MessageBox::captionWidth(c.caption))
            << c.caption.toStdString();
        EXPECT_GE(fitted.sizeHint().width(), plain.sizeHint().width()) << c.text.toStdString();
    }
}

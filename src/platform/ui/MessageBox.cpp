/*
 * Shows message boxes and returns the button chosen as an ID number. The short forms app, info and
 * question all go through show, which either runs a real QMessageBox or, in test mode, answers at
 * once from a queue. In test mode each box is recorded and then passed to the show handler, if one
 * is set. Queue, record and handler are static state that lasts until clear.
 */
#include "MessageBox.h"

#include "TestMode.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QQueue>
#include <QSpacerItem>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

struct Seam
{
    QQueue<int> answers;
    QList<MessageBox::Shown> shown;
    std::function<void(const MessageBox::Shown&)> onShow;
};

Seam& seam()
{
    static Seam s;
    return s;
}

// The test-mode answer when none is queued. It agrees with the first choice in runBox, which is
// the default button there, so an unprepared test acts as if Enter were pressed.
int firstButton(MessageBox::Buttons buttons)
{
    switch (buttons) {
    case MessageBox::Buttons::YesNo:
    case MessageBox::Buttons::YesNoCancel:
        return IDYES;
    case MessageBox::Buttons::Ok:
    case MessageBox::Buttons::OkCancel:
        break;
    }
    return IDOK;
}

QMessageBox::Icon qtIcon(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::None:
        return QMessageBox::NoIcon;
    case MessageBox::Icon::Information:
        return QMessageBox::Information;
    case MessageBox::Icon::Warning:
    case MessageBox::Icon::Exclamation:
        return QMessageBox::Warning;
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    case MessageBox::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

int runBox(QWidget* parent, const QString& text, const QString& caption,
           MessageBox::Buttons buttons, MessageBox::Icon icon)
{
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, parent);
    MessageBox::fitCaption(box);
    struct Choice
    {
        QMessageBox::StandardButton button;
        int answer;
    };
    // Kept in display order; the list serves both to add the buttons and to turn the clicked one
    // back into its ID number.
    QList<Choice> choices;
    switch (buttons) {
    case MessageBox::Buttons::Ok:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    case MessageBox::Buttons::OkCancel:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MessageBox::Buttons::YesNo:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MessageBox::Buttons::YesNoCancel:
        choices = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    }
    for (const Choice& c : choices)
        box.addButton(c.button);
    box.setDefaultButton(choices.first().button);
    box.exec();

    // With no clicked button this is NoButton, which matches no choice, so the loop falls through
    // to the escape answer.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices) {
        if (c.button == clicked)
            return c.answer;
    }
    // Closed without a button (Esc on a box without Cancel): the box's escape answer.
    return buttons == MessageBox::Buttons::YesNo ? IDNO
           : buttons == MessageBox::Buttons::Ok  ? IDOK
                                                 : IDCANCEL;
}

} // namespace

int MessageBox::captionWidth(const QString& caption)
{
    // The title bar sets the caption in a larger, bold face and keeps room for its icon and
    // buttons; a box as narrow as a short message would have its caption shortened to "…".
    const QFontMetrics fm(QApplication::font("QMessageBox"));
    // A caption 100 pixels wide gives 100 * 3 / 2 + 160 = 310. Multiplying first matters: in
    // integers 3 / 2 alone would be 1.
    return fm.horizontalAdvance(caption) * 3 / 2 + 160;
}

void MessageBox::fitCaption(QMessageBox& box)
{
    // QMessageBox lays itself out in a grid; with another layout the box simply keeps its width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // A spacer of no height in a new last row, across all columns, forces the minimum width
    // without moving the content. The layout owns it. The title is read now, so a caption set
    // later is not allowed for.
    grid->addItem(new QSpacerItem(captionWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

int MessageBox::show(QWidget* parent, const QString& text, const QString& caption, Buttons buttons,
                     Icon icon)
{
    if (!ui::testMode())
        return runBox(parent, text, caption, buttons, icon);

    Seam& s = seam();
    // A queued answer goes to the next box whatever its buttons are; it is not checked against
    // them. It is taken before the handler runs, so an answer queued by the handler serves a later
    // box.
    const int answer = s.answers.isEmpty() ? firstButton(buttons) : s.answers.dequeue();
    s.shown.append({text, caption, buttons, icon, answer});
    if (s.onShow) {
        // A copy, because the handler may show another box or call clear, and either changes the
        // list a reference would point into.
        const Shown box = s.shown.last();
        s.onShow(box);
    }
    return answer;
}

int MessageBox::app(const QString& text)
{
    return show(nullptr, text, u"Mervanta"_s, Buttons::Ok, Icon::Exclamation);
}

int MessageBox::info(QWidget* parent, const QString& text)
{
    return show(parent, text, u"提示"_s, Buttons::Ok, Icon::Information);
}

int MessageBox::question(QWidget* parent, const QString& text, Icon icon)
{
    return show(parent, text, u"提示"_s, Buttons::YesNo, icon);
}

void MessageBox::setTestMode(bool on)
{
    // The switch is shared with the other dialogs: Dialog::DoModal reads it too.
    ui::setTestMode(on);
}

bool MessageBox::testMode()
{
    return ui::testMode();
}

void MessageBox::queueAnswer(int answer)
{
    seam().answers.enqueue(answer);
}

QList<MessageBox::Shown> MessageBox::shown()
{
    return seam().shown;
}

QStringList MessageBox::shownTexts()
{
    QStringList texts;
    for (const Shown& box : seam().shown)
        texts.append(box.text);
    return texts;
}

void MessageBox::setShowHandler(std::function<void(const Shown&)> handler)
{
    seam().onShow = std::move(handler);
}

void MessageBox::clear()
{
    // Test mode itself stays as it was; only the queue, the record and the handler go.
    seam().answers.clear();
    seam().shown.clear();
    seam().onShow = nullptr;
}

} // namespace ui

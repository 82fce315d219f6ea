#pragma once

#include <QList>
#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace ui {

// Answers, numbered as the original's dialog results.
enum Answer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Every message the program shows goes through here. In tests nothing is displayed: the box is
// recorded and answered from a queue of prepared answers (or with its first button).
class MessageBox
{
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Information, Warning, Question, Exclamation, Critical };

    struct Shown
    {
        QString text;
        QString caption;
        Buttons buttons;
        Icon icon;
        int answer;
    };

    static int show(QWidget* parent, const QString& text, const QString& caption,
                    Buttons buttons = Buttons::Ok, Icon icon = Icon::None);

    // The application box: caption "Mervanta", OK, exclamation icon.
    static int app(const QString& text);
    // A dialog's refusal or notice: caption "提示", OK, information icon.
    static int info(QWidget* parent, const QString& text);
    // A dialog's yes/no question: caption "提示"; returns IDYES or IDNO.
    static int question(QWidget* parent, const QString& text, Icon icon = Icon::Question);

    // The width a box needs for its caption to show whole in its title bar, and the box made at
    // least that wide.
    static int captionWidth(const QString& caption);
    static void fitCaption(QMessageBox& box);

    // Test seam.
    static void setTestMode(bool on);
    static bool testMode();
    static void queueAnswer(int answer);
    static QList<Shown> shown();
    static QStringList shownTexts();
    // Called with each box as it is shown, before it is answered (until clear()).
    static void setShowHandler(std::function<void(const Shown&)> handler);
    static void clear(); // forgets shown boxes, queued answers and the show handler
};

} // namespace ui

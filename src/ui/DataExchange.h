#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;

// The members of a dialog and the controls that show them, declared once and moved both ways.
// Reading goes in the order the bindings were declared; a number box that holds no number (an
// empty one too) is refused with "请键入一个数。", takes the focus, and that member and every one
// declared after it keep their values. What the handler does after a refusal is the handler's
// own choice: the document dialogs go on with the values they kept, the forms stop.
//
// A handler that reads the boxes while the operator types names the box being typed: there a
// number not finished yet ("-", ".", "1e") is no refusal, its member keeps its value until the
// text is one, and a quantity is not yet held to being above 0; a text that is no number waits
// without a word too (the reading stops there, false). A figure box is judged when the operator
// moves on from it to another box of the window ("请键入一个数。", the focus back), and the
// values are checked whole when they are taken (a reading that names no box).
class CDataExchange
{
public:
    enum class Kind { Text, Number, WholeNumber, Quantity, Check, Date, ShownText, ShownNumber };

    // A line edit's or a combo box's text.
    void Text(QLineEdit* box, QString* member);
    void Text(QComboBox* box, QString* member);
    // A number shown in its shortest form (precision 15), or as `shown` writes it.
    using NumberFormat = QString (*)(double);
    void Number(QLineEdit* box, double* member, NumberFormat shown = nullptr);
    // A whole number; a box without one is refused with "请键入一个整数。".
    void WholeNumber(QLineEdit* box, int* member);
    // A number of pieces: a number above 0; 0 or below is refused with "数量必须大于0！".
    void Quantity(QLineEdit* box, double* member);
    // A check box or radio button: 1 checked, 0 clear.
    void Check(QAbstractButton* box, int* member);
    // A date kept as the text the operator typed (the handlers check its form where they must).
    void Date(QLineEdit* box, QString* member);
    // Shown only: written into the box, never read back (a total the dialog computes).
    void Shown(QLineEdit* box, const QString* member);
    void Shown(QLineEdit* box, const double* member, NumberFormat shown = nullptr);

    // Controls into members; false at the first refused box (the operator was told). parent: the
    // message box's owner; typing: the box the operator is typing in, when a handler of its
    // changes reads the boxes.
    bool Save(QWidget* parent, const QWidget* typing = nullptr) const;
    // Members into controls, with the controls' change notifications held back meanwhile so that a
    // handler writing computed values never starts another one. Boxes in `keep` are not rewritten
    // (the box being typed in, so that "8." can become "8.5").
    void Load(std::initializer_list<const QWidget*> keep = {}) const;
    // A dialog's UpdateData: Save with `save`, else Load (true then).
    bool Exchange(QWidget* parent, bool save) const;

    static QString NumberText(double value);
    // Whether a text is the beginning of a number that is not one yet: what the operator has typed
    // on the way to one ("", "-", ".", "-.", "2e").
    static bool IsUnfinishedNumber(const QString& text);

private:
    struct Binding
    {
        Kind kind;
        QWidget* control;
        const void* member;
        NumberFormat format = nullptr;
    };
    void Bind(Kind kind, QWidget* control, const void* member);
    QVector<Binding> m_bindings;
};

// A figure shown whole in its box: when the text is wider than the box, the box's font is made
// smaller until it fits (twelve digits and two decimals do in every figure box), and a
// read-only box (or one without the focus whose text still does not fit) shows the start of its
// text, never a figure with its leading digits scrolled out. The number boxes of a CDataExchange
// keep to it; KeepFiguresWhole makes any box keep to it at every change of its text.
void FitFigure(QLineEdit* box);
void KeepFiguresWhole(QLineEdit* box);

// One condition a handler checks before it goes on: when it holds, the message is shown and the
// control gets the focus.
struct CCheck
{
    bool failed;
    QWidget* control;
    QString message;
};

// The first failing check is told and its control focused (when it can take the focus); false
// then. True when none fails.
bool RunChecks(QWidget* parent, std::initializer_list<CCheck> checks);
// The same with each check made only once every earlier one has passed (a check that tells the
// operator something of its own, or that reads what an earlier one vouched for).
bool RunChecks(QWidget* parent, const QVector<std::function<CCheck()>>& checks);

#include "ui/DataExchange.h"

#include "platform/db/Value.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool IsUnfinishedWholeNumber(const QString& text)
{
    bool whole = false;
    (text + u'1').toInt(&whole);
    return whole;
}

bool Refuse(QWidget* parent, QLineEdit* box, const QString& text)
{
    ui::MessageBox::info(parent, text);
    box->setFocus();
    box->selectAll();
    return false;
}

// A figure box is judged when the operator moves on from it to another box of its window: one
// that holds no number then is told, and takes the focus back. Leaving it for a button (确定,
// 取消, a list's buttons) or another window is no judgement: 确定 tells it itself, and 取消
// must close without a word.
void JudgeWhenLeft(QLineEdit* box, bool whole)
{
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, whole] {
        const QString text = box->text();
        if (text.trimmed().isEmpty() || !box->isVisible())
            return;
        QWidget* next = QApplication::focusWidget();
        if (!next || next == box || next->window() != box->window() ||
            qobject_cast<QAbstractButton*>(next))
            return;
        bool held = false;
        if (whole)
            text.trimmed().toInt(&held);
        else
            held = db::parseNumberText(text).has_value();
        // The focus given back leaves the other box: that is no moving on of the operator's.
        static bool telling = false;
        if (held || telling)
            return;
        telling = true;
        Refuse(box->window(), box, whole ? u"请键入一个整数。"_s : u"请键入一个数。"_s);
        telling = false;
    });
}

} // namespace

namespace {

const char* const kWholeFigureFont = "wholeFigureFont";

} // namespace

void FitFigure(QLineEdit* box)
{
    QVariant kept = box->property(kWholeFigureFont);
    if (!kept.isValid()) {
        kept = box->font();
        box->setProperty(kWholeFigureFont, kept);
    }
    const QFont original = kept.value<QFont>();
    // The room inside the frame and the line edit's own margins.
    const QMargins margins = box->textMargins();
    const qreal room = box->contentsRect().width() - margins.left() - margins.right() - 8;
    QFont font = original;
    const bool points = original.pointSizeF() > 0;
    qreal size = points ? original.pointSizeF() : original.pixelSize();
    const qreal smallest = points ? 5 : 7;
    while (size > smallest && QFontMetricsF(font).horizontalAdvance(box->text()) > room) {
        size -= points ? 0.5 : 1;
        if (points)
            font.setPointSizeF(size);
        else
            font.setPixelSize(int(size));
    }
    if (font != box->font())
        box->setFont(font);
    // Whatever still does not fit is cut on the right: the leading digits say most. A box the
    // operator types in keeps its cursor.
    const bool fits = QFontMetricsF(font).horizontalAdvance(box->text()) <= room;
    if (box->isReadOnly() || (!fits && !box->hasFocus()))
        box->setCursorPosition(0);
}

void KeepFiguresWhole(QLineEdit* box)
{
    if (box->property(kWholeFigureFont).isValid())
        return;
    FitFigure(box);
    QObject::connect(box, &QLineEdit::textChanged, box, [box] { FitFigure(box); });
    // setText puts the cursor at the end after it told of the change.
    QObject::connect(box, &QLineEdit::cursorPositionChanged, box, [box](int, int position) {
        if (position != 0 && box->isReadOnly())
            box->setCursorPosition(0);
    });
}

void CDataExchange::Bind(Kind kind, QWidget* control, const void* member)
{
    m_bindings.append({kind, control, member});
    if (kind == Kind::Number || kind == Kind::ShownNumber)
        KeepFiguresWhole(static_cast<QLineEdit*>(control));
    if (kind == Kind::Number || kind == Kind::Quantity || kind == Kind::WholeNumber)
        JudgeWhenLeft(static_cast<QLineEdit*>(control), kind == Kind::WholeNumber);
}

void CDataExchange::Text(QLineEdit* box, QString* member)
{
    Bind(Kind::Text, box, member);
}

void CDataExchange::Text(QComboBox* box, QString* member)
{
    Bind(Kind::Text, box, member);
}

void CDataExchange::Number(QLineEdit* box, double* member, NumberFormat shown)
{
    Bind(Kind::Number, box, member);
    m_bindings.last().format = shown;
}

void CDataExchange::WholeNumber(QLineEdit* box, int* member)
{
    Bind(Kind::WholeNumber, box, member);
}

void CDataExchange::Quantity(QLineEdit* box, double* member)
{
    Bind(Kind::Quantity, box, member);
}

void CDataExchange::Check(QAbstractButton* box, int* member)
{
    Bind(Kind::Check, box, member);
}

void CDataExchange::Date(QLineEdit* box, QString* member)
{
    Bind(Kind::Date, box, member);
}

void CDataExchange::Shown(QLineEdit* box, const QString* member)
{
    Bind(Kind::ShownText, box, member);
}

void CDataExchange::Shown(QLineEdit* box, const double* member, NumberFormat shown)
{
    Bind(Kind::ShownNumber, box, member);
    m_bindings.last().format = shown;
}

QString CDataExchange::NumberText(double value)
{
    // A whole number of at most 15 digits reads the same in its 15 significant digits: its
    // digits are written straight (a total refilled with every list costs no rounding search).
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, qint64(value)).ptr;
        return QString::fromLatin1(digits, end - digits);
    }
    return QString::number(value, 'g', 15);
}

bool CDataExchange::IsUnfinishedNumber(const QString& text)
{
    // One more digit makes it a number.
    return !db::parseNumberText(text) && db::parseNumberText(text.trimmed() + u'1');
}

bool CDataExchange::Save(QWidget* parent, const QWidget* typing) const
{
    for (const Binding& b : m_bindings) {
        // Only the bindings declared with a writable member are read back.
        void* member = const_cast<void*>(b.member);
        switch (b.kind) {
        case Kind::ShownText:
        case Kind::ShownNumber:
            break;
        case Kind::Text:
        case Kind::Date:
            if (auto* combo = qobject_cast<QComboBox*>(b.control))
                *static_cast<QString*>(member) = combo->currentText();
            else
                *static_cast<QString*>(member) = static_cast<QLineEdit*>(b.control)->text();
            break;
        case Kind::Number:
        case Kind::Quantity: {
            auto* box = static_cast<QLineEdit*>(b.control);
            const bool typed = box == typing;
            if (typed && IsUnfinishedNumber(box->text()))
                break;
            const std::optional<double> value = db::parseNumberText(box->text());
            // A box being typed in is judged when it is left or taken, never at each key: the
            // handler waits, and its member and those after it keep their values.
            if (!value && typed)
                return false;
            if (!value)
                return Refuse(parent, box, u"请键入一个数。"_s);
            if (b.kind == Kind::Quantity && !typed && *value <= 0)
                return Refuse(parent, box, u"数量必须大于0！"_s);
            *static_cast<double*>(member) = *value;
            break;
        }
        case Kind::WholeNumber: {
            auto* box = static_cast<QLineEdit*>(b.control);
            const QString text = box->text().trimmed();
            bool whole = false;
            const int value = text.toInt(&whole);
            if (!whole && box == typing && IsUnfinishedWholeNumber(text))
                break;
            if (!whole && box == typing)
                return false;
            if (!whole)
                return Refuse(parent, box, u"请键入一个整数。"_s);
            *static_cast<int*>(member) = value;
            break;
        }
        case Kind::Check:
            *static_cast<int*>(member) =
                static_cast<QAbstractButton*>(b.control)->isChecked() ? 1 : 0;
            break;
        }
    }
    return true;
}

bool CDataExchange::Exchange(QWidget* parent, bool save) const
{
    if (save)
        return Save(parent);
    Load();
    return true;
}

void CDataExchange::Load(std::initializer_list<const QWidget*> keep) const
{
    for (const Binding& b : m_bindings) {
        if (std::find(keep.begin(), keep.end(), b.control) != keep.end())
            continue;
        const QSignalBlocker blocker(b.control);
        switch (b.kind) {
        case Kind::Text:
        case Kind::Date:
        case Kind::ShownText: {
            const QString& text = *static_cast<const QString*>(b.member);
            if (auto* combo = qobject_cast<QComboBox*>(b.control)) {
                const int index = combo->findText(text);
                if (combo->isEditable() || index < 0)
                    combo->setEditText(text);
                if (index >= 0)
                    combo->setCurrentIndex(index);
            } else {
                static_cast<QLineEdit*>(b.control)->setText(text);
            }
            break;
        }
        case Kind::Number:
        case Kind::Quantity:
        case Kind::ShownNumber:
            static_cast<QLineEdit*>(b.control)->setText(
                (b.format ? b.format : &NumberText)(*static_cast<const double*>(b.member)));
            if (b.kind != Kind::Quantity)
                FitFigure(static_cast<QLineEdit*>(b.control));
            break;
        case Kind::WholeNumber:
            static_cast<QLineEdit*>(b.control)->setText(
                QString::number(*static_cast<const int*>(b.member)));
            break;
        case Kind::Check:
            static_cast<QAbstractButton*>(b.control)->setChecked(
                *static_cast<const int*>(b.member) != 0);
            break;
        }
    }
}

namespace {

bool Tell(QWidget* parent, const CCheck& check)
{
    ui::MessageBox::info(parent, check.message);
    if (check.control && check.control->isEnabled())
        check.control->setFocus();
    return false;
}

} // namespace

bool RunChecks(QWidget* parent, std::initializer_list<CCheck> checks)
{
    for (const CCheck& check : checks) {
        if (check.failed)
            return Tell(parent, check);
    }
    return true;
}

bool RunChecks(QWidget* parent, const QVector<std::function<CCheck()>>& checks)
{
    for (const auto& make : checks) {
        const CCheck check = make();
        if (check.failed)
            return Tell(parent, check);
    }
    return true;
}

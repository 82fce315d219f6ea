#include "RegisteredDialogs.h"
#include "platform/ui/MessageBox.h"
#include "ui/LayoutDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>

using namespace Qt::StringLiterals;

namespace {

// A frame drawn around other controls: a plain frame or an empty framed label.
bool isFrameAround(const QWidget* w)
{
    if (QString::fromLatin1(w->metaObject()->className()) == u"QFrame"_s)
        return true;
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && label->text().isEmpty() && label->pixmap().isNull() &&
           label->frameShape() != QFrame::NoFrame;
}

// Containers whose children are controls of the dialog in their own right.
bool isContainer(const QWidget* w)
{
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return qobject_cast<const QGroupBox*>(w) || cls == u"QWidget"_s || cls == u"QFrame"_s;
}

QString controlName(const QWidget* w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    const QVariant id = w->property("ctrlId");
    if (id.isValid())
        name += u'#' + QString::number(id.toInt());
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    if (!text.isEmpty())
        name += u" \""_s + text + u'"';
    return name;
}

struct Overlap
{
    const QWidget* first;
    const QWidget* second;
};

// The pairs of sibling controls that the dialog shows (or would show: it need not be on screen)
// whose rectangles share a pixel, below the dialog and inside its plain containers.
void collectOverlaps(const QWidget* dialog, const QWidget* parent, QList<Overlap>& out)
{
    QList<const QWidget*> controls;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisibleTo(dialog) || qobject_cast<const QSizeGrip*>(w))
            continue;
        if (w->width() <= 0 || w->height() <= 0)
            continue;
        if (isContainer(w))
            collectOverlaps(dialog, w, out);
        // A group box frames its neighbours; a layer that lets the mouse through is painting
        // over the dialog (a chart), not a control.
        if (qobject_cast<const QGroupBox*>(w) || w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        controls << w;
    }
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i];
            const QWidget* b = controls[j];
            const QRect shared = a->geometry().intersected(b->geometry());
            if (shared.isEmpty())
                continue;
            if ((isFrameAround(a) && a->geometry().contains(b->geometry())) ||
                (isFrameAround(b) && b->geometry().contains(a->geometry())))
                continue;
            if (controlName(b) < controlName(a))
                std::swap(a, b);
            out.append(Overlap{a, b});
        }
    }
}

QString rectText(const QRect& r)
{
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class ControlOverlapTest : public RegisteredDialogTest
{
protected:
    // Each dialog at the size it opens with and, when the operator can resize it, at sizes that
    // move and stretch what its layout table manages.
    QStringList visitEverySize(const std::function<void(const DialogCase&, ui::Dialog&)>& look)
    {
        return visitEveryDialog([&](const DialogCase& c, ui::Dialog& dlg) {
            const QSize opening = dlg.size();
            QList<QSize> sizes = {opening};
            if (qobject_cast<CLayoutDialog*>(&dlg)) {
                const QSize large(std::max(1400, opening.width() + 300),
                                  std::max(900, opening.height() + 200));
                sizes << (opening + large) / 2 << large;
            }
            for (const QSize& size : sizes) {
                dlg.resize(size);
                QCoreApplication::processEvents();
                look(c, dlg);
            }
        });
    }
};

// Every registered dialog, as each caller opens it, at the size it opens with and, when the
// operator can resize it, at sizes that move and stretch what its layout table manages: no
// control it shows covers another.
TEST_F(ControlOverlapTest, NoControlCoversAnother)
{
    QStringList failures;
    int dialogs = 0;
    const QStringList notOpened = visitEverySize([&](const DialogCase& c, ui::Dialog& dlg) {
        ++dialogs;
        QList<Overlap> overlaps;
        collectOverlaps(&dlg, &dlg, overlaps);
        for (const Overlap& o : overlaps) {
            failures << u"%1 at %2x%3: %4 [%5] overlaps %6 [%7]"_s.arg(c.name)
                            .arg(dlg.width())
                            .arg(dlg.height())
                            .arg(controlName(o.first), rectText(o.first->geometry()),
                                 controlName(o.second), rectText(o.second->geometry()));
        }
    });
    EXPECT_GT(dialogs, 25);
    EXPECT_TRUE(notOpened.isEmpty()) << notOpened.join(u"; "_s).toStdString();
    failures.removeDuplicates();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " overlaps:\n"
                                    << failures.join(u'\n').toStdString();
}

// The style's options of a group box, which it keeps to itself.
struct GroupBoxOptions : QGroupBox
{
    static QStyleOptionGroupBox of(const QGroupBox* group)
    {
        QStyleOptionGroupBox option;
        (group->*(&GroupBoxOptions::initStyleOption))(&option);
        return option;
    }
};

// Where a control framed by the group box may lie, in the group box's coordinates: inside the
// frame's line and below the title the style draws.
QRect groupBoxInside(const QGroupBox* group)
{
    const QStyleOptionGroupBox option = GroupBoxOptions::of(group);
    const QStyle* style = group->style();
    const QRect frame =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
    const int line = std::max(1, option.lineWidth + option.midLineWidth);
    QRect inside = frame.adjusted(line, line, -line, -line);
    if (!group->title().isEmpty()) {
        const QRect title =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        inside.setTop(std::max(inside.top(), title.bottom() + 1));
    }
    return inside;
}

// The controls a group box frames (its children, and the siblings laid over it as the dialog
// templates place them) that reach its frame line or its title.
void collectFrameCrossings(const QWidget* dialog, const QWidget* parent, QList<Overlap>& out)
{
    QList<const QWidget*> shown;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w && !w->isWindow() && w->isVisibleTo(dialog) && w->width() > 0 && w->height() > 0 &&
            !qobject_cast<const QSizeGrip*>(w) &&
            !w->testAttribute(Qt::WA_TransparentForMouseEvents))
            shown << w;
    }
    for (const QWidget* w : shown) {
        if (isContainer(w))
            collectFrameCrossings(dialog, w, out);
        const auto* group = qobject_cast<const QGroupBox*>(w);
        if (!group)
            continue;
        const QRect inside = groupBoxInside(group);
        for (const QObject* o : group->children()) {
            const auto* child = qobject_cast<const QWidget*>(o);
            if (child && !child->isWindow() && child->isVisibleTo(dialog) &&
                !inside.contains(child->geometry()))
                out.append(Overlap{group, child});
        }
        const QRect insideHere = inside.translated(group->pos());
        for (const QWidget* other : shown) {
            if (other == group || !other->geometry().intersects(group->geometry()))
                continue;
            // A frame or panel drawn around the whole group box is not framed by it.
            if (other->geometry().contains(group->geometry()))
                continue;
            if (!insideHere.contains(other->geometry()))
                out.append(Overlap{group, other});
        }
    }
}

// No group box's frame line or title runs through a control it frames.
TEST_F(ControlOverlapTest, NoGroupBoxFrameRunsThroughAControl)
{
    QStringList failures;
    visitEverySize([&](const DialogCase& c, ui::Dialog& dlg) {
        QList<Overlap> crossings;
        collectFrameCrossings(&dlg, &dlg, crossings);
        for (const Overlap& o : crossings) {
            const auto* group = static_cast<const QGroupBox*>(o.first);
            const QRect inside = groupBoxInside(group).translated(
                o.second->parentWidget() == group ? QPoint() : group->pos());
            failures << u"%1 at %2x%3: %4 [%5] reaches the frame or title of %6 [inside %7]"_s
                            .arg(c.name)
                            .arg(dlg.width())
                            .arg(dlg.height())
                            .arg(controlName(o.second), rectText(o.second->geometry()),
                                 controlName(group), rectText(inside));
        }
    });
    failures.removeDuplicates();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " controls on a group box's frame:\n"
                                    << failures.join(u'\n').toStdString();
}

} // namespace

namespace {

// Run by hand to look at the dialogs as the operator sees them:
//     MERVANTA_SCREENSHOTS=/tmp/shots test_ui_layout --gtest_also_run_disabled_tests
//         --gtest_filter='*Screenshots*'
// writes one picture per dialog at its opening size and one at 1400 x 900.
TEST_F(ControlOverlapTest, DISABLED_Screenshots)
{
    const QString folder = qEnvironmentVariable("MERVANTA_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "MERVANTA_SCREENSHOTS names no folder";
    visitEveryDialog([&](const DialogCase& c, ui::Dialog& dlg) {
        dlg.grab().save(u"%1/%2.png"_s.arg(folder, c.name));
        if (qobject_cast<CLayoutDialog*>(&dlg)) {
            dlg.resize(std::max(1400, dlg.width()), std::max(900, dlg.height()));
            QCoreApplication::processEvents();
            dlg.grab().save(u"%1/%2-large.png"_s.arg(folder, c.name));
        }
    });
}

} // namespace

namespace {

// The room a control's text needs beside what the control draws around it; 0 for a control
// without a text of its own.
int textShortfall(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull() ||
            label->textFormat() == Qt::RichText)
            return 0;
        const QFontMetrics fm(label->font());
        int widest = 0;
        for (const QString& line : label->text().split(u'\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
        return widest - label->contentsRect().width();
    }
    if (const auto* check = qobject_cast<const QAbstractButton*>(w);
        check && (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))) {
        const bool radio = qobject_cast<const QRadioButton*>(w);
        const QStyle* style = w->style();
        const int indicator = style->pixelMetric(
            radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w);
        const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                     : QStyle::PM_CheckBoxLabelSpacing,
                                               nullptr, w);
        return indicator + spacing + QFontMetrics(w->font()).horizontalAdvance(check->text()) -
               w->width();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        // The title stands on the frame, a few pixels in from its left end.
        return QFontMetrics(group->font()).horizontalAdvance(group->title()) + 8 - group->width();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        if (button->text().isEmpty())
            return 0;
        // The text inside the button's frame.
        return QFontMetrics(button->font()).horizontalAdvance(button->text()) + 4 - button->width();
    }
    return 0;
}

// Every label, button, check box, radio button and group title that a dialog shows has room for
// its whole text.
TEST_F(ControlOverlapTest, NoControlCutsItsText)
{
    QStringList failures;
    visitEveryDialog([&](const DialogCase& c, ui::Dialog& dlg) {
        for (const QWidget* w : dlg.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&dlg))
                continue;
            const int shortfall = textShortfall(w);
            if (shortfall > 0)
                failures << u"%1: %2 is %3 px wide, %4 px short"_s.arg(c.name, controlName(w))
                                .arg(w->width())
                                .arg(shortfall);
        }
    });
    failures.removeDuplicates();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " texts cut:\n"
                                    << failures.join(u'\n').toStdString();
}

} // namespace

// The layers of the program, read from its includes: platform, then core, then the posting
// layer, then each subsystem's rules, then the controls, then the dialogs, then the shell and the
// program. An include that runs back up, or a Widgets header in a layer that must build on Qt
// Core alone, fails here before it can hide in a header.

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The folder a source file belongs to, relative to src/ ("masterdata/rules", "ui/grid").
QString folderOf(const QString& relativePath)
{
    const qsizetype slash = relativePath.lastIndexOf(u'/');
    return slash < 0 ? QString() : relativePath.left(slash);
}

bool isRules(const QString& folder)
{
    return folder.endsWith(u"/rules"_s);
}

// Lower layers first; a folder may include its own layer's folders only where said below.
int layerOf(const QString& folder)
{
    if (folder == u"platform/text"_s || folder == u"platform/clock"_s)
        return 0;
    if (folder == u"platform/db"_s || folder == u"platform/db/jet"_s)
        return 1;
    if (folder == u"core"_s)
        return 2;
    if (folder == u"posting"_s)
        return 3;
    if (folder == u"production/bom"_s)
        return 4;
    if (isRules(folder))
        return 4;
    if (folder.startsWith(u"platform/"_s))
        return 5; // the windowing platform: dialog base, message boxes, printing, worksheets
    if (folder == u"ui/grid"_s)
        return 6;
    if (folder == u"ui"_s)
        return 7;
    if (folder == u"ui/print"_s)
        return 8;
    if (folder == u"shell"_s)
        return 10;
    if (folder == u"app"_s)
        return 11;
    return 9; // a subsystem's dialogs
}

// The layers that build on Qt Core alone.
bool isCoreOnly(const QString& folder)
{
    return layerOf(folder) <= 4;
}

struct Include
{
    QString file;
    int line;
    QString target;
};

QList<Include> includesOf(const QString& root)
{
    static const QRegularExpression include(uR"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"_s);
    QList<Include> found;
    QDirIterator it(root, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString relative = path.mid(root.size() + 1);
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            const QString text = QString::fromUtf8(file.readLine());
            const auto match = include.match(text);
            if (!match.hasMatch())
                continue;
            QString target = match.captured(2);
            if (match.captured(1) == u"\""_s && !target.contains(u'/'))
                target = folderOf(relative) + u'/' + target; // a header beside the file
            if (match.captured(1) == u"<"_s)
                target = u"<"_s + target;
            found.append({relative, number, target});
        }
    }
    return found;
}

// Headers of Qt's windowing modules (Widgets, Gui, PrintSupport) as this program uses them.
bool isWindowingHeader(const QString& target)
{
    static const QStringList prefixes = {u"<QtWidgets"_s, u"<QtGui"_s, u"<QtPrintSupport"_s};
    static const QStringList classes = {
        u"<QWidget"_s,      u"<QDialog"_s,   u"<QMessageBox"_s, u"<QMainWindow"_s,
        u"<QApplication"_s, u"<QTree"_s,     u"<QPainter"_s,    u"<QImage"_s,
        u"<QPixmap"_s,      u"<QPrinter"_s,  u"<QFont"_s,       u"<QColor"_s,
        u"<QLabel"_s,       u"<QLineEdit"_s, u"<QPushButton"_s, u"<QGuiApplication"_s};
    for (const QString& p : prefixes + classes) {
        if (target.startsWith(p))
            return true;
    }
    return false;
}

// A source file and its header are one unit ("sales/rules/SalesSaver").
QString unitOf(const QString& relativePath)
{
    const qsizetype dot = relativePath.lastIndexOf(u'.');
    return dot < 0 ? relativePath : relativePath.left(dot);
}

// The units that include each other in a circle, each circle as the includes that close it.
QStringList includeCircles(const QString& root, const QList<Include>& includes)
{
    QHash<QString, QStringList> edges;           // unit -> units it includes
    QHash<QPair<QString, QString>, QString> why; // (from, to) -> the first include line
    for (const Include& inc : includes) {
        if (inc.target.startsWith(u'<') || !QFile::exists(root + u'/' + inc.target))
            continue;
        const QString from = unitOf(inc.file);
        const QString to = unitOf(inc.target);
        if (from == to || edges[from].contains(to))
            continue;
        edges[from].append(to);
        why.insert({from, to}, u"%1:%2 includes %3"_s.arg(inc.file).arg(inc.line).arg(inc.target));
    }
    // Strongly connected units (Tarjan), visited in name order so that a failure reads the same
    // every run.
    QHash<QString, int> index;
    QHash<QString, int> low;
    QStringList stack;
    QSet<QString> onStack;
    QList<QStringList> components;
    std::function<void(const QString&)> visit = [&](const QString& unit) {
        index.insert(unit, int(index.size()));
        low.insert(unit, index[unit]);
        stack.append(unit);
        onStack.insert(unit);
        QStringList next = edges.value(unit);
        next.sort();
        for (const QString& to : next) {
            if (!index.contains(to)) {
                visit(to);
                low[unit] = qMin(low[unit], low[to]);
            } else if (onStack.contains(to)) {
                low[unit] = qMin(low[unit], index[to]);
            }
        }
        if (low[unit] != index[unit])
            return;
        QStringList component;
        QString member;
        do {
            member = stack.takeLast();
            onStack.remove(member);
            component.append(member);
        } while (member != unit);
        if (component.size() > 1)
            components.append(component);
    };
    QStringList units = edges.keys();
    units.sort();
    for (const QString& unit : units) {
        if (!index.contains(unit))
            visit(unit);
    }
    QStringList circles;
    for (QStringList component : components) {
        component.sort();
        QStringList lines;
        for (const QString& from : component) {
            for (const QString& to : component) {
                if (why.contains({from, to}))
                    lines.append(u"  "_s + why.value({from, to}));
            }
        }
        circles.append(component.join(u", "_s) + u":\n"_s + lines.join(u'\n'));
    }
    return circles;
}

TEST(Layers, IncludesNeverRunBackUp)
{
    const QString root = QString::fromUtf8(MERVANTA_SOURCE_DIR);
    const QList<Include> includes = includesOf(root);
    ASSERT_GT(includes.size(), 100);
    QStringList wrong;
    for (const Include& inc : includes) {
        const QString from = folderOf(inc.file);
        if (inc.target.startsWith(u'<')) {
            if (isCoreOnly(from) && isWindowingHeader(inc.target))
                wrong.append(
                    u"%1:%2 %3 (Qt Core only here)"_s.arg(inc.file).arg(inc.line).arg(inc.target));
            continue;
        }
        if (inc.target.startsWith(u"ui_"_s) || folderOf(inc.target).isEmpty())
            continue; // generated dialog templates
        const QString to = folderOf(inc.target);
        if (!QFile::exists(root + u'/' + inc.target) || to == from)
            continue;
        const int a = layerOf(from);
        const int b = layerOf(to);
        // Subsystems may use each other's dialogs (the sales dialog opens the purchase line
        // editor) and rules; nothing else within a layer, and nothing above.
        // The dialect's folder belongs to the data layer: the backends call the translator and
        // the translator asks its backend.
        const bool sideways = a == b && (a == 9 || a == 5 || a == 4 || a == 1);
        if (b > a || (b == a && !sideways))
            wrong.append(u"%1:%2 includes %3"_s.arg(inc.file).arg(inc.line).arg(inc.target));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// A header and its source count as one unit: A.cpp including B.h while B.h includes A.h is a
// circle, though no header includes itself.
TEST(Layers, NoIncludeCircle)
{
    const QString root = QString::fromUtf8(MERVANTA_SOURCE_DIR);
    const QStringList circles = includeCircles(root, includesOf(root));
    EXPECT_TRUE(circles.isEmpty()) << circles.join(u'\n').toStdString();
}

} // namespace

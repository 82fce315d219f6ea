#pragma once

#include <QString>

#include <functional>

class QFile;

namespace ui {

// Files the program hands to the desktop's applications: a worksheet to look at in the
// spreadsheet program, a copy of the shop's manual. They hold the shop's figures, so they are
// kept where no other user of the machine can read or swap them.
class DesktopFiles
{
public:
    // The user's own folder `name` for such files, <cache folder>/mervanta/<name>/, ending in "/".
    // Missing folders are made readable by the user alone; a folder of the user's own that others
    // may enter is closed to them. A link, a file, or another user's folder in its place is not
    // used: "" with *error naming it, in Chinese.
    static QString privateFolder(const QString& name, QString* error);

    // Opens `file` for writing as a new file, readable and writable by the user alone. false when
    // a file (or a link) of that name exists or it cannot be made.
    static bool createPrivateFile(QFile& file);

    // Hands the file to the application the desktop opens its kind of file with (xdg-open) and
    // waits for the answer. "" when it was handed over; else why not, in Chinese. An opener that
    // is still busy after a few seconds is running the application itself: it counts as opened
    // and is left to run.
    static QString open(const QString& path);
    // The same, always through xdg-open, whatever the test seam.
    static QString openWithDesktop(const QString& path);
    // Whether the opener of the last open answered within its wait: one still busy may yet fail
    // (a desktop slow to find the application), so the operator is told where the file is.
    static bool lastOpenAnswered();

    // Test seam: in test mode nothing reaches the desktop; a handler set here answers in its place
    // (openWithDesktop, to run xdg-open all the same). Cleared between tests.
    using Handler = std::function<QString(const QString& path)>;
    static void setHandler(Handler handler);
    // How long the opener is waited for (milliseconds); <= 0 gives the default back.
    static void setWait(int msecs);
    static void clear();
};

} // namespace ui

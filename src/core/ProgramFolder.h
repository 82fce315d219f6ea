#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The program folder: home of the database (local mode) and of the per-workstation settings
// files. A missing or empty folder is set up on first start with the default files and a new
// database, which is what installing the program used to do.
class CProgramFolder
{
public:
    // "--home DIR", else $MERVANTA_HOME, else $XDG_DATA_HOME/mervanta/ (~/.local/share/mervanta/
    // when XDG_DATA_HOME is not set). The result is absolute and ends in "/".
    static QString
    Resolve(const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    // Folders the default files are taken from, in order of preference: the installed copy next
    // to the program, then the build's own folder. Only existing folders are listed.
    static QStringList DefaultsFolders();

    static QString DatabaseFile(const QString& folder) { return folder + QStringLiteral("ERP.db"); }

    // The operating manual: the shop's own ERP使用说明.doc in the program folder when it put one
    // there; else the manual delivered with the program (ERP使用说明.html of the first defaults
    // folder that has it, so an updated program shows its own manual); else the copy a first start
    // put into the program folder. Empty when there is none.
    static QString ShopManualFile(const QString& folder);
    static QString ManualFile(const QString& folder,
                              const QStringList& defaultsFolders = DefaultsFolders());

    enum class State {
        Ready,  // the folder already held a database
        Seeded, // the folder was missing or empty and has been set up
        Failed, // see the error text; nothing was created
    };

    // Makes the folder ready for start-up. A folder that holds files but no database is refused
    // with a message: a lost database must never be replaced silently by an empty one. A
    // workstation's folder (服务器IP.txt names a server) needs no database: holding nothing but
    // that file it gets the default files (Seeded), otherwise it is Ready as it is.
    static State Prepare(const QString& folder, QString* error,
                         const QStringList& defaultsFolders = DefaultsFolders());

    // Builds a new database at `path` (which must not exist): the delivered tables, then the
    // start-up upgrade. Written under a temporary name and renamed when complete; readable by its
    // owner only.
    static bool CreateDatabase(const QString& path, QString* error);

    // The file that marks a seeding not yet complete; the next Prepare completes it.
    static QString SeedingMarker(const QString& folder);
    // Test seam: called at each step of a seeding ("marked", "copied <file>", "tables",
    // "database"); a hook that throws stands for the run being killed there.
    static void SetSeedingHook(std::function<void(const QString& step)> hook);
};

// The hold a run keeps on its program folder, so that a second copy of the program started on
// the same folder stops before it opens the database. It is a lock on a file of its own: the
// database file is never opened for the check, since closing any descriptor of it in this process
// would drop the locks its connection holds.
class CProgramFolderLock
{
public:
    CProgramFolderLock();
    ~CProgramFolderLock();
    CProgramFolderLock(const CProgramFolderLock&) = delete;
    CProgramFolderLock& operator=(const CProgramFolderLock&) = delete;

    enum class Result {
        Held,   // this run holds the folder now
        InUse,  // another running copy holds it
        Failed, // the lock file cannot be written; see the error text
    };
    // Creates the folder when it is missing. The hold is an exclusive lock on the lock file,
    // which the kernel lets go with the holder's process: a lock file that no running copy holds
    // is taken over, whatever its age or content. A symlink or anything else that is not a
    // regular file in its place is removed itself; what a symlink points to is never touched.
    Result Acquire(const QString& folder, QString* error);
    // Lets the folder go (the lock file is removed); nothing when none is held.
    void Release();

    static QString LockFile(const QString& folder);

private:
    int m_fd = -1;
    QString m_path;
};

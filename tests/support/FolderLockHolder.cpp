// Another running copy of the program on a program folder: takes the folder's hold as the
// program does, says "held", "in use" or "failed <why>" on a line, and keeps the hold until its
// standard input ends.
#include "core/ProgramFolder.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    CProgramFolderLock lock;
    QString error;
    switch (lock.Acquire(QString::fromLocal8Bit(argv[1]), &error)) {
    case CProgramFolderLock::Result::Held:
        std::puts("held");
        break;
    case CProgramFolderLock::Result::InUse:
        std::puts("in use");
        return 0;
    case CProgramFolderLock::Result::Failed:
        std::printf("failed %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    lock.Release();
    return 0;
}

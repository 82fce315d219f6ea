#pragma once

#include <QByteArray>
#include <QList>
#include <QVector>

// The program's own readers of the files people and older versions leave in its folders, each
// fed with arbitrary bytes as that file. A target returns normally for every input; what it finds
// wrong (a broken invariant of what the reader gave, a failure without a message) ends the
// process with a description, so that both the coverage-guided fuzzer and the mutation run of the
// test suite report it.
namespace fuzz {

struct CFileTarget
{
    const char* name;
    void (*run)(const QByteArray& bytes);
    QList<QByteArray> seeds;  // well-formed files to start from
    QList<QByteArray> tokens; // pieces that mean something to the reader
};

// Prepares what the targets share (a scratch folder, a small database); call once first.
void InitTargets();
const QVector<CFileTarget>& FileTargets();
const CFileTarget* FileTarget(const char* name);

} // namespace fuzz

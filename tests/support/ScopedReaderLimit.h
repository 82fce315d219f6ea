#pragma once

#include "platform/db/Backend.h"
#include "platform/db/SqliteReaderStore.h"

// An operator's statements end after milliseconds in the reader sessions opened while the object
// lives; the program's limit again afterwards.
class ScopedReaderLimit
{
public:
    explicit ScopedReaderLimit(int milliseconds) : m_before(db::ReaderStatementLimit())
    {
        db::SetReaderStatementLimit(milliseconds);
    }
    ~ScopedReaderLimit() { db::SetReaderStatementLimit(m_before); }
    ScopedReaderLimit(const ScopedReaderLimit&) = delete;
    ScopedReaderLimit& operator=(const ScopedReaderLimit&) = delete;

private:
    int m_before;
};

// The local file's bounds of an operator's statement, on its memory and on its temporary files,
// while the object lives; the bounds as they were afterwards.
class ScopedReaderBounds
{
public:
    ScopedReaderBounds(qint64 memoryBytes, qint64 temporaryBytes)
        : m_memoryBefore(db::ReaderMemoryLimit()), m_temporaryBefore(db::ReaderTemporaryLimit())
    {
        db::SetReaderMemoryLimit(memoryBytes);
        db::SetReaderTemporaryLimit(temporaryBytes);
    }
    ~ScopedReaderBounds()
    {
        db::SetReaderMemoryLimit(m_memoryBefore);
        db::SetReaderTemporaryLimit(m_temporaryBefore);
    }
    ScopedReaderBounds(const ScopedReaderBounds&) = delete;
    ScopedReaderBounds& operator=(const ScopedReaderBounds&) = delete;

private:
    qint64 m_memoryBefore;
    qint64 m_temporaryBefore;
};

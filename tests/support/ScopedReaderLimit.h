#pragma once

#include "platform/db/Backend.h"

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

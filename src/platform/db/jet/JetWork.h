#pragma once

#include <QtGlobal>

namespace db::jet {

// The work a translation does, counted where it is done: each token made and each look at one,
// each node of the tree made, typed and written, and each character of the statement it writes.
// A translation linear in its statement counts in proportion to the statement's length whatever
// its shape; one that reads or writes a part again for each level around it counts faster. The
// count is a figure of the work alone, so that a busy machine cannot move it.
class JetWork
{
public:
    static void add(qint64 units = 1) { s_units += units; }
    // All the work counted on this thread so far.
    static qint64 units() { return s_units; }

private:
    static inline thread_local qint64 s_units = 0;
};

} // namespace db::jet

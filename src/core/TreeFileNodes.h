#pragma once

#include <QString>
#include <QVector>

// Indented tree files (产品类别.txt, 工序类别.txt, the partner category files, ...): line 1 is
// the root's text, every later line a node whose leading blanks say its level, one blank per
// level (a full-width blank counts as two).
struct CTreeFileNode
{
    QString text;
    int parent = -1; // index of the parent node; -1 for the root
};

// The nodes of the file, the root first (its text "全部" when line 1 is empty or the file cannot
// be read), each node after its parent in the order of the lines. A deeper line goes down one
// level only, however far it is indented; a line without indentation below line 1 is no node,
// and it is reported (text::reportFileFault) with its line number.
QVector<CTreeFileNode> ReadTreeFileNodes(const QString& path);

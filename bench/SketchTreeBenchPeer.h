#pragma once
// What the sketch tree benchmark asks of its peer, a Qt tree widget filled from a Qt folder walk,
// whose Qt code stays in SketchTreeBenchQt.cpp.

#include <cstddef>
#include <string>

// Walks Folder as the sketch tree does (every entry, hidden ones too; a folder already on the
// walk's path not entered again), fills a tree widget with a node per entry, sorts it by name,
// reads the first source of each folder for its loop (on the threads the sketch tree reads on)
// and marks it; returns the nodes made.
std::size_t PeerFillSketchTree(const std::string& Folder);
// Frees the tree the last fill made.
void PeerFreeSketchTree();

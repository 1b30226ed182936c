/*
 * Fills a Qt tree widget from a walk of a folder, to compare against the sketch tree.
 * PeerFillSketchTree walks the folder into the shared Tree and counts entries in Nodes. It then
 * sorts the tree by name, collects each folder's first sketch source and reads those sources in
 * parallel to mark them. Each fill replaces the previous tree, and PeerFreeSketchTree frees the
 * current one.
 */
#include "SketchTreeBenchPeer.h"

#include "platform/base/Threads.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

std::unique_ptr<QTreeWidget> Tree;
std::size_t Nodes = 0;

using TFolderId = std::pair<quint64, quint64>;

// Path holds the (device, inode) of each folder from the root down. A folder already on it still
// gets its node but is not entered, so a link back up cannot recurse forever.
void Walk(const QString& Folder, QTreeWidgetItem* Parent, std::vector<TFolderId>& Path) {
    const QFileInfoList Entries =
        QDir(Folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& E : Entries) {
        auto* Item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree.get());
        Item->setText(0, E.fileName());
        Item->setData(0, Qt::UserRole, E.filePath());
        ++Nodes;
        if (!E.isDir()) continue;
        // The folder's identity, to keep out of a link back up the path.
        struct stat St {};
        // A folder that stat fails on keeps its node but is not entered.
        if (::stat(QFile::encodeName(E.filePath()).constData(), &St) != 0) continue;
        const TFolderId Id(St.st_dev, St.st_ino);
        if (std::find(Path.begin(), Path.end(), Id) != Path.end()) continue;
        Path.push_back(Id);
        Walk(E.filePath(), Item, Path);
        Path.pop_back();
    }
}

// Each folder's first source, to be read for its loop.
struct TSource {
    QTreeWidgetItem* Folder;
    QTreeWidgetItem* File;
    QString Path;
    bool Read = false, Loop = false;
};

// Subfolders are collected before this folder's own source. The source is the first child ending
// in ".ino" in any case, which is the first by name once the tree is sorted.
void FindSources(QTreeWidgetItem* Folder, std::vector<TSource>& Sources) {
    for (int I = 0; I < Folder->childCount(); ++I) {
        QTreeWidgetItem* Child = Folder->child(I);
        if (Child->childCount() > 0) FindSources(Child, Sources);
    }
    for (int I = 0; I < Folder->childCount(); ++I) {
        QTreeWidgetItem* Child = Folder->child(I);
        if (!Child->text(0).endsWith(QLatin1String(".ino"), Qt::CaseInsensitive)) continue;
        Sources.push_back({Folder, Child, Child->data(0, Qt::UserRole).toString()});
        return;
    }
}

// Reads the sources on as many threads as the sketch tree reads them (ParallelFor), and marks them.
void Mark(std::vector<TSource>& Sources) {
    // Each worker writes only its own element. The tree is changed afterwards, on the calling
    // thread.
    ParallelFor(Sources.size(), [&](std::size_t I) {
        QFile File(Sources[I].Path);
        if (!File.open(QIODevice::ReadOnly)) return;
        // Upper-casing the whole file lets "void loop" and "Void Loop" both match.
        Sources[I].Loop = File.readAll().toUpper().contains("VOID LOOP");
        Sources[I].Read = true;
    });
    for (const TSource& S : Sources) {
        if (!S.Read) continue;
        // Folders get mark 1; files get 1 with a loop and 2 without. A source that could not be
        // opened stays unmarked.
        S.Folder->setData(0, Qt::UserRole + 1, 1);
        S.File->setData(0, Qt::UserRole + 1, S.Loop ? 1 : 2);
    }
}

} // namespace

std::size_t PeerFillSketchTree(const std::string& Folder) {
    Tree = std::make_unique<QTreeWidget>();
    Nodes = 0;
    const QString Root = QString::fromStdString(Folder);
    struct stat St {};
    std::vector<TFolderId> Path;
    // The root's identity is seeded so a link back to it is not entered; if stat fails, the path
    // starts empty.
    if (::stat(Folder.c_str(), &St) == 0) Path.emplace_back(St.st_dev, St.st_ino);
    Walk(Root, nullptr, Path);
    // Sorting comes before FindSources so "first source" means first by name.
    Tree->sortItems(0, Qt::AscendingOrder);
    std::vector<TSource> Sources;
    for (int I = 0; I < Tree->topLevelItemCount(); ++I)
        FindSources(Tree->topLevelItem(I), Sources);
    Mark(Sources);
    return Nodes;
}

void PeerFreeSketchTree() {
    Tree.reset();
}

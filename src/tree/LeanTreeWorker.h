#pragma once
// The one background thread that fills the position caches of all trees of the process. It
// lives from the first tree's construction to the last tree's destruction.

#include "platform/base/Threads.h"
#include "platform/gui/Messages.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class TBaseLeanTree;

class TWorkerThread : public TThread {
public:
    explicit TWorkerThread(bool CreateSuspended) : TThread(CreateSuspended) {}

    // Queues the tree for validation (once).
    void AddTree(TBaseLeanTree* Tree);
    // Takes the tree off the queue and waits until the worker has let go of it; true when
    // the tree was queued or being validated.
    bool RemoveTree(TBaseLeanTree* Tree);
    // Whether the tree is queued or being validated.
    bool Holds(TBaseLeanTree* Tree);
    // The tree being validated, or null.
    TBaseLeanTree* CurrentTree() const { return FCurrentTree; }

protected:
    void Execute() override;

private:
    friend void ReleaseWorkerThread(TBaseLeanTree* Tree);
    struct TWaiter {
        TBaseLeanTree* Tree;
        HWND Window; // the tree's window when it was queued (0: none)
    };
    friend void AcquireWorkerThread();
    std::atomic<TBaseLeanTree*> FCurrentTree{nullptr};
    HWND FCurrentWindow = 0; // the worker's own
    std::mutex FWaiterLock;
    std::deque<TWaiter> FWaiterList;
    Cardinal FRefCount = 0;

    void WaitUntilTreeDone(TBaseLeanTree* Tree);
    // Applies states to the current tree on the GUI thread, and waits for it.
    void SendTreeStateChange(unsigned Enter, unsigned Leave);
};

// The single worker, or null.
TWorkerThread* WorkerThread();
// Every tree's constructor: starts the worker with the first tree.
void AcquireWorkerThread();
// Every tree's destructor: the tree leaves the worker; the last tree ends it.
void ReleaseWorkerThread(TBaseLeanTree* Tree);
// Wakes the worker: a tree was queued.
void SignalWorkEvent();

// The worker thread that fills the trees' position caches, and the cache rebuild it runs.

#include "tree/LeanTreeWorker.h"

#include "tree/BaseLeanTree.h"
#include "tree/LeanTreeMessages.h"

#include <algorithm>

namespace {

TWorkerThread* TheWorker = nullptr;
// The worker's wake-up. It is never destroyed: a tree still alive when the process ends (one a
// program keeps to the end) leaves its worker waiting here while the static destructors run.
TEvent& WorkEvent() {
    static TEvent* const Event = new TEvent(false, false);
    return *Event;
}
// One entry per 2000 visible nodes; trees with more are validated in the background.
constexpr Cardinal CacheThreshold = 2000;

} // namespace

TWorkerThread* WorkerThread() {
    return TheWorker;
}

void SignalWorkEvent() {
    WorkEvent().SetEvent();
}

void AcquireWorkerThread() {
    if (!TheWorker) {
        WorkEvent(); // made before the thread waits on it
        TheWorker = new TWorkerThread(false);
    }
    ++TheWorker->FRefCount;
}

void ReleaseWorkerThread(TBaseLeanTree* Tree) {
    if (!TheWorker) return;
    --TheWorker->FRefCount;
    Tree->StopCacheValidation();
    if (TheWorker->FRefCount > 0) return;
    TWorkerThread* Worker = TheWorker;
    Worker->Terminate();
    WorkEvent().SetEvent();
    TheWorker = nullptr;
    delete Worker; // waits for the thread to end
}

void TWorkerThread::AddTree(TBaseLeanTree* Tree) {
    ASSERT_MSG(Tree, u"Tree must not be nil.");
    Tree->FValidationHalted = false;
    if (Tree->TreeStates().Contains(tsStopValidation)) Tree->DoStateChange({}, {tsStopValidation});
    // The window is noted here, on the GUI thread: the worker must not look at the control.
    const HWND Window = Tree->HandleAllocated() ? Tree->Handle() : 0;
    std::lock_guard<std::mutex> Guard(FWaiterLock);
    for (const TWaiter& W : FWaiterList)
        if (W.Tree == Tree) return;
    FWaiterList.push_back({Tree, Window});
}

bool TWorkerThread::RemoveTree(TBaseLeanTree* Tree) {
    ASSERT_MSG(Tree, u"Tree must not be nil.");
    bool Held = false;
    {
        std::lock_guard<std::mutex> Guard(FWaiterLock);
        const auto Before = FWaiterList.size();
        std::erase_if(FWaiterList, [Tree](const TWaiter& W) { return W.Tree == Tree; });
        Held = FWaiterList.size() != Before || FCurrentTree == Tree;
    }
    WaitUntilTreeDone(Tree);
    return Held;
}

bool TWorkerThread::Holds(TBaseLeanTree* Tree) {
    std::lock_guard<std::mutex> Guard(FWaiterLock);
    if (FCurrentTree == Tree) return true;
    return std::any_of(FWaiterList.begin(), FWaiterList.end(),
                       [Tree](const TWaiter& W) { return W.Tree == Tree; });
}

void TWorkerThread::WaitUntilTreeDone(TBaseLeanTree* Tree) {
    // The worker may be sending the tree its states: those calls run here while we wait.
    while (FCurrentTree == Tree)
        CheckSynchronize(1);
}

void TWorkerThread::SendTreeStateChange(unsigned Enter, unsigned Leave) {
    if (FCurrentTree && FCurrentWindow && IsWindow(FCurrentWindow))
        SendMessage(FCurrentWindow, WM_TREESTATECHANGE, Enter, static_cast<LPARAM>(Leave));
}

void TWorkerThread::Execute() {
    NameThreadForDebugger(u"LeanTrees.TWorkerThread");
    while (!Terminated()) {
        if (WorkEvent().WaitFor(INFINITE) == wrAbandoned || Terminated()) break;
        TBaseLeanTree* Tree = nullptr;
        {
            std::lock_guard<std::mutex> Guard(FWaiterLock);
            if (!FWaiterList.empty()) {
                Tree = FWaiterList.front().Tree;
                FCurrentWindow = FWaiterList.front().Window;
                FWaiterList.pop_front();
            }
            FCurrentTree = Tree;
            if (!FWaiterList.empty()) WorkEvent().SetEvent();
        }
        if (!Tree) continue;
        bool Usable = false;
        try {
            SendTreeStateChange(TreeStateValidating, TreeStateUseCache);
            if (!Tree->FValidationHalted) Usable = Tree->RebuildPositionCache();
        } catch (...) {
            Usable = false;
        }
        try {
            if (Usable)
                SendTreeStateChange(TreeStateUseCache, TreeStateStopValidation | TreeStateValidating |
                                                           TreeStateValidationNeeded);
            else
                SendTreeStateChange(0, TreeStateStopValidation | TreeStateValidating);
            if (FCurrentWindow) Synchronize([Tree] { Tree->ValidationFinished(); });
        } catch (...) {
        }
        FCurrentWindow = 0;
        FCurrentTree = nullptr;
    }
}

// ---- The tree's side ------------------------------------------------------------------------------

bool TBaseLeanTree::RebuildPositionCache() {
    // Runs on the worker: it reads the stored heights and never initialises or measures, so
    // that no event handler runs on this thread.
    if (FValidationHalted) return false;
    if (FStartIndex == 0) FPositionCache.clear();
    const std::size_t Size = FVisibleCount < 2 ? 0 : (FVisibleCount + CacheThreshold - 1) / CacheThreshold;
    FPositionCache.resize(Size);
    FStartIndex = std::min<Cardinal>(FStartIndex, static_cast<Cardinal>(Size));

    PLeanNode Node = nullptr;
    Cardinal Top = 0;
    std::size_t Index = 0;
    // The rows restart where the cache does; they must reach that far, else all are rebuilt.
    if (FStartIndex > 0 && FPositionCache[FStartIndex - 1].Node &&
        FRows.Size() >= (FStartIndex - 1) * std::size_t{CacheThreshold}) {
        Index = FStartIndex - 1;
        Node = FPositionCache[Index].Node;
        Top = FPositionCache[Index].AbsoluteTop;
    } else {
        Node = GetFirstVisibleNoInit(nullptr, true);
    }
    FRows.Truncate(Index * CacheThreshold);
    FRows.Reserve(FVisibleCount);
    Cardinal Count = 0;
    // The walk goes on past the last entry: the rows hold every shown node.
    while (Node && !FValidationHalted) {
        if (Count % CacheThreshold == 0 && Index < FPositionCache.size())
            FPositionCache[Index++] = {Node, Top};
        FRows.Append(Node, Top);
        Top += Node->NodeHeight;
        ++Count;
        Node = GetNextVisibleNoInit(Node, true);
    }
    // Entries the walk did not reach (the count was larger than the nodes) are dropped. No
    // closing entry: one holding the last node with the total height would make a look-up
    // below the content answer the last node, and the last node's top the total height.
    if (!FValidationHalted && Index < FPositionCache.size()) FPositionCache.resize(Index);
    if (!FValidationHalted) FRows.Finish(Top);
    return Count > 0 && !FValidationHalted;
}

void TBaseLeanTree::ValidationFinished() {
    if (FStates.Contains(tsEditing)) PlaceEditor();
}

void TBaseLeanTree::StopCacheValidation() {
    const bool WasValidating = FStates.Contains(tsValidating);
    FValidationHalted = true;
    TLeanTreeStates Enter{tsStopValidation};
    if (WasValidating) Enter.Include(tsValidationNeeded);
    if (!(Enter <= FStates) || FStates.Contains(tsUseCache) || WasValidating)
        DoStateChange(Enter, {tsUseCache, tsValidating});
    TWorkerThread* Worker = WorkerThread();
    if (!Worker || !Worker->RemoveTree(this)) return;
    // The worker's last state change may have arrived while we waited: the cache it built is
    // not used, because the tree is about to change.
    if (FStates.Contains(tsUseCache) || !FStates.Contains(tsValidationNeeded))
        DoStateChange({tsValidationNeeded}, {tsUseCache, tsValidating});
}

void TBaseLeanTree::HaltCacheValidation() {
    // Something is about to change: the rows kept for repaints are taken again after it.
    ++FLayoutGeneration;
    TWorkerThread* Worker = WorkerThread();
    if (!Worker || !Worker->Holds(this)) return;
    StopCacheValidation();
    // Once the change is done the tree is validated again (the message comes after it).
    if (HandleAllocated() && !IsDestroying())
        PostMessage(Handle(), WM_TREESTATECHANGE, TreeStateValidationNeeded, 0);
}

void TBaseLeanTree::StartCacheValidation() {
    StopCacheValidation();
    FStartIndex = 0;
    TWorkerThread* Worker = WorkerThread();
    if (Worker && FStates.Contains(tsValidationNeeded) && FVisibleCount > CacheThreshold && !IsDestroying()) {
        Worker->AddTree(this);
        SignalWorkEvent();
    } else if (FVisibleCount <= CacheThreshold) {
        // Never used again at this size; the worker has let go of the tree.
        FRows.Release();
    }
}

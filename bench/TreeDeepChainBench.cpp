// A chain of nodes nested 10,000, 100,000 and 1,000,000 levels deep, as a stream or a drop from
// another program may carry one, loaded into a string tree on a shown form (a header column,
// tri-state check boxes tracking their children): checking the leaf (the change goes up through
// every level), collapsing all and expanding all. Each should cost in proportion to the levels.
//   build/bench/bench_tree_deep_chain

#include "BenchScreen.h"
#include "BenchTimes.h"

#include "platform/base/Streams.h"
#include "platform/gui/Forms.h"
#include "tree/LeanStringTree.h"
#include "tree/Tree.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Le(std::string& S, std::uint32_t Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I)
        S += static_cast<char>((Value >> (8 * I)) & 0xFF);
}

// A tree stream (version 2) of one chain Depth levels deep, every node initialised, visible and
// expanded, with a tri-state check box.
TBytes ChainStream(int Depth) {
    std::string S;
    for (std::uint32_t C : {0x2045u, std::uint32_t('V'), std::uint32_t('T'), 2u, std::uint32_t(' '), 0x2046u})
        Le(S, C, 2);
    Le(S, 1, 4);
    auto Node = [&S](std::uint32_t Size, bool Children) {
        Le(S, 1, 4); // the node chunk and its size
        Le(S, Size, 4);
        Le(S, 2, 4); // the base chunk and its size
        Le(S, 17, 4);
        Le(S, Children ? 1 : 0, 4); // child count, node height, states, alignment
        Le(S, 18, 4);
        Le(S, 0x0081 | (Children ? 0x60 : 0), 2);
        Le(S, 0, 1);
        Le(S, 0, 1); // unchecked
        Le(S, 1, 1); // a tri-state box
        Le(S, 0, 4);
    };
    S.reserve(6 * 2 + 4 + 33 * static_cast<std::size_t>(Depth));
    for (int Level = 0; Level < Depth - 1; ++Level)
        Node(25 + 33 * static_cast<std::uint32_t>(Depth - 1 - Level), true);
    Node(25, false);
    return TBytes(S.begin(), S.end());
}

struct TShownChain {
    TForm Form{nullptr};
    TLeanStringTree* Tree = new TLeanStringTree(&Form);
    PLeanNode Leaf = nullptr;

    explicit TShownChain(int Depth) {
        Form.SetBounds(0, 0, 420, 420);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 400, 400);
        Tree->Header()->Columns()->Add()->SetWidth(300);
        Tree->Header()->SetOptions(Tree->Header()->Options() + TLTHeaderOptions{hoVisible});
        auto* Options = Tree->TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toCheckSupport});
        Options->SetAutoOptions(Options->AutoOptions() + TLTAutoOptions{toAutoTristateTracking});
        Tree->OnGetText = [](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TVSTTextType, String& Text) {
            Text = Node->FirstChild ? u"node" : u"leaf";
        };
        TBytesStream Stream(ChainStream(Depth));
        Tree->LoadFromStream(&Stream);
        for (Leaf = Tree->GetFirst(); Leaf->FirstChild;)
            Leaf = Leaf->FirstChild;
        Form.Show();
        Application->ProcessMessages();
        Tree->ScrollIntoView(Leaf, false, false);
        Application->ProcessMessages();
    }
};

void BM_CheckLeaf(benchmark::State& State) {
    TShownChain Chain(static_cast<int>(State.range(0)));
    bool Checked = false;
    for (auto _ : State) {
        Checked = !Checked;
        Chain.Tree->SetCheckState(Chain.Leaf, Checked ? csCheckedNormal : csUncheckedNormal);
        State.PauseTiming();
        if (Chain.Tree->GetFirst()->CheckState != Chain.Leaf->CheckState)
            State.SkipWithError("the change did not reach the top");
        Application->ProcessMessages();
        State.ResumeTiming();
    }
}

void BM_FullCollapse(benchmark::State& State) {
    TShownChain Chain(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        Chain.Tree->FullCollapse();
        State.PauseTiming();
        if (Chain.Tree->VisibleCount() != 1) State.SkipWithError("the chain is not collapsed");
        Application->ProcessMessages();
        Chain.Tree->FullExpand();
        Application->ProcessMessages();
        State.ResumeTiming();
    }
}

void BM_FullExpand(benchmark::State& State) {
    TShownChain Chain(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        Chain.Tree->FullCollapse();
        Application->ProcessMessages();
        State.ResumeTiming();
        Chain.Tree->FullExpand();
        State.PauseTiming();
        if (Chain.Tree->VisibleCount() != static_cast<Cardinal>(State.range(0)))
            State.SkipWithError("the chain is not expanded");
        Application->ProcessMessages();
        State.ResumeTiming();
    }
}

// Each depth runs twice: the largest takes seconds to load.
void Depths(benchmark::internal::Benchmark* B) {
    B->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_CheckLeaf)->Apply(Depths);
BENCHMARK(BM_FullCollapse)->Apply(Depths);
BENCHMARK(BM_FullExpand)->Apply(Depths);

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    RegisterTreeClasses();
    benchmark::Initialize(&argc, argv);
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    // What a tenfold deeper chain costs, per operation: about 10 when it grows with the depth.
    // In CPU time, which a machine busy with other work disturbs less than the clock's.
    for (const char* Name : {"BM_CheckLeaf", "BM_FullCollapse", "BM_FullExpand"}) {
        const auto* Small = Reporter.Find(std::string(Name) + "/10000/iterations:2");
        const auto* Middle = Reporter.Find(std::string(Name) + "/100000/iterations:2");
        const auto* Large = Reporter.Find(std::string(Name) + "/1000000/iterations:2");
        if (Small && Middle)
            std::printf("%-16s 100,000 / 10,000 levels = %.1f (CPU)", Name, Middle->Cpu / Small->Cpu);
        if (Middle && Large) std::printf("   1,000,000 / 100,000 levels = %.1f", Large->Cpu / Middle->Cpu);
        if (Small && Middle) std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}

// Replacing every occurrence of a word in a 1,000,000-line sketch-like file (100,000 hits) with
// the editor control's search and replace, as one undo step, beside sed doing the same
// replacement on the file, the two in turn in every iteration; the ratio is printed after the
// table.
//   build/bench/bench_codeedit_replace

#include "editor/CodeEdit.h"
#include "editor/EditSearch.h"
#include "editor/Editor.h"
#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"

#include "BenchInterleave.h"
#include "BenchScreen.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int LineCount = 1000000;
constexpr int Hits = 100000;

// A sketch's lines over and over, each numbered; the word blinkRate on one line in ten.
std::string SketchFile() {
    static const std::string Path = [] {
        const std::string P = StringToUtf8(GetTempDir()) + "bench-codeedit-replace.ino";
        static const char* const Lines[] = {
            "void loop() {",
            "  int sensorValue = analogRead(A0); // read %d",
            "  float voltage = sensorValue * (5.0 / 1023.0);",
            "  delay(blinkRate + %d);",
            "  Serial.println(voltage); /* volts %d */",
            "  if (voltage > 2.5) digitalWrite(LED_BUILTIN, HIGH);",
            "  else digitalWrite(LED_BUILTIN, LOW);",
            "  unsigned long now = millis() + %d;",
            "  lastRead = now;",
            "}",
        };
        std::ofstream Out(P, std::ios::binary);
        char Buffer[128];
        for (int I = 0; I < LineCount; ++I) {
            std::snprintf(Buffer, sizeof Buffer, Lines[I % 10], I);
            Out << Buffer << "\r\n";
        }
        return P;
    }();
    return Path;
}

// One Replace All: the file loaded untimed, the replacement timed, then checked (untimed) to be
// one undo step over every occurrence.
class TOurReplace {
public:
    TOurReplace() : Form(nullptr) {
        Form.SetBounds(0, 0, 800, 600);
        Edit = new TCodeEdit(&Form);
        Edit->SetParent(&Form);
        Edit->SetAlign(alClient);
        Edit->HandleNeeded();
        Edit->SetSearchEngine(new TCodeEditSearch(&Form));
        Load();
    }
    void Load() {
        Edit->Lines()->LoadFromFile(Utf8ToString(SketchFile()));
        Edit->UndoList()->Clear();
    }
    void Replace() {
        const TCodeSearchOptions Options{ssoReplaceAll, ssoEntireScope, ssoMatchCase, ssoWholeWord};
        Replaced = Edit->SearchReplace(u"blinkRate", u"flashRate", Options);
    }
    // Empty when the last replacement did all of it as one step.
    std::string Fault() {
        if (Replaced != Hits) return "not every occurrence was replaced";
        // One step: every undo item of the replacement carries the same change number.
        std::set<int> Numbers;
        TCodeEditUndoList* List = Edit->UndoList();
        std::vector<std::unique_ptr<TCodeEditUndoItem>> Items;
        while (List->CanUndo())
            Items.push_back(List->PopItem());
        for (const auto& Item : Items)
            Numbers.insert(Item->ChangeNumber());
        if (Numbers.size() != 1 || Items.size() != 2u * Hits) return "not one undo step";
        return {};
    }

private:
    TForm Form;
    TCodeEdit* Edit = nullptr;
    int Replaced = 0;
};

// sed doing the same replacement on the file: a child process writing a new file. It is spawned
// without copying this process's page tables (a fork would leave every page of the editor's
// buffer write-protected, and our next round would pay a fault for each).
bool SedReplace(const std::string& Out) {
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string In = SketchFile();
    char* const Args[] = {const_cast<char*>("sed"), const_cast<char*>("s/\\<blinkRate\\>/flashRate/g"),
                          const_cast<char*>(In.c_str()), nullptr};
    pid_t Pid = 0;
    const int Error = posix_spawnp(&Pid, "sed", &Actions, nullptr, Args, environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0) return false;
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Both sides in turn in every iteration, the order swapped each time, so that both meet the same
// load; the ratio is the median of our rounds over the median of sed's.
void BM_ReplaceAll(benchmark::State& State) {
    TOurReplace Ours;
    const std::string Out = SketchFile() + ".sed";
    std::string Fault;
    bool SedFailed = false;
    RunInterleaved(
        State, "BM_ReplaceAll", [&] { Ours.Replace(); }, [&] { SedFailed |= !SedReplace(Out); },
        [&] {
            if (Fault.empty()) Fault = Ours.Fault();
            Ours.Load();
        },
        [] {});
    if (!Fault.empty()) State.SkipWithError(Fault.c_str());
    if (SedFailed) State.SkipWithError("sed failed");
    std::error_code Ignored;
    std::filesystem::remove(Out, Ignored);
    State.counters["hits"] = Hits;
}

} // namespace

BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

int main(int argc, char** argv) {
    UseOffscreenScreen();
    Application->Initialize();
    RegisterEditorClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintInterleaved();
    std::error_code Ignored;
    std::filesystem::remove(SketchFile(), Ignored);
    benchmark::Shutdown();
    DoneApplication();
    return 0;
}

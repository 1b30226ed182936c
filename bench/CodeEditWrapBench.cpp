// Word wrap in the editor control on a 1,000,000-line sketch-like file whose comment lines are
// longer than the window: one keystroke at line 500,000 until the screen is painted again, and
// the window made one character narrower or wider (every line wrapped afresh) until the screen
// is painted again, each with word wrap on beside the same with word wrap off, in one run; the
// ratios are printed after the table.
//   build/bench/bench_codeedit_wrap

#include "editor/CodeEdit.h"
#include "editor/Editor.h"
#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"

#include "BenchScreen.h"
#include "BenchTimes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int LineCount = 1000000;
constexpr int MiddleLine = 500000;
constexpr int ViewWidth = 800, ViewHeight = 600;

// A sketch's lines over and over, each numbered; one line in four is wider than the window.
std::string SketchFile() {
    static const std::string Path = [] {
        const std::string P = StringToUtf8(GetTempDir()) + "bench-codeedit-wrap.ino";
        static const char* const Lines[] = {
            "void loop() {",
            "  int sensorValue = analogRead(A0); // read the input on analog pin 0, which goes from 0 to "
            "1023, and keep it for the next steps of the loop %d",
            "  float voltage = sensorValue * (5.0 / 1023.0);",
            "  Serial.println(voltage); /* print out the value you read, in volts, so that the serial "
            "monitor and the plotter show it as it changes over time %d */",
            "  if (voltage > 2.5) digitalWrite(LED_BUILTIN, HIGH);",
            "  else digitalWrite(LED_BUILTIN, LOW);",
            "  delay(%d);",
            "}",
        };
        std::ofstream Out(P, std::ios::binary);
        char Buffer[256];
        for (int I = 0; I < LineCount; ++I) {
            std::snprintf(Buffer, sizeof Buffer, Lines[I % 8], I);
            Out << Buffer << "\r\n";
        }
        return P;
    }();
    return Path;
}

struct TWrapEditor {
    std::unique_ptr<TForm> Form;
    TCodeEdit* Edit = nullptr;
    std::unique_ptr<TBitmap> Picture;

    explicit TWrapEditor(bool Wrap) {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, ViewWidth, ViewHeight);
        Edit = new TCodeEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(0, 0, ViewWidth, ViewHeight);
        Edit->HandleNeeded();
        Edit->Lines()->LoadFromFile(Utf8ToString(SketchFile()));
        Edit->SetWordWrap(Wrap);
        Edit->SetCaretXY({10, MiddleLine});
        Edit->EnsureCursorPosVisibleEx(true, true);
        Paint();
    }
    void Paint() {
        if (!Picture) Picture = std::make_unique<TBitmap>(ViewWidth, ViewHeight);
        Edit->Invalidate();
        Edit->PaintTo(Picture->Canvas(), 0, 0);
    }
};

// A letter typed, then Backspace, alternately, as the window's key messages.
void BM_Keystroke(benchmark::State& State) {
    TWrapEditor Ours(State.range(0) != 0);
    const HWND Wnd = Ours.Edit->Handle();
    bool Backspace = false;
    for (auto _ : State) {
        const Word Key = Backspace ? Word(VK_BACK) : Word('X');
        SendMessage(Wnd, WM_KEYDOWN, Key, 1);
        SendMessage(Wnd, WM_CHAR, Backspace ? 8 : 'x', 1);
        SendMessage(Wnd, WM_KEYUP, Key, 1 | static_cast<int>(KF_UP_BIT | KF_REPEAT_BIT));
        Ours.Paint();
        Backspace = !Backspace;
    }
    if (Ours.Edit->CaretY() != MiddleLine) State.SkipWithError("the caret left its line");
    State.counters["rows"] = Ours.Edit->DisplayLineCount();
}

// The window one character narrower, then wider again.
void BM_ResizeByOneCharacter(benchmark::State& State) {
    TWrapEditor Ours(State.range(0) != 0);
    const int Step = Ours.Edit->CharWidth();
    bool Narrower = true;
    for (auto _ : State) {
        Ours.Edit->SetWidth(ViewWidth - (Narrower ? Step : 0));
        Ours.Paint();
        Narrower = !Narrower;
    }
    State.counters["rows"] = Ours.Edit->DisplayLineCount();
}

} // namespace

BENCHMARK(BM_Keystroke)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResizeByOneCharacter)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    UseOffscreenScreen();
    Application->Initialize();
    RegisterEditorClasses();
    benchmark::Initialize(&argc, argv);
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const std::pair<const char*, const char*> Pairs[] = {
        {"BM_Keystroke/wrap:1", "BM_Keystroke/wrap:0"},
        {"BM_ResizeByOneCharacter/wrap:1", "BM_ResizeByOneCharacter/wrap:0"},
    };
    for (const auto& [On, Off] : Pairs) {
        const auto *Wrapped = Reporter.Find(On), *Plain = Reporter.Find(Off);
        if (!Wrapped || !Plain) continue;
        std::printf("%s: wrap on %.3f ms, wrap off %.3f ms, on / off = %.2f\n", On, Wrapped->Real * 1e3,
                    Plain->Real * 1e3, Wrapped->Real / Plain->Real);
    }
    std::error_code Ignored;
    std::filesystem::remove(SketchFile(), Ignored);
    benchmark::Shutdown();
    DoneApplication();
    return 0;
}

#pragma once
// Morvane's forms in a benchmark: the offscreen application, where any question ends the run, a
// temporary root with the program folder, home, Arduino folder and sketchbook, and the forms
// made as the program makes them; the forms and the root go at the end.

#include "ide/Main.h"
#include "ide/Options.h"

#include "platform/base/Files.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Questions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct TBenchMorvane {
    std::string Root;
    TQuestionScript Script;

    // Name names the root under /tmp; Folders are made in it beside the standard ones.
    explicit TBenchMorvane(const std::string& Name, std::initializer_list<const char*> Folders = {}) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Application->Initialize();
        RegisterPlatformGuiClasses();
        Script.SetHandler([](const TQuestion& Q, TAnswer&) {
            std::fprintf(stderr, "unexpected question: %s\n", StringToUtf8(Q.Text).c_str());
            std::exit(3);
        });
        std::string Pattern = "/tmp/morvane-" + Name + "-XXXXXX";
        Root = mkdtemp(Pattern.data());
        for (const char* Folder : {"/home", "/bin/Temp", "/arduino", "/sketchbook"})
            std::filesystem::create_directories(Root + Folder);
        for (const char* Folder : Folders)
            std::filesystem::create_directories(Root + Folder);
        setenv("HOME", (Root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Root + "/home/.config").c_str(), 1);
        SetProgramFileOverride(Utf8ToString(Root + "/bin/Morvane"));
        std::ofstream(Root + "/bin/Morvane.templates").close();
    }
    // The data module, the main window and the options, which name the Arduino folder and the
    // sketchbook of the root.
    void MakeForms() {
        frmDM = new TfrmDM(nullptr);
        frmMain = new TfrmMain(nullptr);
        frmOptions = new TfrmOptions(nullptr);
        frmOptions->edPathToArduino->SetText(Utf8ToString(Root + "/arduino"));
        frmOptions->edPathToProjects->SetText(Utf8ToString(Root + "/sketchbook"));
    }
    ~TBenchMorvane() {
        delete frmOptions;
        delete frmMain;
        delete frmDM;
        std::error_code Ignored;
        std::filesystem::remove_all(Root, Ignored);
    }
    TBenchMorvane(const TBenchMorvane&) = delete;
    TBenchMorvane& operator=(const TBenchMorvane&) = delete;
};

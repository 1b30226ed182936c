#pragma once
// What the grids' tests share: one dataset in memory, and pictures kept for a person to look at.

#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridIniAttributes.h"
#include "platform/base/Strings.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/StdCtrls.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"

#include <cstdlib>
#include <string>

// ID 1..Count, NAME "name<ID>", CITY alternating.

inline void FillMem(TMemDataSet* DS, int Count) {
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"NAME", ftString, 40);
    DS->FieldDefs().Add(u"CITY", ftString, 60);
    DS->Open();
    for (int I = 1; I <= Count; ++I) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(I);
        DS->FieldByName(u"NAME")->SetAsString(u"name" + IntToStr(I));
        DS->FieldByName(u"CITY")->SetAsString(I % 2 ? u"Oslo" : u"Bergen");
        DS->Post();
    }
    DS->First();
}

// The grid "Grid1" on the form "MainForm" over five records (FillMem), its layout kept in
// IniFile; Enabled loads it at the first window and saves it as the grid is freed.
struct TStoredLayoutForm {
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    explicit TStoredLayoutForm(const String& IniFile, bool Enabled = false) {
        Form.SetName(u"MainForm");
        Grid->SetName(u"Grid1");
        FillMem(DS, 5);
        Source->SetDataSet(DS);
        Form.SetBounds(0, 0, 500, 240);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 480, 200);
        Grid->IniAttributes()->SetFileName(IniFile);
        Grid->IniAttributes()->SetEnabled(Enabled);
        Grid->SetDataSource(Source);
    }
    void Show() {
        Form.Show();
        ProcessMessages();
    }
    // The shown fields in order, each "name:width:label".
    std::vector<String> Shown() const {
        std::vector<String> Out;
        for (int I = 0; I < Grid->FieldCount(); ++I) {
            TField* F = Grid->Fields(I);
            Out.push_back(F->FieldName() + u":" + IntToStr(F->DisplayWidth()) + u":" + F->DisplayLabel());
        }
        return Out;
    }
};

// Saves a grab where MORVANE_GRAB_DIR points, for a person to look at; nothing without it.
inline void Keep(TBitmap& B, const char* Name) {
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) {
        TPicture P;
        P.SetGraphic(&B);
        P.SaveToFile(Utf8ToString(std::string(Dir) + "/" + Name + ".png"));
    }
}

// Whether a cell editor shows its text on one line: the ink of its picture is no taller than one
// line of its font, or, wrapped, taller.
inline void ExpectTextOnOneLine(TCustomEdit* E, bool OneLine) {
    auto Pic = GrabControl(E);
    const TRect Ink = InkBox(Pic->Canvas(), TRect(0, 0, Pic->Width(), Pic->Height()), E->Color());
    TBitmap Probe(1, 1);
    Probe.Canvas()->Font()->Assign(E->Font());
    const int Line = Probe.Canvas()->TextHeight(u"W");
    if (OneLine)
        EXPECT_LE(Ink.Height(), Line) << "on one line";
    else
        EXPECT_GT(Ink.Height(), Line) << "on more than one line";
}

// The two datasets that the bound rich text tests run on: a table "docs" in memory and in an
// SQLite database file, made through the sqlite3 program.
#pragma once

#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

struct TDataSetKind {
    std::string Name;
    // A table "docs" with ID 1 holding Doc in its blob field DOC and "note" in TITLE; File: the
    // database file where there is one.
    std::function<TDataSet*(TComponent* Owner, const std::string& File, const std::string& Doc)> Make;
};

TDataSet* MakeMem(TComponent* Owner, const std::string&, const std::string& Doc) {
    auto* DS = new TMemDataSet(Owner);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"DOC", ftBlob);
    DS->FieldDefs().Add(u"TITLE", ftString, 20);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"ID")->SetAsInteger(1);
    static_cast<TBlobField*>(DS->FieldByName(u"DOC"))->SetAsBytes(TBytes(Doc.begin(), Doc.end()));
    DS->FieldByName(u"TITLE")->SetAsString(u"note");
    DS->Post();
    return DS;
}

TDataSet* MakeSQLite(TComponent* Owner, const std::string& File, const std::string& Doc) {
    // The bytes go in from a file: they may be larger than a command line.
    const std::string Input = File + ".in";
    WriteBytes(Input, Doc);
    const TChildRun Run = RunProgram({"sqlite3", File,
                                      "CREATE TABLE docs (ID INTEGER NOT NULL UNIQUE, DOC BLOB, TITLE TEXT);"
                                      "INSERT INTO docs VALUES (1, readfile('" +
                                          Input + "'), 'note');"});
    if (!Run.Succeeded) throw std::runtime_error("sqlite3: " + Run.Output);
    auto* DS = new TSQLiteDataSet(Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"docs");
    DS->Open();
    return DS;
}

// A form with a rich text control bound to the DOC field of the table, on each dataset.
class TBoundRichEditTest : public ::testing::TestWithParam<TDataSetKind> {
protected:
    TTempFolder Folder;
    TComponent Owner{nullptr};
    TForm* Form = nullptr;
    TDataSet* DS = nullptr;
    TDataSource* Source = nullptr;
    TdaDBRichEdit* R = nullptr;
    std::string File;

    void Open(const std::string& Doc, const std::string& Name = "docs.sqlite") {
        // Opened again: the form, source and dataset before go first.
        if (Form) delete Form;
        if (Source) delete Source;
        if (DS) delete DS;
        File = Folder.Sys(Name);
        DS = GetParam().Make(&Owner, File, Doc);
        Source = new TDataSource(&Owner);
        Source->SetDataSet(DS);
        Form = new TForm(&Owner);
        Form->SetBounds(0, 0, 400, 300);
        R = new TdaDBRichEdit(Form);
        R->SetParent(Form);
        R->SetBounds(10, 10, 300, 200);
        R->SetDataSource(Source);
        R->SetDataField(u"DOC");
        Form->Show();
        ProcessMessages();
    }

    // The field's bytes as the dataset holds them.
    std::string Stored() const {
        auto* B = static_cast<TBlobField*>(DS->FieldByName(u"DOC"));
        const TBytes Bytes = B->AsBytes();
        return std::string(Bytes.begin(), Bytes.end());
    }
};

} // namespace

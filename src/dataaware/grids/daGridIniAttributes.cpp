#include "dataaware/grids/daGridIniAttributes.h"

#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "dataaware/grids/daDBGrid.h"

#include "platform/base/Files.h"
#include "platform/base/Ini.h"
#include "platform/base/Registry.h"
#include "platform/base/Strings.h"
#include "platform/gui/Barrier.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

namespace {

void Warn(const String& Text) {
    MessageDlg(Text, mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// Every occurrence of Delimiter, left to right and without overlaps, becomes a TAB.
String DelimitedToTabs(const String& Value, const String& Delimiter) {
    String Out;
    size_t P = 0;
    while (true) {
        size_t Q = Value.find(Delimiter, P);
        if (Q == String::npos) break;
        Out.append(Value, P, Q - P);
        Out += u'\t';
        P = Q + Delimiter.size();
    }
    Out.append(Value, P, String::npos);
    return Out;
}

bool IsWidth(const String& S) {
    int V;
    return !S.empty() && TryStrToInt(S, V) && V >= 0;
}

} // namespace

TdaIniAttributes::TdaIniAttributes(TdaDBGrid* AOwner) : Owner(AOwner) {}

void TdaIniAttributes::Published(TPublisher<TdaIniAttributes>& P) {
    P.Property(u"Enabled", &TdaIniAttributes::Enabled, &TdaIniAttributes::SetEnabled).Default(false);
    P.Property(u"SaveToRegistry", &TdaIniAttributes::SaveToRegistry, &TdaIniAttributes::SetSaveToRegistry)
        .Default(false);
    P.Property(u"FileName", &TdaIniAttributes::FileName, &TdaIniAttributes::SetFileName);
    P.Property(u"SectionName", &TdaIniAttributes::SectionName, &TdaIniAttributes::SetSectionName);
    P.Property(u"Delimiter", &TdaIniAttributes::Delimiter, &TdaIniAttributes::SetDelimiter)
        .Default(String(u";;"));
    P.Property(u"CheckNewFields", &TdaIniAttributes::CheckNewFields, &TdaIniAttributes::SetCheckNewFields)
        .Default(false);
}

void TdaIniAttributes::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TdaIniAttributes*>(Source);
    if (!S) return TPersistent::Assign(Source);
    FFileName = S->FFileName;
    FSectionName = S->FSectionName;
    FDelimiter = S->FDelimiter;
    FEnabled = S->FEnabled;
    FSaveToRegistry = S->FSaveToRegistry;
    FCheckNewFields = S->FCheckNewFields;
}

bool TdaIniAttributes::Designing() const {
    return Owner && Owner->ComponentState().Contains(csDesigning);
}

String daProgramNameNoExt() {
    const String File = ExtractFileName(ProgramFile());
    String Name;
    daFileNameNoExt(File, Name);
    // A program here mostly has no extension: its name is all of the file name, never an empty
    // name that would make a hidden ".ini" of the working folder.
    return Name.empty() ? File : Name;
}

String TdaIniAttributes::EffectiveFileName() const {
    if (!FFileName.empty()) return FFileName;
    // Without the library's connected settings object no default applies: nothing is stored.
    if (!daGlobalIntl || !daGlobalIntl->Connected()) return {};
    if (!daGlobalIntl->IniFileName.empty()) return daGlobalIntl->IniFileName;
    // An INI file named after the program, in the program folder the programs run in; the
    // registry has no such default.
    if (FSaveToRegistry || Designing()) return {};
    return daProgramNameNoExt() + u".ini";
}

String TdaIniAttributes::EffectiveSectionName() const {
    if (!FSectionName.empty()) return FSectionName;
    if (Designing() || !Owner) return {};
    String Form = FFormName;
    if (Form.empty())
        if (TCustomForm* F = GetParentForm(Owner)) Form = F->Name();
    return Form + Owner->Name();
}

void TdaIniAttributes::SaveToIniFile(bool Destroying) {
    if (!Owner || Designing()) return;
    const String File = EffectiveFileName();
    if (FSaveToRegistry && File.empty()) {
        if (!Destroying) Warn(daGridTexts::RegistryFileNameRequired);
        return;
    }
    if (!FSaveToRegistry && !File.empty()) {
        const String Dir = ExtractFileDir(File);
        if (!Dir.empty() && !DirectoryExists(Dir)) {
            if (!Destroying) Warn(daGridTexts::DirectoryDoesNotExist);
            return;
        }
    }
    // Only the first two stay silent while the grid is freed: a missing delimiter is the
    // program's own setting, said whenever a save meets it.
    if (FDelimiter.empty()) {
        Warn(daGridTexts::KeyDelimiterRequired);
        return;
    }
    const String Section = EffectiveSectionName();
    if (File.empty() || Section.empty()) return;

    std::vector<std::pair<String, String>> Entries;
    if (Owner->UseTFields()) {
        TdaGridDataLink* Link = Owner->DataLink();
        for (int I = 0; I < Link->FieldCount(); ++I) {
            TField* F = Link->Fields(I);
            if (!F) continue;
            TdaColumn* C = Owner->ColumnByName(F->FieldName());
            const bool RO = F->ReadOnly() || (C && C->ReadOnly());
            Entries.emplace_back(F->FieldName(), IntToStr(F->DisplayWidth()) + FDelimiter +
                                                     F->DisplayLabel() + FDelimiter + (RO ? u"T" : u"F"));
        }
    } else {
        TStrings* Sel = Owner->Selected();
        for (int I = 0; I < Sel->Count(); ++I) {
            std::vector<String> P = daSplitTabs(Sel->Strings(I));
            auto Part = [&](size_t K) { return K < P.size() ? P[K] : String(); };
            String Value = Part(1) + FDelimiter + Part(2) + FDelimiter + (P.size() < 4 ? u"F" : Part(3));
            if (P.size() == 5 && !P[4].empty()) Value += FDelimiter + P[4];
            Entries.emplace_back(Part(0), Value);
        }
    }
    if (Entries.empty()) return;

    try {
        if (FSaveToRegistry) {
            TRegIniFile Reg(File);
            Reg.EraseSection(Section);
            for (const auto& [Key, Value] : Entries)
                Reg.WriteString(Section, Key, Value);
        } else {
            // The section is replaced in one write of the whole file, so a crash leaves the old one.
            std::vector<String> Lines;
            for (const auto& [Key, Value] : Entries)
                Lines.push_back(Key + u"=" + Value);
            if (!WritePrivateProfileSection(Section, Lines, File))
                throw EIniFileException(u"Unable to write to " + File);
        }
    } catch (...) {
        if (!Destroying) throw;
        // A grid being freed cannot raise; its layout not kept is told as any failure is.
        HandleGuiException(Owner);
    }
}

void TdaIniAttributes::LoadFromIniFile() {
    if (!Owner || Designing()) return;
    Owner->OrigSelected->Assign(Owner->Selected());
    const String File = EffectiveFileName();
    if (FSaveToRegistry && File.empty()) return Warn(daGridTexts::RegistryFileNameRequired);
    if (FDelimiter.empty()) return Warn(daGridTexts::KeyDelimiterRequired);
    if (!FSaveToRegistry && !File.empty()) {
        const String Dir = ExtractFileDir(File);
        if (!Dir.empty() && !DirectoryExists(Dir)) return Warn(daGridTexts::DirectoryDoesNotExist);
    }
    const String Section = EffectiveSectionName();
    if (File.empty() || Section.empty()) return;

    std::vector<String> Lines;
    if (FSaveToRegistry) {
        TRegIniFile Reg(File);
        Lines = Reg.ReadSectionValues(Section);
    } else {
        Lines = GetPrivateProfileSection(Section, File);
    }
    if (Lines.empty()) return;

    TStringList Backup;
    Backup.Assign(Owner->Selected());
    // Shown by their fields, the columns are what the fields say.
    if (Owner->UseTFields() && Backup.Count() == 0)
        for (int I = 0; I < Owner->DataLink()->FieldCount(); ++I)
            if (TField* F = Owner->DataLink()->Fields(I))
                Backup.Add(F->FieldName() + u"\t" + IntToStr(F->DisplayWidth()) + u"\t" + F->DisplayLabel());
    TStringList New;
    for (const String& Line : Lines) {
        const size_t Eq = Line.find(u'=');
        const String Key = Line.substr(0, Eq);
        bool Repeated = false;
        for (int I = 0; I < New.Count() && !Repeated; ++I)
            Repeated = daSplitTabs(New.Strings(I))[0] == Key;
        if (Repeated) continue; // the first value of a name counts
        const String Value = Eq == String::npos ? String() : Line.substr(Eq + 1);
        const bool HasDelimiter = Value.find(FDelimiter) != String::npos;
        const String Tabbed = DelimitedToTabs(Value, FDelimiter);
        // A damaged entry leaves the grid with the layout it had: nothing of it is lost.
        if (!HasDelimiter || !IsWidth(daSplitTabs(Tabbed)[0])) {
            Warn(HasDelimiter ? daGridTexts::LayoutWidthInvalid + u" (" + Key + u")"
                              : daGridTexts::KeyDelimiterNotFound);
            if (Owner->UseTFields())
                Owner->Selected()->Clear();
            else
                Owner->Selected()->Assign(&Backup);
            return;
        }
        New.Add(Key + u"\t" + Tabbed);
    }
    if (FCheckNewFields)
        for (int I = 0; I < Backup.Count(); ++I) {
            const String Name = daSplitTabs(Backup.Strings(I))[0];
            bool Found = false;
            for (int J = 0; J < New.Count() && !Found; ++J)
                Found = daSameText(daSplitTabs(New.Strings(J))[0], Name);
            if (!Found) New.Add(Backup.Strings(I));
        }
    Owner->Selected()->Assign(&New);
    Owner->ApplySelected();
}

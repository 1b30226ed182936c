#pragma once
// A grid's column layout kept between runs: which fields show, in which order, with which widths,
// titles, read-only flags and group names, one entry per column in an INI section or under a
// registry key.

#include "platform/base/Persistent.h"
#include "platform/base/Types.h"

class TComponent;
class TdaDBGrid;

namespace daGridTexts {
inline const String RegistryFileNameRequired = u"FileName required when saving to registry";
inline const String DirectoryDoesNotExist = u"Directory does not exist";
inline const String KeyDelimiterRequired = u"Key delimiter required";
inline const String KeyDelimiterNotFound = u"Key Delimiter Not Found";
inline const String LayoutWidthInvalid = u"Invalid column width in the saved layout";
} // namespace daGridTexts

// The running program's file name without folder and extension: the whole file name when it has
// no extension.
String daProgramNameNoExt();

class TdaIniAttributes : public TPersistent {
    DECLARE_CLASS(TdaIniAttributes, TPersistent)
public:
    explicit TdaIniAttributes(TdaDBGrid* AOwner = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool SaveToRegistry() const { return FSaveToRegistry; }
    void SetSaveToRegistry(bool Value) { FSaveToRegistry = Value; }
    const String& FileName() const { return FFileName; }
    void SetFileName(const String& Value) { FFileName = Value; }
    const String& SectionName() const { return FSectionName; }
    void SetSectionName(const String& Value) { FSectionName = Value; }
    const String& Delimiter() const { return FDelimiter; }
    void SetDelimiter(const String& Value) { FDelimiter = Value; }
    bool CheckNewFields() const { return FCheckNewFields; }
    void SetCheckNewFields(bool Value) { FCheckNewFields = Value; }
    // The grid's form, recorded when the grid is loaded: the default section is named after it.
    const String& FormName() const { return FFormName; }
    void SetFormName(const String& Value) { FFormName = Value; }

    // The file (or registry key path) and section actually used.
    String EffectiveFileName() const;
    String EffectiveSectionName() const;

    // Writes the layout, replacing the whole section. While the grid goes (Destroying) problems
    // are not shown and nothing raises: that save is skipped.
    void SaveToIniFile(bool Destroying = false);
    // Reads the layout into the grid's Selected list and applies it; a damaged section leaves the
    // grid's own layout.
    void LoadFromIniFile();
    void Assign(TPersistent* Source) override;

    TdaDBGrid* Owner = nullptr;

private:
    String FFormName, FFileName, FSectionName;
    String FDelimiter = u";;";
    bool FEnabled = false, FSaveToRegistry = false, FCheckNewFields = false;
    bool Designing() const;
    static void Published(TPublisher<TdaIniAttributes>& P);
};

// What the settings classes publish: every name through the type information in its order, with
// the value a new instance starts at, and the values a form definition keeps.

#include "settings/KitAppIniStorage.h"
#include "settings/KitFormStorage.h"
#include "settings/KitTranslateString.h"
#include "settings/KitWndHook.h"

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "support/EventRootForm.h"
#include "support/PublishedTestSupport.h"

namespace {

// A form with a handler for every kind of event the settings classes publish.
class TSettingsForm : public TEventRootForm {
    DECLARE_CLASS(TSettingsForm, TEventRootForm)
public:
    using TEventRootForm::TEventRootForm;

private:
    static void Published(TPublisher<TSettingsForm>& P) {
        PublishControlHandlers(P);
        PublishHandler<decltype(TKitTranslateString::OnProcessCommand)>(P, u"MacroCommand");
        PublishHandler<TKitAppStoragePropTranslateEvent>(P, u"PropertyNameTranslated");
        PublishHandler<TKitAppStorageCryptEvent>(P, u"ValueCrypted");
        PublishHandler<TKitAppStorageErrorEvent>(P, u"StorageError");
        PublishHandler<TKitAppStorageGetFileNameEvent>(P, u"FileNameWanted");
        PublishHandler<TKitHookMessageEvent>(P, u"MessageHooked");
    }
};

const std::vector<TPublishedName> OptionNames{
    {u"BooleanAsString", u"True"},
    {u"BooleanStringTrueValues", u"TRUE, YES, Y"},
    {u"BooleanStringFalseValues", u"FALSE, NO, N"},
    {u"EnumerationAsString", u"True"},
    {u"TypedIntegerAsString", u"True"},
    {u"SetAsString", u"False"},
    {u"DateTimeAsString", u"True"},
    {u"FloatAsString", u"False"},
    {u"DefaultIfReadConvertError", u"False"},
    {u"DefaultIfValueNotExists", u"True"},
    {u"StoreDefaultValues", u"True"},
    {u"StoreStringListAsSingleString", u"False"},
    {u"UseOldItemNameFormat", u"True"},
    {u"UseTranslateStringEngineDateTimeFormats", u"False"},
};

std::vector<TPublishedName> Joined(std::vector<TPublishedName> A, const std::vector<TPublishedName>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

} // namespace

TEST(Published, EverySettingsClassPublishesItsListInOrder) {
    TForm Form(nullptr);
    const std::vector<TPublishedList> Lists{
        {TKitTranslateString::StaticClass(),
         TComponent::StaticClass(),
         {{u"DateFormat", u"dd_mm_yyyy"},
          {u"DateTimeFormat", u"dd_mm_yyyy hh_nn_ss"},
          {u"LeftDelimiter", u"%"},
          {u"RightDelimiter", u"%"},
          {u"TimeFormat", u"hh_nn_ss"},
          {u"OnProcessCommand", u""}},
         {}},
        {TKitAppStorageOptions::StaticClass(), TPersistent::StaticClass(), OptionNames, {}},
        {TKitAppIniStorageOptions::StaticClass(),
         TPersistent::StaticClass(),
         Joined(OptionNames, {{u"ReplaceCRLF", u"False"}, {u"PreserveLeadingTrailingBlanks", u"False"}}),
         {}},
        {TKitAppIniFileStorage::StaticClass(),
         TComponent::StaticClass(),
         {{u"ActiveTranslateStringEngine", u"TKitTranslateString"},
          {u"StorageOptions", u"TKitAppIniStorageOptions"},
          {u"TranslateStringEngine", u"nil"},
          {u"OnTranslatePropertyName", u""},
          {u"OnEncryptPropertyValue", u""},
          {u"OnDecryptPropertyValue", u""},
          {u"OnError", u""},
          {u"AutoFlush", u"False"},
          {u"AutoReload", u"False"},
          {u"FileName", u""},
          {u"FlushOnDestroy", u"True"},
          {u"Location", u"flExeFile"},
          {u"DefaultSection", u""},
          {u"SubStorages", u"TKitAppSubStorages"},
          {u"OnGetFileName", u""},
          {u"SynchronizeFlushReload", u"False"},
          {u"ReadOnly", u"False"}},
         {}},
        {TKitWindowHook::StaticClass(),
         TComponent::StaticClass(),
         {{u"Active", u"True"}, {u"Control", u"nil"}, {u"BeforeMessage", u""}, {u"AfterMessage", u""}},
         {}},
        {TKitFormPlacement::StaticClass(),
         TComponent::StaticClass(),
         {{u"Active", u"True"},
          {u"AppStorage", u"nil"},
          {u"AppStoragePath", u"%FORM_NAME%"},
          {u"Options", u"[fpState,fpSize,fpLocation]"},
          {u"Version", u"0"},
          {u"VersionCheck", u"fpvcCheckGreaterEqual"},
          {u"PreventResize", u"False"},
          {u"MinMaxInfo", u"TKitWinMinMaxInfo"},
          {u"BeforeSavePlacement", u""},
          {u"OnSavePlacement", u""},
          {u"AfterSavePlacement", u""},
          {u"BeforeRestorePlacement", u""},
          {u"OnRestorePlacement", u""},
          {u"AfterRestorePlacement", u""}},
         {}},
        {TKitFormStorage::StaticClass(),
         TKitFormPlacement::StaticClass(),
         {{u"StoredProps", u""},
          {u"StoredValues", u"TKitStoredValues"},
          {u"StoredPropsPath", u""},
          {u"StoredValuesPath", u""}},
         {}},
    };
    for (const TPublishedList& L : Lists)
        ExpectPublishedList(L, &Form);

    // Parts made with an owner: the placement's window limits, a stored value, a grafted store.
    TKitFormStorage Storage(&Form);
    ExpectPublishedList({TKitWinMinMaxInfo::StaticClass(),
                         TPersistent::StaticClass(),
                         {{u"MaxPosLeft", u"0"},
                          {u"MaxPosTop", u"0"},
                          {u"MaxSizeHeight", u"0"},
                          {u"MaxSizeWidth", u"0"},
                          {u"MaxTrackHeight", u"0"},
                          {u"MaxTrackWidth", u"0"},
                          {u"MinTrackHeight", u"0"},
                          {u"MinTrackWidth", u"0"}},
                         {}},
                        &Form, Storage.MinMaxInfo());
    ExpectPublishedList(
        {TKitStoredValue::StaticClass(),
         TCollectionItem::StaticClass(),
         {{u"Name", u""}, {u"Value", u""}, {u"KeyString", u""}, {u"OnSave", u""}, {u"OnRestore", u""}},
         {}},
        &Form, Storage.StoredValues()->Add());
    TKitAppIniFileStorage Store(&Form);
    ExpectPublishedList({TKitAppSubStorage::StaticClass(),
                         TCollectionItem::StaticClass(),
                         {{u"RootPath", u""}, {u"AppStorage", u"nil"}},
                         {}},
                        &Form, Store.SubStorages()->Add());
}

// Every class written with values other than its defaults, its events bound to methods of the
// form and its references to the form's components, read into a new instance; and every class
// starts at the values a form definition leaves out.
TEST(Published, SettingsClassesKeepTheirValuesInAFormDefinition) {
    TSettingsForm Form(nullptr);
    auto* Check = new TCheckBox(&Form);
    Check->SetName(u"chkConst");
    ExpectRoundTrip(TKitWindowHook::StaticClass(), &Form);
    ExpectDeclaredDefaults(TKitWindowHook::StaticClass(), &Form);
    // An empty path is what a definition leaves out.
    const TPassedOver Placement{{u"AppStoragePath", "an empty text is left out"}};
    ExpectRoundTrip(TKitFormPlacement::StaticClass(), &Form);
    ExpectDeclaredDefaults(TKitFormPlacement::StaticClass(), &Form, Placement);
    // An empty text is what a definition leaves out: an empty format or delimiter is not kept.
    const TPassedOver Formats{{u"DateFormat", "an empty text is left out"},
                              {u"DateTimeFormat", "an empty text is left out"},
                              {u"LeftDelimiter", "an empty text is left out"},
                              {u"RightDelimiter", "an empty text is left out"},
                              {u"TimeFormat", "an empty text is left out"}};
    ExpectRoundTrip(TKitTranslateString::StaticClass(), &Form);
    ExpectDeclaredDefaults(TKitTranslateString::StaticClass(), &Form, Formats);
    // The name is made whole against its Location when set: checked below.
    const TPassedOver FileName{{u"FileName", "made whole against Location"},
                               {u"StorageOptions.BooleanStringTrueValues", "an empty text is left out"},
                               {u"StorageOptions.BooleanStringFalseValues", "an empty text is left out"}};
    ExpectRoundTrip(TKitAppIniFileStorage::StaticClass(), &Form, FileName);
    ExpectDeclaredDefaults(TKitAppIniFileStorage::StaticClass(), &Form, FileName);
    ExpectStoredAndReadBack(TKitAppIniFileStorage::StaticClass(), &Form,
                            {{u"Location", u"flCustom"}, {u"FileName", u"/home/user/.config/Morvane.ini"}});
    // Its lines name components of the form: a line naming none is dropped when it is set.
    ExpectRoundTrip(TKitFormStorage::StaticClass(), &Form, {{u"StoredProps", "checked below"}});
    ExpectDeclaredDefaults(TKitFormStorage::StaticClass(), &Form, Placement);
    ExpectStoredAndReadBack(TKitFormStorage::StaticClass(), &Form,
                            {{u"StoredProps", u"chkConst.Checked"}, {u"AppStoragePath", u"Options\\"}});
}

// A form's storage path as a definition gives it (without the backslash that keys need, or with
// the form's name to come): read into a form and written again, the definition has the same
// bytes, while the keys lie under the path made whole.
TEST(Published, AStoragePathReadAndWrittenAgainKeepsItsBytes) {
    auto Definition = [](TComponent* Root) {
        TBytesStream Out;
        TWriter(&Out).WriteComponent(Root);
        return std::string(Out.Bytes().begin(), Out.Bytes().begin() + Out.Size());
    };
    // A definition whose path is a stand-in, then the path as another writer may give it.
    TForm Written(nullptr);
    Written.SetName(u"frmFuzz");
    auto* Placeholder = new TKitFormStorage(&Written);
    Placeholder->SetName(u"fs1");
    Placeholder->SetAppStoragePath(u"@@@@\\");
    const std::string Template = Definition(&Written);
    const std::string StandIn = "\x05@@@@\\";
    ASSERT_NE(Template.find(StandIn), std::string::npos);
    const struct {
        std::string Given;
        const char16_t* Whole;
    } Cases[] = {
        {"FuzzRoot", u"FuzzRoot\\"},
        {"FuzzRoot\\", u"FuzzRoot\\"},
        {"%FORM_NAME%\\Sub", u"frmFuzz\\Sub\\"},
        {"", u""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Given);
        std::string Bytes = Template;
        Bytes.replace(Bytes.find(StandIn), StandIn.size(), char(C.Given.size()) + C.Given);
        TForm Read(nullptr);
        Read.SetName(u"frmFuzz");
        auto* Storage = new TKitFormStorage(&Read);
        Storage->SetName(u"fs1");
        TBytesStream In(TBytes(Bytes.begin(), Bytes.end()));
        TReader(&In).ReadComponent(&Read);
        EXPECT_EQ(Definition(&Read), Bytes);
        EXPECT_EQ(Storage->AppStoragePath(), C.Whole);
    }
}

// The free values of a form storage keep their names, keys and values of each kind.
TEST(Published, StoredValuesKeepTheirKindsInAFormDefinition) {
    TForm Form(nullptr);
    TKitFormStorage Written(&Form);
    const std::vector<std::pair<String, TKitStoredValueData>> Values{
        {u"Count", Int64(42)}, {u"Ratio", 0.25},       {u"Seen", TKitDateValue{46000.5}},
        {u"Shown", true},      {u"Caption", u"Blink"}, {u"Unset", std::monostate()},
    };
    for (const auto& [Name, Value] : Values) {
        TKitStoredValue* V = Written.StoredValues()->Add();
        V->SetName(Name);
        V->SetValue(Value);
    }
    Written.StoredValues()->Items(4)->SetKeyString(u"k3y");

    TKitFormStorage Read(&Form);
    ReadProperties(WrittenProperties(&Written), &Read);
    ASSERT_EQ(Read.StoredValues()->Count(), static_cast<int>(Values.size()));
    for (int I = 0; I < Read.StoredValues()->Count(); ++I) {
        SCOPED_TRACE(U8(Values[I].first));
        EXPECT_EQ(Read.StoredValues()->Items(I)->Name(), Values[I].first);
        EXPECT_TRUE(Read.StoredValues()->Items(I)->Value() == Values[I].second) << "value and kind";
    }
    EXPECT_EQ(Read.StoredValues()->Items(4)->KeyString(), u"k3y");
    EXPECT_EQ(GetStrProp(Read.StoredValues()->Items(0), u"Value"), u"42");
}

// A hook on its owner form goes to a form definition as "IsForm" and comes back on the new form;
// a hook on another control names no form.
TEST(Published, WindowHookOnItsFormIsWrittenAsIsForm) {
    TForm Form(nullptr);
    TKitWindowHook Hook(&Form);
    Hook.SetActive(false);
    Hook.SetControl(&Form);
    EXPECT_FALSE(IsStoredProp(&Hook, u"Control")) << "the form goes as IsForm, not by name";
    const std::string Stored = WrittenProperties(&Hook);
    EXPECT_NE(Stored.find("IsForm"), std::string::npos);

    TForm Other(nullptr);
    TKitWindowHook Read(&Other);
    Read.SetActive(false);
    ReadProperties(Stored, &Read);
    EXPECT_EQ(Read.Control(), &Other);

    auto* Box = new TCheckBox(&Form);
    Hook.SetControl(Box);
    EXPECT_TRUE(IsStoredProp(&Hook, u"Control"));
    EXPECT_EQ(WrittenProperties(&Hook).find("IsForm"), std::string::npos);

    // Not owned by a form: true names nothing to hook.
    TKitWindowHook Loose(nullptr);
    Loose.SetActive(false);
    ReadProperties(Stored, &Loose);
    EXPECT_EQ(Loose.Control(), nullptr);
}

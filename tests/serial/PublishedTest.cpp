// What the port and the terminal's controls publish: every name through the type information in
// its order, with the value a new instance starts at, and the values a form definition keeps.

#include "serial/KitProgressBar.h"
#include "serial/Led.h"
#include "serial/SerComPort.h"

#include "platform/gui/Forms.h"
#include "support/EventRootForm.h"
#include "support/PublishedTestSupport.h"

namespace {

// A form with a handler for every kind of event the port and the controls publish.
class TSerialForm : public TEventRootForm {
    DECLARE_CLASS(TSerialForm, TEventRootForm)
public:
    using TEventRootForm::TEventRootForm;

private:
    static void Published(TPublisher<TSerialForm>& P) {
        PublishControlHandlers(P);
        PublishHandler<decltype(TSerComPort::OnDataRecived)>(P, u"DataReceived");
        PublishHandler<decltype(TSerComPort::OnLineError)>(P, u"LineError");
        PublishHandler<decltype(TSerComPort::OnSyncEvent)>(P, u"CoreEvent");
    }
};

} // namespace

TEST(Published, EverySerialClassPublishesItsListInOrder) {
    TForm Form(nullptr);
    const std::vector<TPublishedList> Lists{
        {TSerComPort::StaticClass(),
         TComponent::StaticClass(),
         {{u"AutoOpen", u"False"},     {u"BaudRate", u"br115200"}, {u"ComNumber", u"0"},
          {u"Databits", u"db8"},       {u"DTR", u"True"},          {u"EventThreadPriority", u"tpNormal"},
          {u"FlowControl", u"fwNone"}, {u"InBufSize", u"4096"},    {u"Options", u"[]"},
          {u"OutBufSize", u"2048"},    {u"Parity", u"paNone"},     {u"RTS", u"True"},
          {u"Stopbits", u"sbOne"},     {u"UserBaudRate", u"0"},    {u"WriteThreadPriority", u"tpHighest"},
          {u"XOnChar", u"17"},         {u"XOffChar", u"19"},       {u"XOnLim", u"0"},
          {u"XOffLim", u"0"},          {u"OnCTSChanged", u""},     {u"OnDSRChanged", u""},
          {u"OnRINGDetected", u""},    {u"OnRLSDChanged", u""},    {u"OnOutBufFree", u""},
          {u"OnPortOpen", u""},        {u"OnPortClose", u""},      {u"OnDataRecived", u""},
          {u"OnLineError", u""},       {u"OnSyncEvent", u""},      {u"OnNonSyncEvent", u""}},
         {}},
        {TLed::StaticClass(),
         TCustomControl::StaticClass(),
         {{u"Active", u"False"},
          {u"Color", u"255"},
          {u"Style", u"lsClear"},
          {u"Shape", u"shCircle"},
          {u"Width", u"16"},
          {u"Height", u"16"}},
         {}},
        {TKitGradientProgressBar::StaticClass(),
         TGraphicControl::StaticClass(),
         {{u"BarColorFrom", u"16777215"},
          {u"BarColorTo", u"0"},
          {u"Max", u"100"},
          {u"Min", u"0"},
          {u"Orientation", u"pbHorizontal"},
          {u"Position", u"0"},
          {u"Smooth", u"False"},
          {u"BarColor"},
          {u"BlockSize"},
          {u"Steps", u"10"},
          {u"OnChange", u""},
          {u"Width", u"150"},
          {u"Align"},
          {u"Anchors"},
          {u"Visible", u"True"},
          {u"Enabled", u"True"},
          {u"Hint"},
          {u"ShowHint"},
          {u"ParentShowHint"},
          {u"OnClick"}},
         {}},
    };
    for (const TPublishedList& L : Lists)
        ExpectPublishedList(L, &Form);
}

// Every class written with values other than its defaults and its events bound to methods of
// the form, read into a new instance; and every class starts at the values a form definition
// leaves out.
TEST(Published, SerialClassesKeepTheirValuesInAFormDefinition) {
    TSerialForm Form(nullptr);
    ExpectRoundTrip(TSerComPort::StaticClass(), &Form);
    ExpectDeclaredDefaults(TSerComPort::StaticClass(), &Form);
    // The control library's own: a value that follows the parent's drops the one set before it,
    // and a place among siblings needs a parent, which the instances here do not have.
    const TPassedOver Control{{u"ParentColor", "follows the parent: the colour set before is dropped"},
                              {u"ParentFont", "follows the parent: the font set before is dropped"},
                              {u"TabOrder", "a place among siblings needs a parent"}};
    for (TClass C : {TLed::StaticClass(), TKitGradientProgressBar::StaticClass()}) {
        ExpectRoundTrip(C, &Form, Control);
        ExpectDeclaredDefaults(C, &Form, Control);
    }
}

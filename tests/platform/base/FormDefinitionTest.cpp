// A form definition keeps its events and component references by name: the handlers call the
// methods the form publishes, the references find the form's components again.

#include "platform/base/Filer.h"

#include "platform/base/Component.h"
#include "platform/base/Streams.h"
#include "support/PublishedTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using TMoveEvent = std::function<void(TObject* Sender, int Distance)>;

class TMenu : public TComponent {
    DECLARE_CLASS(TMenu, TComponent)
public:
    using TComponent::TComponent;
};

class TPushButton : public TComponent {
    DECLARE_CLASS(TPushButton, TComponent)
public:
    using TComponent::TComponent;
    String Caption;
    int Width = 75;
    TNotifyEvent OnClick;
    TMoveEvent OnMove;
    TMenu* Menu = nullptr;
    TPushButton* Buddy = nullptr;

    void Click() {
        if (OnClick) OnClick(this);
    }

private:
    // Each published name is the key the stream stores for that member. Width declares the default
    // 75, which is the value the field starts at; the other properties declare no default.
    static void Published(TPublisher<TPushButton>& P) {
        P.Property(u"Caption", &TPushButton::Caption);
        P.Property(u"Width", &TPushButton::Width).Default(75);
        P.Property(u"OnClick", &TPushButton::OnClick);
        P.Property(u"OnMove", &TPushButton::OnMove);
        // Menu and Buddy hold components, so the stream keeps them by the referenced component's
        // name and the reader finds that component again by name.
        P.Property(u"Menu", &TPushButton::Menu);
        P.Property(u"Buddy", &TPushButton::Buddy);
    }
};

// A form built in code, as the program's forms are: its components exist before it is read.
class TSampleForm : public TComponent {
    DECLARE_CLASS(TSampleForm, TComponent)
public:
    // The constructor creates and names the children, so a definition read into a new TSampleForm
    // finds Button1, Menu1 and Button2 already present. The Button9 case in the refusal test shows
    // that reading matches these names and does not create a component the form lacks.
    explicit TSampleForm(TComponent* AOwner) : TComponent(AOwner) {
        Button1 = new TPushButton(this);
        Button1->SetName(u"Button1");
        Menu1 = new TMenu(this);
        Menu1->SetName(u"Menu1");
        Button2 = new TPushButton(this);
        Button2->SetName(u"Button2");
    }
    TPushButton* Button1;
    TMenu* Menu1;
    TPushButton* Button2;
    // Clicks and Moved record calls to the two handlers, so a test can see which form instance a
    // bound event reached.
    std::vector<TObject*> Clicks;
    int Moved = 0;

    void Button1Click(TObject* Sender) { Clicks.push_back(Sender); }
    void ButtonMove(TObject*, int Distance) { Moved += Distance; }

private:
    // Only the methods listed here can be bound to an event by name. A lambda assigned in code has
    // no entry here and does not come back from a definition.
    static void Published(TPublisher<TSampleForm>& P) {
        P.Method(u"Button1Click", &TSampleForm::Button1Click);
        P.Method(u"ButtonMove", &TSampleForm::ButtonMove);
    }
};

// Writes Root with everything it owns into a memory stream. It then copies only the first Size()
// bytes of the stream's buffer into the result.
std::string Written(TComponent* Root) {
    TBytesStream Out;
    TWriter Writer(&Out);
    Writer.WriteComponent(Root);
    return std::string(Out.Bytes().begin(), Out.Bytes().begin() + Out.Size());
}

// The inverse of Written: it reads the bytes into an existing Root, whose children must already
// exist under the stored names.
void ReadInto(const std::string& Stored, TComponent* Root) {
    TBytesStream In(TBytes(Stored.begin(), Stored.end()));
    TReader Reader(&In);
    Reader.ReadComponent(Root);
}

// A name as the stream keeps it: its length, then its bytes.
std::string Name(const std::string& S) {
    // The length takes one byte, so a name longer than 255 characters wraps. For example,
    // Name("Menu2") is the byte 5 followed by the five letters.
    return char(S.size()) + S;
}

// A definition of SampleForm whose Button1 holds one property, Property, of value Ident.
std::string ButtonDefinition(const std::string& Property, const std::string& Ident) {
    // The bytes are a vaNull, the child's class and name, the property name, vaIdent with the
    // identifier, and then two vaNull. For example, ButtonDefinition("Menu", "Menu2") asks
    // Button1.Menu to point at a component named Menu2.
    return std::string(1, char(vaNull)) + Name("TPushButton") + Name("Button1") + Name(Property) +
           char(vaIdent) + Name(Ident) + char(vaNull) + char(vaNull);
}

TEST(FormDefinition, EventsAndReferencesComeBackFromAFileByName) {
    TTempFolder Folder;
    TComponent Application(nullptr);
    auto* Form = new TSampleForm(&Application);
    Form->Button1->OnClick = [Form](TObject* S) { Form->Button1Click(S); }; // set in code: not kept
    // The method name is matched without regard to case, so "button1click" binds Button1Click. The
    // binding keeps the published spelling, as the check of Code()->Name shows.
    Form->Button1->OnClick = BindMethod(Form, u"button1click", TypeInfo<TNotifyEvent>()).As<TNotifyEvent>();
    Form->Button1->OnMove = BindMethod(Form, u"ButtonMove", TypeInfo<TMoveEvent>()).As<TMoveEvent>();
    Form->Button1->Menu = Form->Menu1;
    Form->Button1->Buddy = Form->Button2; // read after Button1: resolved at the end
    Form->Button2->Buddy = Form->Button1;
    Form->Button2->Caption = u"Two";
    Form->Button2->OnClick = [](TObject*) {}; // a handler set in code is no method of the form
    {
        // The writer sits in its own block so the file stream is closed before the same file is
        // opened for reading.
        TFileStream Out(Folder / "form.def", fmCreate);
        TWriter Writer(&Out);
        Writer.WriteComponent(Form);
    }

    // A second form with the same component names; everything read must land on its components and
    // not on Form's.
    auto* Again = new TSampleForm(&Application);
    {
        TFileStream In(Folder / "form.def", fmOpenRead);
        TReader Reader(&In);
        Reader.ReadComponent(Again);
        // A position equal to the size shows the reader consumed every byte of the definition.
        EXPECT_EQ(In.Position(), In.Size()) << "the definition is read to its end";
    }
    EXPECT_EQ(Again->Button1->Menu, Again->Menu1);
    EXPECT_EQ(Again->Button1->Buddy, Again->Button2);
    EXPECT_EQ(Again->Button2->Buddy, Again->Button1);
    EXPECT_EQ(Again->Button2->Caption, u"Two");
    EXPECT_FALSE(Again->Button2->OnClick) << "only methods of the form are kept";
    // The form must have left the loading state once reading ended, which the message ties to
    // Loaded.
    EXPECT_FALSE(Again->ComponentState().Contains(csLoading)) << "told Loaded";
    ASSERT_TRUE(Again->Button1->OnClick);
    Again->Button1->Click();
    ASSERT_TRUE(Again->Button1->OnMove);
    // Calling the bound OnMove with 4 must add 4 to Again->Moved, the form the handler was read
    // into.
    Again->Button1->OnMove(Again->Button1, 4);
    EXPECT_EQ(Again->Clicks, std::vector<TObject*>{Again->Button1});
    EXPECT_EQ(Again->Moved, 4);
    EXPECT_TRUE(Form->Clicks.empty()) << "the handler calls the form it was read into";
    EXPECT_EQ(GetMethodProp(Again->Button1, u"OnClick").Code()->Name, u"Button1Click");

    // Written once more, the binding is the same definition.
    EXPECT_EQ(Written(Again), Written(Form));
}

// A reference outside the form is stored qualified by its owner's name, "SharedForm.Menu1". It
// resolves to that same component when read into a form with another name.
TEST(FormDefinition, AReferenceToAComponentOfAnotherOwnerNamesTheOwner) {
    TComponent Application(nullptr);
    auto* Shared = new TSampleForm(&Application);
    Shared->SetName(u"SharedForm");
    auto* Form = new TSampleForm(&Application);
    Form->SetName(u"Form1");
    Form->Button1->Menu = Shared->Menu1;
    const std::string Stored = Written(Form);
    EXPECT_NE(Stored.find("SharedForm.Menu1"), std::string::npos);
    auto* Again = new TSampleForm(&Application);
    Again->SetName(u"Form2");
    ReadInto(Stored, Again);
    EXPECT_EQ(Again->Button1->Menu, Shared->Menu1);
}

// Each case feeds a definition that the form cannot satisfy. It expects an EReadError whose
// message names the component, the property and the identifier.
TEST(FormDefinition, WhatTheFormCannotBindIsRefusedByName) {
    struct TCase {
        const char* Why;
        std::string Stored;
        const char16_t* Message;
    };
    const TCase Cases[] = {
        {"an unknown method", ButtonDefinition("OnClick", "Button1Clik"),
         u"Method Button1Clik of Button1.OnClick does not exist"},
        {"a method of other parameters", ButtonDefinition("OnClick", "ButtonMove"),
         u"Method ButtonMove does not fit Button1.OnClick"},
        {"an unknown component", ButtonDefinition("Menu", "Menu2"),
         u"Component Menu2 of Button1.Menu does not exist"},
        {"a component of another class", ButtonDefinition("Menu", "Button2"),
         u"Component Button2 does not fit Button1.Menu"},
        {"a component the form does not make",
         std::string(1, char(vaNull)) + Name("TPushButton") + Name("Button9") + char(vaNull) + char(vaNull),
         u"Component Button9 does not exist"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Why);
        // A fresh form is made on the stack for each case, with no owner, so one refused read
        // leaves nothing for the next case.
        TSampleForm Form(nullptr);
        try {
            ReadInto(C.Stored, &Form);
            // Reached only if ReadInto returned normally, and that counts as a failure for the
            // case.
            ADD_FAILURE() << "read without complaint";
        } catch (const EReadError& E) {
            EXPECT_EQ(U8(E.Message()), U8(C.Message));
        }
        // After the refusal, Button1.OnClick is still empty and csLoading is cleared, even though
        // the read stopped partway.
        EXPECT_FALSE(Form.Button1->OnClick);
        EXPECT_FALSE(Form.ComponentState().Contains(csLoading)) << "not left loading";
    }
}

// The support helpers ExpectRoundTrip and ExpectDeclaredDefaults are run over TPushButton's
// published properties, with Form as the owner.
TEST(FormDefinition, EveryPropertyOfAButtonSurvivesTheHelpersRoundTrip) {
    TSampleForm Form(nullptr);
    ExpectRoundTrip(TPushButton::StaticClass(), &Form);
    ExpectDeclaredDefaults(TPushButton::StaticClass(), &Form);
}

// Each field starts at a value that its declaration does not match. BlockSize starts at 6 but
// declares 10, while Ratio and Text declare no default at all.
class TShiftedDefault : public TComponent {
    DECLARE_CLASS(TShiftedDefault, TComponent)
public:
    using TComponent::TComponent;
    int BlockSize = 6;
    double Ratio = 0.5;
    String Text = u"start";

private:
    static void Published(TPublisher<TShiftedDefault>& P) {
        P.Property(u"BlockSize", &TShiftedDefault::BlockSize).Default(10);
        P.Property(u"Ratio", &TShiftedDefault::Ratio);
        P.Property(u"Text", &TShiftedDefault::Text);
    }
};

TEST(FormDefinition, TheDefaultsWalkerFindsValuesADefinitionWouldLose) {
    TComponent Owner(nullptr);
    ::testing::TestPartResultArray Found;
    {
        ::testing::ScopedFakeTestPartResultReporter Catch(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &Found);
        // The fake reporter collects the walker's failures instead of letting them fail this test,
        // so their messages can be checked. It intercepts only failures raised on this thread.
        ExpectDeclaredDefaults(TShiftedDefault::StaticClass(), &Owner);
    }
    std::vector<std::string> Messages;
    for (int I = 0; I < Found.size(); ++I)
        Messages.push_back(Found.GetTestPartResult(I).message());
    const char* Expected[] = {"BlockSize starts at 6 but a definition leaves out 10",
                              "Ratio starts at 0.5 but a definition leaves out 0",
                              "Text starts at start but a definition leaves out (empty)"};
    // Asserted, so the loop below never indexes past Expected.
    ASSERT_EQ(Messages.size(), std::size(Expected));
    for (size_t I = 0; I < Messages.size(); ++I)
        EXPECT_NE(Messages[I].find(Expected[I]), std::string::npos) << Messages[I];
    // What the walker finds is what a round trip loses.
    TShiftedDefault Written(&Owner);
    // A BlockSize of 10 equals the declared default, so the writer leaves it out and the fresh
    // reader keeps its starting 6. The empty Text is likewise left out and reads back as "start".
    Written.BlockSize = 10;
    Written.Text.clear();
    TBytesStream Out;
    TWriter(&Out).WriteProperties(&Written);
    Out.SetPosition(0);
    TShiftedDefault Read(&Owner);
    TReader(&Out).ReadProperties(&Read);
    EXPECT_EQ(Read.BlockSize, 6);
    EXPECT_EQ(Read.Text, u"start");
}

} // namespace

namespace {

// The same values declared as what a new instance holds.
class TDeclaredDefault : public TShiftedDefault {
    DECLARE_CLASS(TDeclaredDefault, TShiftedDefault)
public:
    using TShiftedDefault::TShiftedDefault;

private:
    static void Published(TPublisher<TDeclaredDefault>& P) {
        // Each declared default equals the starting value inherited from TShiftedDefault, so the
        // walker reports nothing and a fresh instance writes no property.
        P.Property(u"BlockSize", &TDeclaredDefault::BlockSize).Default(6);
        P.Property(u"Ratio", &TDeclaredDefault::Ratio).Default(0.5);
        P.Property(u"Text", &TDeclaredDefault::Text).Default(String(u"start"));
    }
};

TEST(FormDefinition, DeclaredTextsAndFloatsAreLeftOutAndTheEmptyOnesKept) {
    TComponent Owner(nullptr);
    ExpectDeclaredDefaults(TDeclaredDefault::StaticClass(), &Owner);
    TDeclaredDefault Fresh(&Owner);
    // When nothing differs from a new instance, only the vaNull that ends the property list is
    // written.
    EXPECT_EQ(WrittenProperties(&Fresh), std::string(1, char(vaNull))) << "nothing differs from a new one";
    TDeclaredDefault Written(&Owner);
    // A Ratio of 0 and an empty Text now differ from the declared defaults. Both are therefore
    // written and come back, rather than falling back to 0.5 and "start".
    Written.Ratio = 0;
    Written.Text.clear();
    TDeclaredDefault Read(&Owner);
    ReadProperties(WrittenProperties(&Written), &Read);
    EXPECT_EQ(Read.Ratio, 0);
    EXPECT_EQ(Read.Text, u"");
}

} // namespace

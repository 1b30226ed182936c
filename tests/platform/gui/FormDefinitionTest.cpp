// A form loaded from its stored definition: the button's click runs the form's method the
// definition names, and the label's FocusControl finds the edit made after it.
#include "StdCtrlsTestSupport.h"

#include "platform/base/Filer.h"
#include "platform/base/Streams.h"

#include <fstream>
#include <memory>
#include <iterator>

namespace {

// Builds Label1, Button1 and Edit1 in that order, so Edit1 comes after Label1 in a stored
// definition. Published lists Button1Click under that name with P, which lets a definition bind to
// it by name.
class TClickForm : public TForm {
    DECLARE_CLASS(TClickForm, TForm)
public:
    explicit TClickForm(TComponent* AOwner) : TForm(AOwner) {
        SetBounds(10, 10, 300, 200);
        Label1 = new TLabel(this);
        Label1->SetName(u"Label1");
        Label1->SetParent(this);
        Button1 = new TButton(this);
        Button1->SetName(u"Button1");
        Button1->SetParent(this);
        Button1->SetBounds(10, 40, 100, 25);
        Edit1 = new TEdit(this);
        Edit1->SetName(u"Edit1");
        Edit1->SetParent(this);
        Edit1->SetBounds(10, 80, 100, 25);
    }
    TLabel* Label1;
    TButton* Button1;
    TEdit* Edit1;
    // Each Sender that Button1Click received, in order. The test checks that one click on the
    // loaded form arrives once, from Button1.
    std::vector<TObject*> Clicks;

    void Button1Click(TObject* Sender) { Clicks.push_back(Sender); }

private:
    static void Published(TPublisher<TClickForm>& P) { P.Method(u"Button1Click", &TClickForm::Button1Click); }
};

std::string FileText(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    // Reads the whole file as raw bytes, so two definitions can be compared byte for byte.
    return std::string(std::istreambuf_iterator<char>(In), {});
}

void SetFileText(const std::string& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
}

// A definition as the designer of the form would have stored it.
void StoreDesignedForm(const String& File) {
    auto Designed = std::make_unique<TClickForm>(nullptr);
    Designed->Button1->SetCaption(u"Press");
    // OnClick is bound by name rather than to a lambda, so the writer can store the method's name
    // in the definition.
    Designed->Button1->OnClick =
        BindMethod(Designed.get(), u"Button1Click", TypeInfo<TNotifyEvent>()).As<TNotifyEvent>();
    Designed->Label1->SetFocusControl(Designed->Edit1);
    TFileStream Out(File, fmCreate);
    TWriter(&Out).WriteComponent(Designed.get());
}

void LoadForm(const String& File, TClickForm* Form) {
    TFileStream In(File, fmOpenRead);
    // Reads into a form that already exists. Its constructor has made the named children, so the
    // reader sets their properties instead of creating them.
    TReader(&In).ReadComponent(Form);
}

} // namespace

TEST(FormDefinitionOnScreen, AClickRunsTheMethodTheDefinitionBinds) {
    TTempFolder Folder;
    StoreDesignedForm(Folder / "click.def");
    auto Form = std::make_unique<TClickForm>(nullptr);
    LoadForm(Folder / "click.def", Form.get());
    EXPECT_EQ(Form->Button1->Caption(), u"Press");
    // Edit1 is read after Label1, so the label's FocusControl is settled only once the rest of the
    // form has been read.
    EXPECT_EQ(Form->Label1->FocusControl(), Form->Edit1) << "a reference to a component read later";
    // Stored again before anyone uses it, the loaded form gives the same definition.
    {
        TFileStream Out(Folder / "again.def", fmCreate);
        TWriter(&Out).WriteComponent(Form.get());
    }
    EXPECT_EQ(FileText(Folder.Sys("again.def")), FileText(Folder.Sys("click.def")));
    Form->Show();
    Pump();
    // (20, 10) lies inside Button1's 100 x 25 bounds.
    Click(Form->Button1, {20, 10});
    EXPECT_EQ(Form->Clicks, std::vector<TObject*>{Form->Button1});
    SaveGrab(Form.get(), Folder, "loaded-form.png");
}

TEST(FormDefinitionOnScreen, AnUnknownMethodIsRefusedByName) {
    TTempFolder Folder;
    StoreDesignedForm(Folder / "click.def");
    std::string Text = FileText(Folder.Sys("click.def"));
    const size_t At = Text.find("Button1Click");
    ASSERT_NE(At, std::string::npos);
    // 12 is the length of "Button1Click". A name of the same length keeps the rest of the text
    // unchanged.
    Text.replace(At, 12, "Button1Clack");
    SetFileText(Folder.Sys("click.def"), Text);
    auto Form = std::make_unique<TClickForm>(nullptr);
    try {
        LoadForm(Folder / "click.def", Form.get());
        ADD_FAILURE() << "loaded without complaint";
    } catch (const EReadError& E) {
        EXPECT_EQ(U8(E.Message()), "Method Button1Clack of Button1.OnClick does not exist");
    }
    // The failed read leaves OnClick unbound.
    EXPECT_FALSE(Form->Button1->OnClick);
}

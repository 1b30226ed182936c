// The layer's floor for the start-up bench: the program's application object and one empty form of
// the main form's client size, shown and left running, started the same way as Morvane. What
// Morvane takes beyond this is its own forms, sketch tree and first paint; what this takes beyond
// the bare window is the layer's start.
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"

int main() {
    Application->Initialize();
    TForm* Form = nullptr;
    Application->CreateForm(Form);
    Form->SetCaption(u"Empty form");
    Form->SetClientWidth(ScaleFromDesign(1111));
    Form->SetClientHeight(ScaleFromDesign(708));
    Application->Run();
    DoneApplication();
    return 0;
}

/*
 * Saves a form's window placement to an app storage under a path and restores it from there.
 * WriteFormPlacementValues takes the window's placement record and stores its show command, flags,
 * screen density and two position texts of four numbers each. Each position text is written twice,
 * under a key suffixed with the screen size and under the plain key, and ReadScreenValue prefers
 * the suffixed one. ReadFormPlacementValues starts from the current record and lays the stored
 * parts over it. It applies the rectangle only when something was found and the density matches,
 * adjusting the form's Position first, and then sets the window state. fpSize and fpLocation
 * govern the rectangle and fpState the show command.
 */
#include "settings/KitPlacement.h"

#include "settings/UtilConvert.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

namespace {

const String ShowCmdKey = u"ShowCmd";
const String FlagsKey = u"Flags";
const String PixelsKey = u"PixelsPerInch";
const String MinMaxPosKey = u"MinMaxPos";
const String NormPosKey = u"NormPos";
const String WordDelims = u", ";

bool OnlyActiveControl(TPlacementOptions Options) {
    // True only for a set holding exactly fpActiveControl; a set holding it together with other
    // options does not count.
    return Options == TPlacementOptions{fpActiveControl};
}

// Nothing of the window is kept: its window is neither built nor painted for the placement.
bool KeepsNoWindowPlace(TPlacementOptions Options) {
    return !Options.Contains(fpState) && !Options.Contains(fpSize) && !Options.Contains(fpLocation);
}

bool IsMainForm(TCustomForm* Form) {
    return Application && Application->MainForm() == Form;
}

bool NoMainFormOrIs(TCustomForm* Form) {
    // True when there is no Application, no main form yet, or the form is the main form.
    return !Application || !Application->MainForm() || Application->MainForm() == Form;
}

// Word N of a position text as a number; Default when missing or not numeric.
int WordValue(const String& Text, int N, int Default) {
    // Words count from 1, split on the characters of WordDelims: "10,20,300,400" gives 300 for
    // word 3, and "10,20" gives Default for word 3.
    return StrToIntDef(WordAt(N, Text, WordDelims), Default);
}

String PositionText(int A, int B, int C, int D) {
    // Comma-separated with no spaces, e.g. "10,20,300,400", the shape WordValue reads back.
    return Format(u"%d,%d,%d,%d", {A, B, C, D});
}

} // namespace

String ScreenSizeSuffix() {
    // E.g. "(1920x1080)" on a 1920 by 1080 screen, so each screen size keeps its own position
    // texts.
    return Format(u"(%dx%d)", {Screen->Width(), Screen->Height()});
}

void WriteScreenValue(TKitCustomAppStorage* Store, const String& KeyPath, const String& Text) {
    // The suffixed key serves this screen size; the plain key holds the last value written on any
    // screen, as a fallback for a size never saved.
    Store->WriteString(KeyPath + ScreenSizeSuffix(), Text);
    Store->WriteString(KeyPath, Text);
}

String ReadScreenValue(TKitCustomAppStorage* Store, const String& KeyPath) {
    const String Suffixed = KeyPath + ScreenSizeSuffix();
    // Empty when neither key is stored, which the reader takes as nothing found.
    return Store->ReadString(Store->ValueStored(Suffixed) ? Suffixed : KeyPath, String());
}

void SetPositionSilently(TCustomForm* Form, TPosition Value) {
    // The form is marked as designing while its Position changes, and the old state is put back on
    // every exit, also when SetPosition raises.
    const TComponentState Old = Form->ComponentState();
    TComponentState Designing = Old;
    Designing.Include(csDesigning);
    Form->SetComponentState(Designing);
    TScopeExit Restore([&] { Form->SetComponentState(Old); });
    Form->SetPosition(Value);
}

void WriteFormPlacementValues(TCustomForm* Form, TKitCustomAppStorage* Store, const String& Path,
                              TPlacementOptions Options) {
    if (OnlyActiveControl(Options) || !Form || !Store) return;
    if (KeepsNoWindowPlace(Options)) return;
    TWindowPlacement Placement;
    GetWindowPlacement(Form->Handle(), &Placement);
    // While the application is minimised, its main form is stored as minimised whatever the form's
    // own record holds.
    if (IsMainForm(Form) && IsApplicationIconic()) Placement.showCmd = SW_SHOWMINIMIZED;
    if (Form->FormStyle() == fsMDIChild && Form->WindowState() == wsMinimized)
        Placement.flags |= WPF_SETMINPOSITION;
    auto Key = [&](const String& Name) { return TKitCustomAppStorage::ConcatPaths({Path, Name}); };
    if (Options.Contains(fpState)) Store->WriteInteger(Key(ShowCmdKey), static_cast<int>(Placement.showCmd));
    // With fpState alone, the show command is all that is stored.
    if (!Options.Contains(fpSize) && !Options.Contains(fpLocation)) return;
    Store->WriteInteger(Key(FlagsKey), static_cast<int>(Placement.flags));
    // Lets reading ignore positions saved at another screen density.
    Store->WriteInteger(Key(PixelsKey), Screen->PixelsPerInch());
    WriteScreenValue(Store, Key(MinMaxPosKey),
                     PositionText(Placement.ptMinPosition.X, Placement.ptMinPosition.Y,
                                  Placement.ptMaxPosition.X, Placement.ptMaxPosition.Y));
    const TRect& R = Placement.rcNormalPosition;
    WriteScreenValue(Store, Key(NormPosKey), PositionText(R.Left, R.Top, R.Right, R.Bottom));
}

void ReadFormPlacementValues(TCustomForm* Form, TKitCustomAppStorage* Store, const String& Path,
                             TPlacementOptions Options) {
    if (OnlyActiveControl(Options) || !Form || !Store) return;
    if (KeepsNoWindowPlace(Options)) return;
    auto Key = [&](const String& Name) { return TKitCustomAppStorage::ConcatPaths({Path, Name}); };
    TWindowPlacement Placement;
    // Parts not read from the store keep the window's current values.
    GetWindowPlacement(Form->Handle(), &Placement);
    // Applying the record must not show a hidden window.
    if (!IsWindowVisible(Form->Handle())) Placement.showCmd = SW_HIDE;

    const bool Size = Options.Contains(fpSize), Location = Options.Contains(fpLocation);
    if (Size || Location) {
        bool Found = false;
        Placement.flags =
            static_cast<UINT>(Store->ReadInteger(Key(FlagsKey), static_cast<int>(Placement.flags)));
        const String MinMax = ReadScreenValue(Store, Key(MinMaxPosKey));
        if (!MinMax.empty()) {
            Found = true;
            // The minimum position follows fpLocation and the maximum position follows fpSize;
            // missing words give 0.
            if (Location) Placement.ptMinPosition = {WordValue(MinMax, 1, 0), WordValue(MinMax, 2, 0)};
            if (Size) Placement.ptMaxPosition = {WordValue(MinMax, 3, 0), WordValue(MinMax, 4, 0)};
        }
        const String Norm = ReadScreenValue(Store, Key(NormPosKey));
        TRect& R = Placement.rcNormalPosition;
        if (!Norm.empty()) {
            Found = true;
            // Example: the stored text is "100,50,500,350" and the form is at 10,20. With both
            // options the rectangle is 100,50,500,350. With fpSize alone it is 10,20,410,320, so
            // the stored 400 by 300 keeps the current place.
            R.Left = Location ? WordValue(Norm, 1, Form->Left()) : Form->Left();
            R.Top = Location ? WordValue(Norm, 2, Form->Top()) : Form->Top();
            if (Size) {
                // The stored size moves with the new left and top.
                R.Right = R.Left + WordValue(Norm, 3, Form->Width()) - WordValue(Norm, 1, Form->Left());
                R.Bottom = R.Top + WordValue(Norm, 4, Form->Height()) - WordValue(Norm, 2, Form->Top());
            } else {
                // With fpLocation alone, the form's current width and height are kept.
                R.Right = R.Left + Form->Width();
                R.Bottom = R.Top + Form->Height();
            }
        }
        if (Found)
            Found = Store->ReadInteger(Key(PixelsKey), Screen->PixelsPerInch()) == Screen->PixelsPerInch();
        // A rectangle with Left not below Right is not applied; e.g. "0,0,0,0" gives Left 0 and
        // Right 0.
        if (Found && R.Left < R.Right) {
            if (!Form->ComponentState().Contains(csDesigning)) {
                const TPosition P = Form->Position();
                // Both options give poDesigned. fpLocation alone turns poDefault into
                // poDefaultSizeOnly and any other value but poDesigned into poDesigned. fpSize
                // alone turns only poDefault into poDefaultPosOnly. At design time Position is
                // left as it is.
                if (Size && Location)
                    SetPositionSilently(Form, poDesigned);
                else if (Location) {
                    if (P == poDefault)
                        SetPositionSilently(Form, poDefaultSizeOnly);
                    else if (P != poDesigned)
                        SetPositionSilently(Form, poDesigned);
                } else if (P == poDefault)
                    SetPositionSilently(Form, poDefaultPosOnly);
            }
            SetWindowPlacement(Form->Handle(), &Placement);
        }
    }

    if (Options.Contains(fpState)) {
        TWindowState State = wsNormal;
        // The state to use when no known show command is stored: maximised for an MDI parent or a
        // normal poDefault form, provided it is the main form or no main form exists.
        if (NoMainFormOrIs(Form) && (Form->FormStyle() == fsMDIForm ||
                                     (Form->FormStyle() == fsNormal && Form->Position() == poDefault)))
            State = wsMaximized;
        // A missing value reads as 0 (SW_HIDE) and, like any unlisted value, keeps the state
        // chosen above.
        switch (Store->ReadInteger(Key(ShowCmdKey), 0)) {
        case SW_SHOWNORMAL:
        case SW_SHOW:
        case SW_RESTORE:
            State = wsNormal;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            State = wsMinimized;
            break;
        case SW_SHOWMAXIMIZED:
            State = wsMaximized;
            break;
        default:
            break;
        }
        if (State == wsMinimized && NoMainFormOrIs(Form)) {
            // The main form minimises the whole program, as its task-bar button does.
            Form->SetWindowState(wsNormal);
            // Posted, so the minimise runs after this returns; Form->Update below is skipped on
            // this path.
            PostMessage(Application->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return;
        }
        Form->SetWindowState(State);
    }
    Form->Update();
}

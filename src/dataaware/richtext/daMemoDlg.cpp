// The memo dialog.
#include "dataaware/richtext/daMemoDlg.h"

#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daIntl.h"
#include "platform/base/Encoding.h"
#include "platform/data/DB.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Questions.h"

// ---- The window -----------------------------------------------------------------------------------

TdaMemoDlg::TdaMemoDlg(TComponent* AOwner) : TForm(AOwner) {
    // Builds every control in code; the user button panel and both user buttons start hidden, and
    // FormShow shows only those that have a caption.
    BuildForm([&] {
        SetName(u"daMemoDlg");
        SetCaption(u"Dialog");
        SetClientWidth(553);
        SetClientHeight(361);
        SetPosition(poScreenCenter);
        SetBorderStyle(Forms::bsSizeable);
        Memo = new TMemo(this);
        Memo->SetName(u"Memo");
        Memo->SetParent(this);
        Memo->SetBounds(6, 6, 533, 300);
        Memo->SetScrollBars(StdCtrls::ssVertical);
        Memo->SetWantTabs(true);
        Memo->SetTabOrder(0);
        UserButtonPanel = new TPanel(this);
        UserButtonPanel->SetName(u"UserButtonPanel");
        UserButtonPanel->SetParent(this);
        UserButtonPanel->SetCaption(String());
        UserButtonPanel->SetBevelInner(bvRaised);
        UserButtonPanel->SetBevelOuter(bvLowered);
        UserButtonPanel->SetVisible(false);
        UserButtonPanel->SetBounds(6, 310, 200, 34);
        UserButton1 = new TButton(this);
        UserButton1->SetName(u"UserButton1");
        UserButton1->SetParent(UserButtonPanel);
        UserButton1->SetBounds(10, 4, 89, 26);
        UserButton1->SetVisible(false);
        UserButton2 = new TButton(this);
        UserButton2->SetName(u"UserButton2");
        UserButton2->SetParent(UserButtonPanel);
        UserButton2->SetBounds(114, 4, 89, 26);
        UserButton2->SetVisible(false);
        // The library's own buttons, so an application's translated captions, glyphs and font
        // style reach this window as they reach the other dialogs.
        OKBtn = daCreateDialogButton(this, 1);
        OKBtn->SetName(u"OKBtn");
        OKBtn->SetTabOrder(1);
        CancelBtn = daCreateDialogButton(this, 2);
        CancelBtn->SetName(u"CancelBtn");
        CancelBtn->SetTabOrder(2);

        // Memo->OnChange is left out here and wired at the end of FormShow, so the text loaded
        // before the window shows does not count as an edit.
        OnShow = [this](TObject* S) { FormShow(S); };
        OnResize = [this](TObject* S) { ResizeControls(S); };
        OnCloseQuery = [this](TObject* S, bool& CanClose) { FormCloseQuery(S, CanClose); };
        Memo->OnKeyDown = [this](TObject* S, Word& Key, TShiftState Shift) { MemoKeyDown(S, Key, Shift); };
        OKBtn->OnClick = [this](TObject* S) { OKBtnClick(S); };
        UserButton1->OnClick = [this](TObject* S) { UserButton1Click(S); };
        UserButton2->OnClick = [this](TObject* S) { UserButton2Click(S); };
    });
}

void TdaMemoDlg::KeyPress(Char& Key) {
    TForm::KeyPress(Key);
    if (Key == VK_ESCAPE) Key = 0; // Escape closes through its key, never as a character
}

void TdaMemoDlg::FormShow(TObject*) {
    // OnShow can fire again for the same window; the layout and flag setup run only on the first
    // show.
    if (init) return;
    init = true;
    changed = false;
    SetKeyPreview(true);
    if (TempFont) Memo->Font()->Assign(TempFont.get());
    SetCaption(TempTitle);
    // When posRect has left and top at 0, the form keeps its screen-centred place and only takes
    // the wanted size, moved by half the size difference: a form 569 wide given W 561 moves right
    // by (569 - 561) / 2 = 4. A zero or negative width or height keeps the design size, and a
    // negative left with a top of 0 or less leaves the bounds alone.
    const int W = posRect.Right - posRect.Left, H = posRect.Bottom - posRect.Top;
    if (posRect.Left == 0 && posRect.Top == 0) {
        if (W > 0 && H > 0) SetBounds(Left() - (W - Width()) / 2, Top() - (H - Height()) / 2, W, H);
    } else if (posRect.Left > 0 || posRect.Top > 0) {
        SetBounds(posRect.Left, posRect.Top, W, H);
    }
    // The user buttons that have a caption, on a panel under the memo.
    int Right = 0;
    // Lays out the captioned buttons from the left, assuming 89-pixel buttons. With both
    // captioned, UserButton1 sits at 10 (Right 99) and UserButton2 at 99 + 15 = 114 (Right 203),
    // so the panel is 213 wide. With only UserButton2 captioned, it sits at 15 and the panel is
    // 114 wide.
    for (TButton* B : {UserButton1, UserButton2}) {
        if (B->Caption().empty()) continue;
        B->SetLeft(Right == 0 ? (B == UserButton1 ? 10 : 15) : Right + 15);
        B->SetVisible(true);
        Right = B->Left() + B->Width();
    }
    if (Right > 0) {
        UserButtonPanel->SetWidth(Right + 10);
        UserButtonPanel->SetVisible(true);
    }
    // Runs after the panel is made visible, because ResizeControls places the panel only when it
    // is visible.
    ResizeControls(this);
    Font()->SetStyle(daGlobalIntl->DialogFontStyle);
    // Form is set before DoInitDialog so the OnInitDialog handler can reach this window through
    // the component. daExecuteMemoDlg clears it again.
    if (CallingComponent) {
        CallingComponent->Form = this;
        CallingComponent->DoInitDialog();
    }
    // Anything the init handler wrote is not counted as a user change, so the close warning and
    // the OK enabling begin only from here.
    Memo->SetModified(false);
    Memo->OnChange = [this](TObject* S) { MemoChange(S); };
}

void TdaMemoDlg::ResizeControls(TObject*) {
    // The gaps are designed at 96 DPI.
    const auto S = [](int V) { return ScaleFromDesign(V); };
    // The vertical frame and caption of the window, plus 53 design pixels kept free for the button
    // row under the memo.
    const int Frame = 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + S(53);
    // The system this library reports draws a wider sizing frame: the memo leaves room for it.
    const bool WideFrame = daIsVistaOrLater();
    const int MemoWidth = std::max(S(40), Width() - (WideFrame ? GetSystemMetrics(SM_CXFRAME) : 0) - S(20));
    const int MemoHeight = std::max(S(20), Height() - Frame - (WideFrame ? GetSystemMetrics(SM_CYFRAME) : 0));
    Memo->SetBounds(S(6), S(6), MemoWidth, MemoHeight);
    // The memo starts at 6, so the buttons sit 11 design pixels below its bottom edge.
    const int ButtonTop = MemoHeight + S(17);
    OKBtn->SetTop(ButtonTop);
    CancelBtn->SetTop(ButtonTop);
    if (UserButtonPanel->Visible()) {
        UserButtonPanel->SetLeft(Memo->Left() - 1);
        UserButtonPanel->SetTop(Memo->Top() + MemoHeight + S(2));
    }
    // In a read-only run only OK shows. It moves to the right end when user buttons fill the left,
    // and is centred under the memo otherwise.
    if (Memo->ReadOnly()) {
        CancelBtn->SetVisible(false);
        if (!UserButton1->Caption().empty() || !UserButton2->Caption().empty())
            OKBtn->SetLeft(Memo->Left() + MemoWidth - OKBtn->Width() - S(25));
        else
            OKBtn->SetLeft(Memo->Left() + (MemoWidth - OKBtn->Width()) / 2);
    } else {
        // In an editable run OK and Cancel are placed side by side at the right, measured from the
        // memo's width.
        OKBtn->SetLeft(MemoWidth - 2 * OKBtn->Width() - S(40));
        CancelBtn->SetLeft(MemoWidth - OKBtn->Width() - S(20));
        CancelBtn->SetVisible(true);
    }
    OKBtn->SetVisible(true);
}

// A modified memo that is closed without OK asks the user first. Yes closes with mrCancel,
// dropping the text, and No keeps the window open. The guard clears OKBtnpressed on every return,
// so the next close attempt is judged afresh.
void TdaMemoDlg::FormCloseQuery(TObject*, bool& CanClose) {
    CanClose = true;
    TScopeExit Cleared([this] { OKBtnpressed = false; });
    if (Memo->Modified() && !OKBtnpressed) {
        if (MessageDlg(daGlobalIntl->UserMessages()->MemoChangesWarning, mtConfirmation,
                       TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes)
            SetModalResult(mrCancel);
        else
            CanClose = false;
    } else if (OKBtnpressed && !allowClose) {
        CanClose = false;
    }
}

void TdaMemoDlg::MemoKeyDown(TObject*, Word& Key, TShiftState Shift) {
    // Ctrl+Enter and F2 act as OK only while OK is enabled, that is after a first edit or in a
    // read-only run. Escape closes with mrCancel, and the close query still asks about unsaved
    // changes.
    if ((Key == VK_RETURN && Shift.Contains(ssCtrl)) || Key == VK_F2) {
        Key = 0;
        if (OKBtn->Enabled()) {
            OKBtnClick(OKBtn);
            SetModalResult(mrOk);
        }
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        SetModalResult(mrCancel);
    }
}

void TdaMemoDlg::MemoChange(TObject*) {
    // The first change enables OK, which daExecuteMemoDlg disabled in editable runs.
    changed = true;
    OKBtn->SetEnabled(true);
}

void TdaMemoDlg::OKBtnClick(TObject*) {
    // Both flags let FormCloseQuery accept this close without the change warning.
    OKBtnpressed = true;
    allowClose = true;
    SetModalResult(mrOk);
}

void TdaMemoDlg::UserButton1Click(TObject*) {
    // The handler gets the window and the memo, so it can read or replace the text while the
    // window is open.
    if (CallingComponent && CallingComponent->OnUserButton1Click)
        CallingComponent->OnUserButton1Click(this, Memo);
}

void TdaMemoDlg::UserButton2Click(TObject*) {
    if (CallingComponent && CallingComponent->OnUserButton2Click)
        CallingComponent->OnUserButton2Click(this, Memo);
}

// ---- Running it -----------------------------------------------------------------------------------

bool daExecuteMemoDlg(TCustomForm* OwnerForm, TdaMemoDialog* Component, bool Editable) {
    // The unique_ptr frees the window when this function returns, whatever the owner passed.
    std::unique_ptr<TdaMemoDlg> Dlg(new TdaMemoDlg(Application));
    if (OwnerForm && OwnerForm->FormStyle() == fsStayOnTop) Dlg->SetFormStyle(fsStayOnTop);
    Dlg->CallingComponent = Component;
    // Runs on every exit, exceptions included, so the component is left with no pointer to the
    // freed window.
    TScopeExit Forget([&] {
        if (Component->Form == Dlg.get()) Component->Form = nullptr;
    });

    TField* Field = nullptr;
    TDataSet* DataSet = Component->DataSource() ? Component->DataSource()->DataSet() : nullptr;
    if (DataSet && !Component->DataField().empty()) Field = DataSet->FieldByName(Component->DataField());
    // A blob that is not a memo holds bytes: its text is theirs by the one rule, and goes back
    // as UTF-8.
    auto* Bytes = dynamic_cast<TBlobField*>(Field);
    // Memo-typed blobs are read and written as strings. Any other blob goes through the byte
    // decoding and encoding.
    if (Bytes &&
        (Bytes->BlobType() == ftMemo || Bytes->BlobType() == ftWideMemo || Bytes->BlobType() == ftFmtMemo))
        Bytes = nullptr;
    if (Field) {
        Dlg->Memo->SetText(Bytes ? DecodeText(Bytes->AsBytes()) : Field->AsString());
        Dlg->Memo->SetSelStart(0);
        // A field that cannot be written makes the run read-only, so OK never tries.
        if (Field->ReadOnly() || !DataSet->CanModify()) Editable = false;
    } else {
        // Without a bound field, the dialog edits the component's own Lines.
        Dlg->Memo->Lines()->Assign(Component->Lines());
    }

    const TdaMemoAttributes A = Component->MemoAttributes();
    Dlg->Memo->SetWordWrap(A.Contains(mWordWrap));
    Dlg->SetBorderStyle(A.Contains(mSizeable) ? Forms::bsSizeable : Forms::bsDialog);
    Dlg->TempFont = std::make_unique<TFont>();
    Dlg->TempFont->Assign(Component->Font());
    Dlg->TempTitle = Component->Caption();
    if (!Editable) {
        Dlg->CancelBtn->SetVisible(false);
        Dlg->Memo->SetReadOnly(true);
    }
    Dlg->posRect =
        TRect(Component->DlgLeft(), Component->DlgTop(), Component->DlgLeft() + Component->DlgWidth(),
              Component->DlgTop() + Component->DlgHeight());
    // An explicit position turns off screen centring so the place that FormShow applies is not
    // overridden.
    if (Dlg->posRect.Left > 0 || Dlg->posRect.Top > 0) Dlg->SetPosition(poDefault);
    Dlg->UserButton1->SetCaption(Component->UserButton1Caption());
    Dlg->UserButton2->SetCaption(Component->UserButton2Caption());
    // OK starts disabled so that an unchanged text cannot be confirmed.
    if (Editable) Dlg->OKBtn->SetEnabled(false);

    bool Ok = false;
    {
        // DoCloseDialog runs even if ShowModal throws, and it runs before the Forget guard, while
        // Component->Form still points to the window.
        TScopeExit Closed([&] { Component->DoCloseDialog(); });
        Ok = Dlg->ShowModal() == mrOk;
    }
    if (Ok && Editable) {
        if (Field) {
            // Puts the dataset into edit mode only when it is not already editing or inserting.
            // Nothing here posts the record.
            if (DataSet->State() != dsEdit && DataSet->State() != dsInsert) DataSet->Edit();
            if (Bytes)
                Bytes->SetAsBytes(EncodeTextBytes(Dlg->Memo->Text()));
            else
                Field->SetAsString(Dlg->Memo->Text());
        } else {
            Component->Lines()->Assign(Dlg->Memo->Lines());
        }
    }
    return Ok;
}

// ---- The component --------------------------------------------------------------------------------

TdaMemoDialog::TdaMemoDialog(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()), FDataLink(std::make_unique<TFieldDataLink>()),
      FLines(std::make_unique<TStringList>()) {}

TdaMemoDialog::~TdaMemoDialog() = default;

void TdaMemoDialog::SetDataSource(TDataSource* Value) {
    // Asks to be told when the data source is freed, so Notification can drop it from the link.
    if (Value) Value->FreeNotification(this);
    FDataLink->SetDataSource(Value);
}

void TdaMemoDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
        FDataLink->SetDataSource(nullptr);
}

void TdaMemoDialog::DoInitDialog() {
    // Both hooks pass Form, which is the open window during a run and null outside one.
    if (OnInitDialog) OnInitDialog(Form);
}

void TdaMemoDialog::DoCloseDialog() {
    if (OnCloseDialog) OnCloseDialog(Form);
}

bool TdaMemoDialog::Execute() {
    // Takes the active form so that a stay-on-top form gets a stay-on-top dialog. mViewOnly makes
    // the run read-only.
    return daExecuteMemoDlg(Screen ? Screen->ActiveForm() : nullptr, this,
                            !FMemoAttributes.Contains(mViewOnly));
}

void TdaMemoDialog::Published(TPublisher<TdaMemoDialog>& P) {
    using T = TdaMemoDialog;
    P.Property(u"DataSource", &T::DataSource, &T::SetDataSource);
    P.Property(u"DataField", &T::DataField, &T::SetDataField);
    P.Property(u"Font", &T::Font, &T::SetFont);
    // The default matches the initial FMemoAttributes value, mSizeable and mWordWrap.
    P.Property(u"MemoAttributes", &T::MemoAttributes, &T::SetMemoAttributes)
        .Default(TdaMemoAttributes{mSizeable, mWordWrap});
    P.Property(u"Caption", &T::Caption, &T::SetCaption);
    P.Property(u"Lines", &T::Lines, &T::SetLines);
    P.Property(u"DlgLeft", &T::DlgLeft, &T::SetDlgLeft).Default(0);
    P.Property(u"DlgTop", &T::DlgTop, &T::SetDlgTop).Default(0);
    P.Property(u"DlgWidth", &T::DlgWidth, &T::SetDlgWidth);
    P.Property(u"DlgHeight", &T::DlgHeight, &T::SetDlgHeight);
    P.Property(u"OnInitDialog", &T::OnInitDialog);
    P.Property(u"OnCloseDialog", &T::OnCloseDialog);
    P.Property(u"OnUserButton1Click", &T::OnUserButton1Click);
    P.Property(u"OnUserButton2Click", &T::OnUserButton2Click);
    P.Property(u"UserButton1Caption", &T::UserButton1Caption, &T::SetUserButton1Caption);
    P.Property(u"UserButton2Caption", &T::UserButton2Caption, &T::SetUserButton2Caption);
}

/*
 * Reads a picture out of a graphic blob field and shows it in a control that reloads it on every
 * data change its field data link reports. daReadBlobPicture opens a read blob stream from the
 * field's dataset, skips an 8-byte header only when all three header parts match, and lets the
 * bitmap decode the rest. DataChange copies a successful result into the owned bitmap, or empties
 * it, and invalidates. Paint fills the client area, draws the optional single border and centres
 * the bitmap, shrunk with its proportions kept. A free notification on the data source lets its
 * removal detach the link.
 */
#include "dataaware/edits/DBImage.h"

#include "platform/base/Streams.h"

#include <cstdint>
#include <cstring>

bool daReadBlobPicture(TField* Field, TBitmap& Bitmap) {
    try {
        TDataSet* DS = Field ? Field->DataSet() : nullptr;
        if (!DS || Field->IsNull()) return false;
        std::unique_ptr<TStream> S = DS->CreateBlobStream(Field, bmRead);
        if (!S) return false;
        const Int64 Size = S->Size();
        if (Size <= 0) return false;
        // Only a blob of at least 8 bytes can carry the header; a shorter one goes to the loader
        // from its first byte.
        if (Size > 7) {
            Byte Head[8];
            S->ReadBuffer(Head, 8);
            const unsigned A = Head[0] | (Head[1] << 8), B = Head[2] | (Head[3] << 8);
            std::uint32_t Len;
            std::memcpy(&Len, Head + 4, 4);
            // The two words are read little-endian, and the length is copied in host byte order.
            // Any mismatch rewinds the stream, so the loader sees every byte. For example, a
            // 108-byte blob starting 1, 256, 100 is decoded from byte 8.
            if (!(A == 1 && B == 256 && Int64(Len) == Size - 8)) S->SetPosition(0);
        }
        Bitmap.LoadFromStream(S.get());
        return Bitmap.Width() > 0 && Bitmap.Height() > 0;
    } catch (const Exception&) {
        return false;
    }
}

TDBImage::TDBImage(TComponent* AOwner)
    : TCustomControl(AOwner), FDataLink(std::make_unique<TFieldDataLink>()),
      FPicture(std::make_unique<TBitmap>()) {
    SetWidth(105);
    SetHeight(105);
    SetColor(clWindow);
    SetTabStop(true);
    SetControlStyle(ControlStyle().Include(csReplicatable));
    // The lambda captures this; the destructor clears it so the link cannot call back into a
    // control being destroyed.
    FDataLink->OnDataChange = [this] { DataChange(); };
}

TDBImage::~TDBImage() {
    FDataLink->OnDataChange = nullptr;
}

void TDBImage::SetDataSource(TDataSource* Value) {
    // The free notification moves from the old source to the new one, so Notification only hears
    // about the source in use.
    if (TDataSource* Old = FDataLink->DataSource()) Old->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TDBImage::SetDataField(const String& Value) {
    FDataLink->SetFieldName(Value);
}

void TDBImage::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    Invalidate();
}

void TDBImage::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

void TDBImage::DataChange() {
    // Decoding goes into a local bitmap, so a failed load never leaves a half-read picture on
    // show.
    TBitmap Read;
    if (daReadBlobPicture(Field(), Read))
        FPicture->Assign(&Read);
    else
        FPicture->Assign(nullptr);
    Invalidate();
}

void TDBImage::Paint() {
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    if (FBorderStyle == Controls::bsSingle) {
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect(R);
        R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    }
    const int PW = FPicture->Width(), PH = FPicture->Height();
    if (PW <= 0 || PH <= 0 || R.Width() <= 0 || R.Height() <= 0) return;
    // Whole and undistorted: scaled down (never up) to fit, in the middle.
    int W = PW, H = PH;
    if (W > R.Width() || H > R.Height()) {
        // A 64-bit cross-multiplied aspect test picks the bounding side. For example, 200x100 in a
        // 100x100 area gives 200*100 > 100*100, so W = 100 and H = 50.
        if (Int64(PW) * R.Height() > Int64(PH) * R.Width()) {
            W = R.Width();
            H = std::max(1, int(Int64(PH) * W / PW));
        } else {
            H = R.Height();
            W = std::max(1, int(Int64(PW) * H / PH));
        }
    }
    // Integer halving centres the picture; an odd leftover pixel falls on the right or bottom.
    const int X = R.Left + (R.Width() - W) / 2, Y = R.Top + (R.Height() - H) / 2;
    C->StretchDraw(TRect(X, Y, X + W, Y + H), FPicture.get());
}

void TDBImage::Published(TPublisher<TDBImage>& P) {
    P.Property(u"TabStop", &TDBImage::TabStop, &TDBImage::SetTabStop).Default(true);
    P.Property(u"DataSource", &TDBImage::DataSource, &TDBImage::SetDataSource);
    P.Property(u"DataField", &TDBImage::DataField, &TDBImage::SetDataField);
    P.Property(u"BorderStyle", &TDBImage::BorderStyle, &TDBImage::SetBorderStyle).Default(Controls::bsSingle);
}

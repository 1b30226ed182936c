#pragma once
// The picture of a graphic (blob) field: read from the field whenever the record changes, in any
// format the toolkit reads, and shown whole in the control, scaled down to fit and centred.

#include "platform/data/DB.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"

#include <memory>

// The picture of a blob: after the 8-byte header (1, 256, length) that graphic fields may carry,
// or the bytes as they stand. False (Bitmap empty or left as read) when the bytes are no picture.
bool daReadBlobPicture(TField* Field, TBitmap& Bitmap);

class TDBImage : public TCustomControl {
    DECLARE_CLASS(TDBImage, TCustomControl)
public:
    explicit TDBImage(TComponent* AOwner);
    ~TDBImage() override;

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    const String& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const String& Value);
    TField* Field() const { return FDataLink->Field(); }
    // The picture shown: the field's, empty when the field holds none.
    TBitmap* Picture() const { return FPicture.get(); }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

protected:
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DataChange();

private:
    std::unique_ptr<TFieldDataLink> FDataLink;
    std::unique_ptr<TBitmap> FPicture;
    TBorderStyle FBorderStyle = Controls::bsSingle;
    static void Published(TPublisher<TDBImage>& P);
};

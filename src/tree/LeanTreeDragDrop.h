#pragma once
// The tree's side of data exchange: its data object (the tree's formats, each rendered by the
// tree when a reader asks), its drag manager (the drop target of its window and the source's
// side of a drag), and the picture of the dragged nodes that follows the pointer.

#include "platform/gui/DragDrop.h"
#include "platform/gui/Graphics.h"
#include "tree/LeanTreeTypes.h"

#include <memory>
#include <vector>

class TBaseLeanTree;
class TBitmap;

// Carries a tree's nodes in every format the tree offers. Made for the clipboard, it cancels the
// tree's pending cut or copy when it goes, unless the tree is flushing the clipboard.
class TLTDataObject : public TDataObject {
public:
    TLTDataObject(TBaseLeanTree* AOwner, bool ForClipboard);
    ~TLTDataObject() override;
    TBaseLeanTree* Owner() const { return FOwner; }
    bool ForClipboard() const { return FForClipboard; }
    // "Lean Tree Reference" is answered to every reader and listed to none.
    bool HasFormat(TClipboardFormat Format) override;
    TBytes GetData(TClipboardFormat Format) override;

protected:
    TBytes RenderFormat(TClipboardFormat Format) override;

private:
    TBaseLeanTree* FOwner;
    bool FForClipboard;
};

// The tree's interface to its drag manager: the drop target of the tree's window.
class ILTDragManager : public IDropTarget {
public:
    virtual void ForceDragLeave() = 0;
    virtual TDataObjectRef CurrentDataObject() = 0;
    virtual TBaseLeanTree* SourceTree() = 0;
    virtual bool HasDropTargetHelper() = 0;
    virtual bool IsDropTarget() = 0;
};
using TLTDragManagerRef = std::shared_ptr<ILTDragManager>;

class TLTDragManager : public ILTDragManager, public IDropSource {
public:
    explicit TLTDragManager(TBaseLeanTree* AOwner);
    ~TLTDragManager() override;

    void ForceDragLeave() override;
    TDataObjectRef CurrentDataObject() override;
    TBaseLeanTree* SourceTree() override { return FDragSource; }
    // The system shows the drag's picture over every window on this platform.
    bool HasDropTargetHelper() override { return true; }
    bool IsDropTarget() override { return FIsDropTarget; }

    HRESULT DragEnter(const TDataObjectRef& DataObject, int KeyState, TPoint Pt, int& Effect) override;
    HRESULT DragOver(int KeyState, TPoint Pt, int& Effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(const TDataObjectRef& DataObject, int KeyState, TPoint Pt, int& Effect) override;

    // The source's side: the cursors are the system's; a drag goes on while a button is held.
    HRESULT GiveFeedback(int Effect) override;
    HRESULT QueryContinueDrag(bool EscapePressed, int KeyState) override;

    // The owner goes first: the manager stops calling it.
    void Detach() { FOwner = nullptr; }

private:
    TBaseLeanTree* FOwner;
    TBaseLeanTree* FDragSource = nullptr;
    bool FIsDropTarget = false;
    TDataObjectRef FDataObject;
};

DECLARE_ENUM(TLTDragMoveRestriction, Byte, dmrNone, dmrHorizontalOnly, dmrVerticalOnly)
DECLARE_ENUM(TLTDragImageState, Byte, disHidden, disInDrag, disPrepared, disSystemSupport)
using TLTDragImageStates = TSet<TLTDragImageState>;

// The rectangles of a move of the picture by (DX, DY) (the last position minus the new one):
// the parts of the old area to restore and of the new area to capture, each left, top, width
// and height; an unused one is empty.
struct TDragRectangles {
    TRect Clip, Scroll;
    TRect RestoreVertical, RestoreHorizontal;
    TRect CaptureVertical, CaptureHorizontal;
};
TDragRectangles ComputeDragRectangles(int W, int H, int DX, int DY);

// The translucent picture of the dragged nodes. It fades out from its centre towards its edges;
// pixels of the colour key are not shown at all. Given a data object, the system shows it during
// its drag (SystemPicture); without one (the library's own drag, a column of the header), the
// picture is composed here over what the screen shows beneath it and shown in a window of its own
// that follows the pointer.
class TLTDragImage {
public:
    explicit TLTDragImage(TBaseLeanTree* AOwner);
    ~TLTDragImage();

    // DragImage in screen coordinates at ImagePosition; HotSpot the pointer's screen position.
    void PrepareDrag(TBitmap* DragImage, TPoint ImagePosition, TPoint HotSpot,
                     const TDataObjectRef& DataObject);
    bool DragTo(TPoint P, bool ForceRepaint);
    void ShowDragImage();
    void HideDragImage();
    void EndDrag();
    TRect GetDragImageRect() const;
    bool WillMove(TPoint P) const;
    bool Visible() const;
    // Tree repainted R (its client coordinates): the part of it beneath the picture is taken
    // into the picture's background from the tree's own painting (with CaptureNCArea its header
    // too); with ReshowDragImage the picture is composed and shown anew.
    void RecaptureBackground(TBaseLeanTree* Tree, TRect R, bool CaptureNCArea, bool ReshowDragImage);

    // The picture as the system shows it: the nodes with the fading alpha and the transparency.
    TBitmap* SystemPicture() const { return FSystemPicture.get(); }
    // The picture as its window shows it: the background blended with the nodes (while prepared).
    TBitmap* ComposedPicture() const { return FAlphaImage.get(); }
    // The picture's alpha for each pixel of Source, as BuildAlphaMask gives it (W * H values).
    std::vector<Byte> BuildAlphaMask(TBitmap* Source) const;

    Byte Transparency() const { return FTransparency; }
    void SetTransparency(Byte Value) { FTransparency = Value; }
    int PreBlendBias() const { return FPreBlendBias; }
    void SetPreBlendBias(int Value) { FPreBlendBias = Value; }
    int PostBlendBias() const { return FPostBlendBias; }
    void SetPostBlendBias(int Value) { FPostBlendBias = Value; }
    bool Fade() const { return FFade; }
    void SetFade(bool Value) { FFade = Value; }
    TLTDragMoveRestriction MoveRestriction() const { return FRestriction; }
    void SetMoveRestriction(TLTDragMoveRestriction Value) { FRestriction = Value; }
    TColor ColorKey() const { return FColorKey; }
    void SetColorKey(TColor Value) { FColorKey = Value; }
    TLTDragImageStates States() const { return FStates; }
    TPoint ImagePosition() const { return FImagePosition; }

private:
    TBaseLeanTree* FOwner;
    std::unique_ptr<TBitmap> FBackImage;  // what the screen shows beneath the picture
    std::unique_ptr<TBitmap> FAlphaImage; // the background with the nodes blended over it
    std::unique_ptr<TBitmap> FDragImage;  // the nodes, their alpha the fade of the mask
    std::unique_ptr<TBitmap> FSystemPicture;
    std::unique_ptr<TDragPictureWindow> FWindow;
    TPoint FImagePosition;
    TPoint FLastPosition;
    Byte FTransparency = 128;
    int FPreBlendBias = 0;
    int FPostBlendBias = 0;
    bool FFade = false;
    TLTDragMoveRestriction FRestriction = dmrNone;
    TColor FColorKey = clNone;
    TLTDragImageStates FStates;

    void CaptureBackground(const TRect& Part);
    void ComposeAndShowDragImage();
};

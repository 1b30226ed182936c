// Where a form of the library opens.
#include "dataaware/foundation/daFormPosition.h"

// All four values are copied only when the source is a TdaFormPosition; any other source leaves
// this position unchanged.
void TdaFormPosition::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TdaFormPosition*>(Source)) {
        Left = S->Left;
        Top = S->Top;
        Width = S->Width;
        Height = S->Height;
    }
}

// Each value is published with a default of 0, the value that leaves placement or size to the
// form.
void TdaFormPosition::Published(TPublisher<TdaFormPosition>& P) {
    P.Property(u"Left", &TdaFormPosition::Left).Default(0);
    P.Property(u"Top", &TdaFormPosition::Top).Default(0);
    P.Property(u"Width", &TdaFormPosition::Width).Default(0);
    P.Property(u"Height", &TdaFormPosition::Height).Default(0);
}

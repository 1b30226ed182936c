#pragma once
// Where a form of the library opens: left, top, width and height in pixels; a value below 1
// leaves that one to the form (centred, its computed size).

#include "platform/base/Persistent.h"

class TdaFormPosition : public TPersistent {
    DECLARE_CLASS(TdaFormPosition, TPersistent)
public:
    int Left = 0, Top = 0, Width = 0, Height = 0;
    // From another position; other sources are passed over.
    void Assign(TPersistent* Source) override;

private:
    static void Published(TPublisher<TdaFormPosition>& P);
};

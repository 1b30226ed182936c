#pragma once
// A dataset that keeps its own "ControlType" list, as the library's own datasets do.
#include "platform/base/Lists.h"
#include "platform/data/MemDataSet.h"

class TTypedDataSet : public TMemDataSet {
    DECLARE_CLASS(TTypedDataSet, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    TStringList Types;
    TStringList* ControlType() { return &Types; }

private:
    static void Published(TPublisher<TTypedDataSet>& P) {
        P.Property(u"ControlType", &TTypedDataSet::ControlType);
    }
};

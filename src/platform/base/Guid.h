#pragma once
// Globally unique identifiers in the layout of the platform the programs come from.

#include "platform/base/Types.h"

struct TGUID {
    Cardinal D1 = 0;
    Word D2 = 0;
    Word D3 = 0;
    Byte D4[8] = {};
    friend bool operator==(const TGUID&, const TGUID&) = default;
};

// The interface every interface of an object derives from: an object asked for it answers itself.
inline constexpr TGUID IID_IInterface{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

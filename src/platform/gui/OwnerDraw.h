#pragma once
// The state an owner-drawn item (list box line, menu item) is painted in.

#include "platform/base/Set.h"
#include "platform/base/TypeInfo.h"

DECLARE_ENUM(TOwnerDrawStateItem, Byte, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault,
             odHotLight, odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;

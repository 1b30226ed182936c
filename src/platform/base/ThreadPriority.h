#pragma once
// Thread priorities as components store them, and their application to a running thread.

#include "platform/base/TypeInfo.h"

DECLARE_ENUM(TThreadPriority, Byte, tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical)

// Gives the thread with the kernel id Thread the niceness Priority stands for, counted from the
// process's own (tpNormal: the same). Ordinary users may lower a thread but not raise it: a
// refused change leaves the thread as it was and answers false. A thread at tpIdle also runs in the
// shortest turns the kernel allows, where it lets a thread choose, so that it gives way at once.
bool ApplyThreadPriority(Cardinal Thread, TThreadPriority Priority);

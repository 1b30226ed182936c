#pragma once
// Requests from outside to end the process.

#include <functional>

// A request from outside to end the process (SIGTERM, SIGHUP: a logout, a kill) no longer ends it
// at once: Handler runs through the main thread's queue (as TThread::Queue runs a method), once
// per request, so that the program can end in order. A later call replaces the handler.
void OnTerminationRequest(std::function<void()> Handler);

#pragma once
// The standard library's regular expressions, for tests that check a text against a pattern.
// g++ 12 at -O1 with the sanitizers warns that the automaton's moved states "may be used
// uninitialized" inside the library's own std::function: a known false positive of the compiler,
// silenced for this header alone.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

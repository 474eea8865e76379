#pragma once
// A broken promise of a parser is a finding like a crash: print what was expected and abort, so
// libFuzzer keeps the input that showed it.
#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition, what)                                                    \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "fuzz: %s (%s, %s:%d)\n", what, #condition, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

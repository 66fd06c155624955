// Shared by the fuzz targets: a property that must hold on every input. A violation prints what
// failed and aborts, which libFuzzer records as a finding together with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                         \
  do {                                                                                           \
    if (!(cond)) {                                                                               \
      std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #cond);        \
      std::abort();                                                                              \
    }                                                                                            \
  } while (0)

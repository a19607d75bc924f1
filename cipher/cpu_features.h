#pragma once

// Whether the loops that take 32 characters at a time may use AVX2.
//
// They do where the processor has it, unless the environment variable BRELIX_NO_AVX2 is set:
// the tests run once more with it set, so that the plain loops, the only ones on processors
// without AVX2, are checked on this machine too.

#include <cstdlib>

namespace brelix {

inline bool useAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx2 =
      __builtin_cpu_supports("avx2") && std::getenv("BRELIX_NO_AVX2") == nullptr;
  return avx2;
#else
  return false;
#endif
}

}  // namespace brelix

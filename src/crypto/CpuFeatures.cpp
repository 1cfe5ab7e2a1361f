// SPDX-License-Identifier: GPL-3.0-or-later
// Run-time detection of the instruction set extensions and the TAMREL_PORTABLE switch.
#include "crypto/CpuFeatures.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tamrel::crypto {

namespace {

// All flags stay false on processors other than x86 and when CPUID leaf 1 is unavailable.
CpuFeatures Detect() {
  CpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  const bool pclmul = (ecx & bit_PCLMUL) != 0;
  // Without leaf 7, ebx is cleared so that sha and mulx stay false.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) ebx = 0;
  features.sha = ssse3 && sse41 && (ebx & bit_SHA) != 0;
  features.pclmul = sse41 && pclmul;
  // Both BMI2 and ADX are required.
  features.mulx = (ebx & bit_BMI2) != 0 && (ebx & bit_ADX) != 0;
#endif
  return features;
}

// Any nonempty value other than "0", such as "1" or "no", asks for the portable paths.
bool PortableRequested() {
  const char* value = std::getenv("TAMREL_PORTABLE");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

const CpuFeatures& DetectedCpuFeatures() {
  // The function-local static runs Detect once, on the first call, with thread-safe
  // initialization.
  static const CpuFeatures detected = Detect();
  return detected;
}

const CpuFeatures& ActiveCpuFeatures() {
  // The choice is fixed on the first call, so a later change to TAMREL_PORTABLE has no effect.
  static const CpuFeatures active = PortableRequested() ? CpuFeatures{} : DetectedCpuFeatures();
  return active;
}

}  // namespace tamrel::crypto

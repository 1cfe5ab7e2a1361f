// SPDX-License-Identifier: GPL-3.0-or-later
// Which instruction set extensions the fast paths of the primitives may use: found once at
// run time, and all switched off when the environment variable TAMREL_PORTABLE is set to
// anything but "0" or the empty string (the portable code then runs everywhere).
#pragma once

namespace tamrel::crypto {

struct CpuFeatures {
  bool sha = false;     // SHA extensions with SSE4.1 and SSSE3: SHA-1 compression
  bool pclmul = false;  // carry-less multiplication with SSE4.1: CRC-32 folding
  bool mulx = false;    // BMI2 and ADX: multi-precision products
};

// The features the fast paths use in this process.
const CpuFeatures& ActiveCpuFeatures();

// What the processor offers, whatever TAMREL_PORTABLE says (tests compare both paths).
const CpuFeatures& DetectedCpuFeatures();

}  // namespace tamrel::crypto

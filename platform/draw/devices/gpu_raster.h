#pragma once
// Where the software device's quads land: vertex positions and texture
// coordinates snapped to pixel and texel edges, the texel each pixel of a
// scaled or mirrored span samples (at pixel centres, wrapping), and, for
// quads that are not axis-aligned, the triangle rasteriser (cGpuDevice::
// DrawTriangle, in gpu_raster.cpp).

#include <cfloat>
#include <cmath>
#include <vector>

// The integer nearest s when s lies within tolerance of it and inside
// ±nLimit (at most 2^50); NaN never snaps. Every quad snaps eight values:
// adding and taking away 1.5 * 2^52 rounds in two additions where the
// conversions to an integer and back take a long chain. It rounds ties to
// even, but a tie lies half a unit from both neighbours, never within
// tolerance. Arithmetic in a wider format than double would not round at
// all: such targets convert.
inline bool GpuSnapNearest(double s, double tolerance, double nLimit, int* pOut) {
  if (!(std::fabs(s) < nLimit)) return false;
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  constexpr double kRound = 6755399441055744.0;
  const double r = (s + kRound) - kRound;
#else
  const double r = static_cast<double>(static_cast<long long>(s + (s < 0 ? -0.5 : 0.5)));
#endif
  if (std::fabs(s - r) > tolerance) return false;
  *pOut = static_cast<int>(r);
  return true;
}

// Integer source coordinate of a texture coordinate when it names a texel
// edge exactly (within float rounding).
inline bool GpuSnapTexel(float uv, int nSize, int* pOut) {
  return GpuSnapNearest(static_cast<double>(uv) * nSize, 1e-3, 1e9, pOut);
}

// Whether a vertex position is a pixel edge (n - 0.5). Positions far off the
// target go to the triangle rasteriser, which clips them without spans the
// size of the quad.
inline bool GpuSnapEdge(float p, int* pOut) {
  return GpuSnapNearest(static_cast<double>(p) + 0.5, 1e-4, 1 << 24, pOut);
}

// v wrapped into 0 .. n - 1.
inline int GpuWrap(int v, int n) {
  if (static_cast<unsigned>(v) < static_cast<unsigned>(n)) return v;
  v %= n;
  return v < 0 ? v + n : v;
}

// The wrapped texel under texture coordinate t (texel 0 for coordinates too
// large to name one).
int GpuTexelIndex(double t, int nSize);

// Texel index for destination columns kFirst .. kFirst + nCount - 1 of a span
// of nDst pixels mapped onto source texels s0..s1 (s1 < s0 mirrors),
// sampling at pixel centres.
void GpuMapSpan(int s0, int s1, int nDst, int nTexSize, int kFirst, int nCount,
                std::vector<int>& out);

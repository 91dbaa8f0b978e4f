#include "platform/draw/pixels/pixel_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace pixel_rows_detail {

__attribute__((target("avx2"))) int CopyAlphaRunAvx2(uint32_t* d, const uint32_t* s, int n,
                                                     bool bStream) {
  const __m256i vFull = _mm256_set1_epi32(255);
  const __m256i vZero = _mm256_setzero_si256();
  int k = 0;
  for (; k + 32 <= n; k += 32) {
    const __m256i* p = reinterpret_cast<const __m256i*>(s + k);
    if (bStream) _mm_prefetch(reinterpret_cast<const char*>(s + k + 64), _MM_HINT_NTA);
    __m256i v[4] = {_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1), _mm256_loadu_si256(p + 2),
                    _mm256_loadu_si256(p + 3)};
    __m256i* q = reinterpret_cast<__m256i*>(d + k);
    __m256i all = _mm256_and_si256(_mm256_and_si256(v[0], v[1]), _mm256_and_si256(v[2], v[3]));
    if (_mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(all, 24), vFull))) == 0xFF) {
      for (int i = 0; i < 4; ++i) {
        if (bStream)
          _mm256_stream_si256(q + i, v[i]);
        else
          _mm256_storeu_si256(q + i, v[i]);
      }
      continue;
    }
    // Texels either opaque or fully transparent: the alpha's top bit picks.
    __m256i ok = _mm256_set1_epi32(-1);
    for (int i = 0; i < 4; ++i) {
      __m256i a = _mm256_srli_epi32(v[i], 24);
      ok = _mm256_and_si256(
          ok, _mm256_or_si256(_mm256_cmpeq_epi32(a, vZero), _mm256_cmpeq_epi32(a, vFull)));
    }
    if (_mm256_movemask_ps(_mm256_castsi256_ps(ok)) != 0xFF) break;
    for (int i = 0; i < 4; ++i) {
      __m256i pick = _mm256_srai_epi32(v[i], 31);
      _mm256_storeu_si256(q + i, _mm256_blendv_epi8(_mm256_loadu_si256(q + i), v[i], pick));
    }
  }
  return k;
}

namespace {

__attribute__((target("avx2"))) inline __m256i Mul255x16(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

}  // namespace

// The same lane arithmetic as BlendSourceAlpha4, eight pixels at a time.
__attribute__((target("avx2"))) int BlendAlphaRunAvx2(uint32_t* d, const uint32_t* s, int n,
                                                      uint32_t dwForce) {
  const __m256i zero = _mm256_setzero_si256(), v255 = _mm256_set1_epi16(255);
  const __m256i vForce = _mm256_set1_epi32(static_cast<int>(dwForce));
  const __m256i vFull = _mm256_set1_epi32(255);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
    const __m256i a = _mm256_srli_epi32(c, 24);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, vFull))) == 0xFF) {
      if (k > 0) break;
      // Stored without reading the pixels (a target being streamed is not
      // in the cache).
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), c);
      continue;
    }
    const __m256i transparent = _mm256_cmpeq_epi32(a, zero);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(transparent)) == 0xFF) continue;
    __m256i* q = reinterpret_cast<__m256i*>(d + k);
    const __m256i p = _mm256_loadu_si256(q);
    const __m256i cl = _mm256_unpacklo_epi8(c, zero), ch = _mm256_unpackhi_epi8(c, zero);
    const __m256i pl = _mm256_unpacklo_epi8(p, zero), ph = _mm256_unpackhi_epi8(p, zero);
    const __m256i al = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(cl, 0xFF), 0xFF);
    const __m256i ah = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(ch, 0xFF), 0xFF);
    const __m256i rl =
        _mm256_add_epi16(Mul255x16(cl, al), Mul255x16(pl, _mm256_sub_epi16(v255, al)));
    const __m256i rh =
        _mm256_add_epi16(Mul255x16(ch, ah), Mul255x16(ph, _mm256_sub_epi16(v255, ah)));
    _mm256_storeu_si256(
        q, _mm256_or_si256(_mm256_packus_epi16(rl, rh), _mm256_andnot_si256(transparent, vForce)));
  }
  return k;
}

namespace {

// BlendSourceAlpha on the eight pixels at d whose texels are c, the lanes
// not in `lanes` left as they are (masked loads and stores for the end of a
// row). Groups whose texels are all opaque or all transparent need no
// pixel; texels that are each opaque or transparent pick, lane by lane,
// between texel and pixel; only partial alpha takes the arithmetic.
template <bool bMasked>
__attribute__((target("avx2"))) inline __m256i Load8(const uint32_t* p, __m256i lanes) {
  if constexpr (bMasked)
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), lanes);
  else
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <bool bMasked>
__attribute__((target("avx2"))) inline void Store8(uint32_t* p, __m256i lanes, __m256i v) {
  if constexpr (bMasked)
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), lanes, v);
  else
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// BlendSourceAlpha on the eight pixels at d whose texels are c; with bMasked
// only the lanes in `lanes` are read and written (the end of a row). Groups
// whose texels are all opaque or all transparent need no pixel; texels that
// are each opaque or transparent pick, lane by lane, between texel and
// pixel; only partial alpha takes the arithmetic.
template <bool bMasked>
__attribute__((target("avx2"))) inline void BlendGroup8(uint32_t* d, __m256i c, __m256i lanes,
                                                        __m256i vForce) {
  const __m256i zero = _mm256_setzero_si256(), v255 = _mm256_set1_epi16(255);
  const __m256i a = _mm256_srli_epi32(c, 24);
  const __m256i full = _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255));
  const __m256i transparent = _mm256_cmpeq_epi32(a, zero);
  const int nFull = _mm256_movemask_ps(_mm256_castsi256_ps(full));
  const int nTransparent = _mm256_movemask_ps(_mm256_castsi256_ps(transparent));
  if (nFull == 0xFF) {
    Store8<bMasked>(d, lanes, c);
    return;
  }
  if (nTransparent == 0xFF) return;
  if ((nFull | nTransparent) == 0xFF) {
    if constexpr (bMasked)
      Store8<true>(d, _mm256_and_si256(lanes, full), c);
    else
      Store8<false>(d, lanes, _mm256_blendv_epi8(Load8<false>(d, lanes), c, full));
    return;
  }
  const __m256i p = Load8<bMasked>(d, lanes);
  const __m256i cl = _mm256_unpacklo_epi8(c, zero), ch = _mm256_unpackhi_epi8(c, zero);
  const __m256i pl = _mm256_unpacklo_epi8(p, zero), ph = _mm256_unpackhi_epi8(p, zero);
  const __m256i al = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(cl, 0xFF), 0xFF);
  const __m256i ah = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(ch, 0xFF), 0xFF);
  const __m256i rl = _mm256_add_epi16(Mul255x16(cl, al), Mul255x16(pl, _mm256_sub_epi16(v255, al)));
  const __m256i rh = _mm256_add_epi16(Mul255x16(ch, ah), Mul255x16(ph, _mm256_sub_epi16(v255, ah)));
  Store8<bMasked>(
      d, lanes,
      _mm256_or_si256(_mm256_packus_epi16(rl, rh), _mm256_andnot_si256(transparent, vForce)));
}

}  // namespace

__attribute__((target("avx2"))) void BlendRectAlphaAvx2(uint32_t* d, ptrdiff_t nDstPitch,
                                                        const uint32_t* s, ptrdiff_t nSrcPitch,
                                                        int n, int nRows, uint32_t dwForce) {
  const __m256i vForce = _mm256_set1_epi32(static_cast<int>(dwForce));
  const __m256i vAll = _mm256_set1_epi32(-1);
  // Lanes 0 .. n % 8 - 1 of the group that ends a row.
  const __m256i vTail =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(n & 7), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const int nWhole = n & ~7;
  const bool bPrefetch = n <= 64;
  for (int y = 0; y < nRows && y < 3 && bPrefetch; ++y) {
    _mm_prefetch(reinterpret_cast<const char*>(d + y * nDstPitch), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(d + y * nDstPitch + n - 1), _MM_HINT_T0);
  }
  for (int y = 0; y < nRows; ++y, d += nDstPitch, s += nSrcPitch) {
    if (bPrefetch && y + 3 < nRows) {
      _mm_prefetch(reinterpret_cast<const char*>(d + 3 * nDstPitch), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(d + 3 * nDstPitch + n - 1), _MM_HINT_T0);
    }
    for (int k = 0; k < nWhole; k += 8) {
      const __m256i c = Load8<false>(s + k, vAll);
      // Alpha 0 and 255 sign-extend to the alpha's top bit.
      const __m256i binary = _mm256_cmpeq_epi32(_mm256_srai_epi32(c, 24), _mm256_srai_epi32(c, 31));
      if (_mm256_movemask_ps(_mm256_castsi256_ps(binary)) != 0xFF) {
        BlendGroup8<false>(d + k, c, vAll, vForce);
        continue;
      }
      // Opaque texels are stored by their top bit; the pixels under the
      // transparent ones are neither read nor written.
      _mm256_maskstore_epi32(reinterpret_cast<int*>(d + k), c, c);
    }
    if (nWhole < n) BlendGroup8<true>(d + nWhole, Load8<true>(s + nWhole, vTail), vTail, vForce);
  }
}

__attribute__((target("avx2"))) void CopyRowColourKeyedAvx2(uint32_t* d, const uint32_t* s, int n,
                                                            uint32_t key) {
  const __m256i vKey = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i vAll = _mm256_set1_epi32(-1);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i v = Load8<false>(s + k, vAll);
    const __m256i eq = _mm256_cmpeq_epi32(v, vKey);
    Store8<false>(d + k, vAll, _mm256_blendv_epi8(v, Load8<false>(d + k, vAll), eq));
  }
  if (k < n) {
    // The last few pixels: those in the row and not the key are stored.
    const __m256i lanes =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i v = Load8<true>(s + k, lanes);
    Store8<true>(d + k, _mm256_andnot_si256(_mm256_cmpeq_epi32(v, vKey), lanes), v);
  }
}

// The same lane arithmetic as ModulateRow's SSE2 loop, eight pixels at a time.
__attribute__((target("avx2"))) int ModulateRunAvx2(uint32_t* out, const uint32_t* s, int n,
                                                    uint32_t mul, uint32_t add) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i vMul = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(mul)), zero);
  const __m256i vAdd = _mm256_set1_epi32(static_cast<int>(add));
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
    const __m256i rl = Mul255x16(_mm256_unpacklo_epi8(v, zero), vMul);
    const __m256i rh = Mul255x16(_mm256_unpackhi_epi8(v, zero), vMul);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_add_epi8(_mm256_packus_epi16(rl, rh), vAdd));
  }
  return k;
}

namespace {
bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
}  // namespace

bool g_bHasAvx2 = CpuHasAvx2();

}  // namespace pixel_rows_detail

void UseAvx2RowLoops(bool bOn) {
  pixel_rows_detail::g_bHasAvx2 = bOn && pixel_rows_detail::CpuHasAvx2();
}
#else
void UseAvx2RowLoops(bool) {}
#endif

#pragma once
// The largest surface or texture either software device makes: the largest
// picture the bitmap reader accepts, 32,767 pixels on a side and 32M pixels
// in all. Nothing in a software device needs less, and no stored size can
// make a larger allocation.

inline constexpr int kMaxSurfaceSide = 32767;
inline constexpr long long kMaxSurfacePixels = 1LL << 25;

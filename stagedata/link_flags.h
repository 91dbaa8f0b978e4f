#pragma once
// cLinkFlags: the link flags of a block, character or item definition, one
// byte per attribute group. A file may hold any number of them, and all are
// kept and written back; up to N of them (the groups the class has) live
// inside the object, so that the tens of thousands of placements of a stage
// take no allocation each for them.

#include <cstddef>
#include <cstdint>

#include "app/base/inline_vector.h"

template <size_t N>
using cLinkFlags = cInlineVector<uint8_t, N>;

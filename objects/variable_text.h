#pragma once
// The variable references of a message text: "#", then "C" (a common
// variable) or "S" (a stage variable) and its number 1 to 255, optionally
// "_" followed by a width digit, "P" (a plus sign) and "Z" (leading zeros);
// a "." right after a reference goes with it. SubstituteVariables
// (message.h) replaces them in a std::string; the template here does it
// for any string of bytes, so that a test can count the bytes it moves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/base/sjis.h"

namespace variable_text {

// A variable reference after a "#": what it names and how it is written.
struct VARREF {
  bool bCommon = false;
  bool bStage = false;
  int nDigits = 0;
  int64_t nNumber = 0;  // held at 1000 once past any variable number
  int nWidth = 0;
  bool bPlus = false;
  bool bZeros = false;
};

// Reads the reference starting at byte i (after the "#"); the end of it,
// a "." right after it included.
size_t ReadReference(std::string_view s, size_t i, VARREF& ref);
// Whether the reference names a variable: a kind letter and a number from
// 1 to 255 (with both letters, the common variable).
bool NamesVariable(const VARREF& ref);
// The value of the variable it names, written as it asks.
std::string FormatVariable(const VARREF& ref);

}  // namespace variable_text

// Replaces the references in s. A Shift-JIS character is skipped whole, so
// its trail byte is never taken for a "#"; a reference that names no
// variable stays, and the scan goes on after each value put in. The result
// is built in a second string, so a long text costs work in proportion to
// its length however many references it holds.
template <class Text>
void SubstituteVariablesIn(Text& s) {
  using namespace variable_text;
  const std::string_view text(s.data(), s.size());
  Text out;
  size_t nCopied = 0;  // bytes of s before this are in out
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(c) && i + 1 < text.size() &&
        IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
      i += 2;
      continue;
    }
    if (c != '#' || i + 1 >= text.size()) {
      ++i;
      continue;
    }
    VARREF ref;
    const size_t nEnd = ReadReference(text, i + 1, ref);
    if (!NamesVariable(ref)) {
      ++i;
      continue;
    }
    if (nCopied == 0) out.reserve(text.size());
    out.append(text.data() + nCopied, i - nCopied);
    const std::string strValue = FormatVariable(ref);
    out.append(strValue.data(), strValue.size());
    nCopied = i = nEnd;
  }
  if (nCopied == 0) return;  // nothing replaced
  out.append(text.data() + nCopied, text.size() - nCopied);
  s.swap(out);
}

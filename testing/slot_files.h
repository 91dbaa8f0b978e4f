#pragma once
// Story slot files of any size, for the tests and benchmarks of the slot
// list: the play data as a slot file holds it, its last list (the common
// variables) grown until the file is as large as asked. The values added are
// zeros; written sparse, they are a hole that takes next to nothing on disk
// however large the file is, and read as the zeros they stand for.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/base/file_system.h"
#include "records/record_file.h"
#include "stagedata/progress/play_data.h"

// The slot file's bytes of data up to and with the count of its common
// variables (nVars), the values themselves left out.
inline std::string SlotFileBytesBeforeVars(cPlayData data, uint32_t nVars) {
  cRecordWriter writer;
  writer.WriteI32(g_nDataVersion);
  data.Save(writer);
  std::string& bytes = writer.Data();
  // The file ends with the common variables: their count, then the values.
  bytes.resize(bytes.size() - 4 - 4 * data.m_CommonVars.size());
  bytes.append(reinterpret_cast<const char*>(&nVars), 4);
  return bytes;
}

// Writes the slot file (a stored path) of data, nBytes long or a little
// less (whole values); sparse leaves the added values a hole. False when the
// size cannot be reached or a write failed.
inline bool WriteLargeSlotFile(const std::string& strStoredPath, const cPlayData& data,
                               uint64_t nBytes, bool bSparse = true) {
  const size_t nHead = SlotFileBytesBeforeVars(data, 0).size();
  if (nBytes < nHead || (nBytes - nHead) / 4 > UINT32_MAX) return false;
  const auto nVars = static_cast<uint32_t>((nBytes - nHead) / 4);
  const std::string strHead = SlotFileBytesBeforeVars(data, nVars);
  FILE* fp = OpenFile(strStoredPath, "wb");
  if (fp == nullptr) return false;
  bool bOk = std::fwrite(strHead.data(), 1, strHead.size(), fp) == strHead.size();
  const uint64_t nEnd = strHead.size() + uint64_t{nVars} * 4;
  if (bSparse) {
    bOk = bOk && std::fflush(fp) == 0 && ::ftruncate(::fileno(fp), static_cast<off_t>(nEnd)) == 0;
  } else {
    static const char kZeros[1 << 16] = {};
    for (uint64_t nLeft = nEnd - strHead.size(); bOk && nLeft != 0;) {
      const size_t n = nLeft < sizeof kZeros ? static_cast<size_t>(nLeft) : sizeof kZeros;
      bOk = std::fwrite(kZeros, 1, n, fp) == n;
      nLeft -= n;
    }
  }
  return std::fclose(fp) == 0 && bOk;
}

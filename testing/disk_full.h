#pragma once
// Every commit of the atomic-file layer fails as on a full disk (ENOSPC)
// while the object lives.

#include "app/base/file_system.h"

class cDiskFull {
 public:
  cDiskFull() { SetAtomicFileDiskFull(true); }
  ~cDiskFull() { SetAtomicFileDiskFull(false); }
  cDiskFull(const cDiskFull&) = delete;
  cDiskFull& operator=(const cDiskFull&) = delete;
};

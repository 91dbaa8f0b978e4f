#pragma once
// Every commit of the atomic-file layer and every copy of a file
// (CopyFileToNew) fails as on a full disk (ENOSPC) while the object lives.

#include "app/base/file_system.h"

class cDiskFull {
 public:
  cDiskFull() { SetDiskFull(true); }
  ~cDiskFull() { SetDiskFull(false); }
  cDiskFull(const cDiskFull&) = delete;
  cDiskFull& operator=(const cDiskFull&) = delete;
};

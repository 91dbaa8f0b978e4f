// The story slot list beside what it has to read: LoadSaveSlotList over 99
// slot files of a given size (MB), against one open and read of the first
// 4 KiB of each file (the part of a slot that its save time lies in) and
// against one fread of one whole slot file. The slots are hard links to one
// file, as large as the argument, so that the folder holds its disk once and
// every read comes from the page cache.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/base/file_system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/save_slots.h"
#include "testing/slot_files.h"

namespace {

namespace fs = std::filesystem;

// A folder of 99 slot files of nMegabytes each, made on first use and
// removed at the end of the run; Enter makes it the working folder.
class SlotFolder {
 public:
  static SlotFolder& Of(int nMegabytes) {
    static std::map<int, std::unique_ptr<SlotFolder>> s_Folders;
    std::unique_ptr<SlotFolder>& pFolder = s_Folders[nMegabytes];
    if (pFolder == nullptr) pFolder.reset(new SlotFolder(nMegabytes));
    return *pFolder;
  }
  ~SlotFolder() {
    fs::current_path(m_Previous);
    fs::remove_all(m_Root);
  }
  void Enter() const { fs::current_path(m_Root); }
  size_t SlotBytes() const { return m_nSlotBytes; }

 private:
  explicit SlotFolder(int nMegabytes) : m_Previous(fs::current_path()) {
    std::string strTemplate = (fs::temp_directory_path() / "player-bench-slots-XXXXXX").string();
    if (::mkdtemp(strTemplate.data()) == nullptr) std::abort();
    m_Root = strTemplate;
    fs::create_directories(m_Root / "user_data" / "story");
    Enter();
    cPlayData data;
    data.m_SaveTime = SAVETIME{2026, 12, 1, 14, 9, 30, 0, 0};
    char szFirst[260];
    MakeSlotPath(szFirst, 0);
    // Written out, not sparse: the page cache then holds real pages.
    if (!WriteLargeSlotFile(szFirst, data, static_cast<uint64_t>(nMegabytes) << 20, false))
      std::abort();
    for (int i = 1; i < kSaveSlotCount; ++i) {
      char szPath[260];
      MakeSlotPath(szPath, i);
      fs::create_hard_link(NativeAbsolutePath(szFirst), NativeAbsolutePath(szPath));
    }
    m_nSlotBytes = static_cast<size_t>(fs::file_size(NativeAbsolutePath(szFirst)));
    fs::current_path(m_Previous);
  }

  fs::path m_Previous, m_Root;
  size_t m_nSlotBytes = 0;
};

void BM_LoadSaveSlotList(benchmark::State& state) {
  const SlotFolder& folder = SlotFolder::Of(static_cast<int>(state.range(0)));
  folder.Enter();
  cCheckedVector<cSaveSlot> slots;
  InitSaveSlotList(slots, kSaveSlotCount);
  for (auto _ : state) {
    LoadSaveSlotList(slots);
    if (slots.At(kSaveSlotCount - 1).m_bUsed != 1) state.SkipWithError("a slot was not listed");
    benchmark::DoNotOptimize(slots.data());
  }
  state.counters["slot_MB"] = static_cast<double>(folder.SlotBytes()) / (1 << 20);
}
BENCHMARK(BM_LoadSaveSlotList)->Arg(1)->Arg(320)->Unit(benchmark::kMillisecond);

// Peer: each of the 99 files opened through the same path mapping, its first
// 4 KiB read, closed.
void BM_ReadSlotHeads(benchmark::State& state) {
  const SlotFolder& folder = SlotFolder::Of(static_cast<int>(state.range(0)));
  folder.Enter();
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    for (int i = 0; i < kSaveSlotCount; ++i) {
      char szPath[260];
      MakeSlotPath(szPath, i);
      FILE* fp = OpenFile(szPath, "rb");
      const size_t n = std::fread(buffer.data(), 1, buffer.size(), fp);
      std::fclose(fp);
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
}
BENCHMARK(BM_ReadSlotHeads)->Arg(1)->Arg(320)->Unit(benchmark::kMillisecond);

// Peer: one whole slot file, one fread.
void BM_FreadOneSlot(benchmark::State& state) {
  const SlotFolder& folder = SlotFolder::Of(static_cast<int>(state.range(0)));
  folder.Enter();
  std::vector<char> buffer(folder.SlotBytes());
  char szPath[260];
  MakeSlotPath(szPath, 0);
  for (auto _ : state) {
    FILE* fp = OpenFile(szPath, "rb");
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), fp);
    std::fclose(fp);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder.SlotBytes()));
}
BENCHMARK(BM_FreadOneSlot)->Arg(1)->Arg(320)->Unit(benchmark::kMillisecond);

}  // namespace

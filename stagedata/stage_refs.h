#pragma once
// What the validations and palette links of stored definitions consult: the
// row counts of the database tables and the two palettes (the project's
// common palette and the palette of the stage being loaded or played).
//
// Validation takes them as an argument. A definition's Load and Save cannot
// (their signature is the record framework's), so a loader names them for
// the time of a load with cStageRefsScope. Outside any scope they are the
// running program's: g_Database, g_CommonPalette and g_Stage.

#include <cstdint>

#include "flow/validation.h"

class cCommonPalette;
class cEdStage;

class cStageRefs {
 public:
  cStageRefs() = default;
  // tables: the database's row counts and sword times (its palette counts
  // are ignored: they are taken from the palettes themselves).
  cStageRefs(const ValidationContext& tables, int nBmpCharaExcRows, const cCommonPalette* pCommon,
             const cEdStage* pStage)
      : m_pCommon(pCommon),
        m_pStage(pStage),
        m_nBmpCharaExcRows(nBmpCharaExcRows),
        m_context(tables) {}

  const cCommonPalette* Common() const { return m_pCommon; }
  const cEdStage* Stage() const { return m_pStage; }
  // The same tables and common palette with another stage palette.
  cStageRefs WithStage(const cEdStage* pStage) const {
    cStageRefs refs(*this);
    refs.m_pStage = pStage;
    refs.m_Remembered = cRemembered();
    return refs;
  }

  const ValidationContext& Tables() const { return m_context; }
  int BmpCharaExcRows() const { return m_nBmpCharaExcRows; }
  // The flow layer's context: the tables and the palettes' current sizes.
  const ValidationContext& FlowContext() const;

  // A figure of a palette entry that work() gives, remembered for the next
  // time the same entry asks (the one asked for last). A palette entry does
  // not change while the refs serve the loads of one scope that link to it:
  // a scope, and a copy of the refs made with WithStage, start remembering
  // nothing.
  template <class Work>
  uint64_t RememberedBytes(const void* pEntry, Work work) const {
    if (m_Remembered.pEntry != pEntry) m_Remembered = cRemembered{pEntry, work()};
    return m_Remembered.nBytes;
  }

 private:
  friend class cStageRefsScope;
  struct cRemembered {
    const void* pEntry = nullptr;
    uint64_t nBytes = 0;
  };
  const cCommonPalette* m_pCommon = nullptr;
  const cEdStage* m_pStage = nullptr;
  int m_nBmpCharaExcRows = 0;
  mutable ValidationContext m_context;
  mutable cRemembered m_Remembered;
};

// The refs of the load in progress on this thread; outside any scope those
// of the running program (valid until the next call on this thread).
const cStageRefs& CurrentStageRefs();

// Names the refs for the loads and saves made while the scope lives (scopes
// nest; the refs must outlive the scope).
class cStageRefsScope {
 public:
  explicit cStageRefsScope(const cStageRefs& refs);
  ~cStageRefsScope();
  cStageRefsScope(const cStageRefsScope&) = delete;
  cStageRefsScope& operator=(const cStageRefsScope&) = delete;

 private:
  const cStageRefs* m_pPrevious;
};

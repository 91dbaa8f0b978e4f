#pragma once
// cInlineVector: a list of plain values that keeps up to N of them inside the
// object and moves to the heap only when it grows past that. Stored records
// hold short lists of this kind (link flags, key states, command parameters)
// by the tens of thousands; inline, making and freeing them costs no
// allocation.
//
// It offers the part of std::vector that such lists use, and the checked
// At() of cCheckedVector (the same report, close request and element handed
// out). Once on the heap a list stays there until it is destroyed or
// assigned from by move; its values are the same either way.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/base/checked_containers.h"

template <class T, size_t N>
class cInlineVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "the values are copied as bytes");
  static_assert(N > 0);

 public:
  using value_type = T;
  using size_type = size_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  cInlineVector() noexcept {}
  cInlineVector(size_t n, const T& value) { assign(n, value); }
  cInlineVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
  cInlineVector(const cInlineVector& other) { assign(other.begin(), other.end()); }
  cInlineVector(cInlineVector&& other) noexcept { TakeFrom(other); }
  cInlineVector& operator=(const cInlineVector& other) {
    if (&other != this) assign(other.begin(), other.end());
    return *this;
  }
  cInlineVector& operator=(cInlineVector&& other) noexcept {
    if (&other != this) {
      FreeHeap();
      TakeFrom(other);
    }
    return *this;
  }
  cInlineVector& operator=(std::initializer_list<T> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  ~cInlineVector() { FreeHeap(); }

  size_t size() const noexcept { return m_nSize; }
  bool empty() const noexcept { return m_nSize == 0; }
  // Values the list holds without moving to a larger block: N while inline.
  size_t capacity() const noexcept { return m_nCapacity; }
  T* data() noexcept { return OnHeap() ? m_pHeap : m_aInline; }
  const T* data() const noexcept { return OnHeap() ? m_pHeap : m_aInline; }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + m_nSize; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + m_nSize; }
  T& operator[](size_t i) noexcept { return data()[i]; }
  const T& operator[](size_t i) const noexcept { return data()[i]; }

  // Element nIndex; out of range, the report of cCheckedVector::At.
  T& At(int nIndex) {
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_nSize) [[likely]]
      return data()[nIndex];
    return OutOfRange(nIndex);
  }
  const T& At(int nIndex) const { return const_cast<cInlineVector*>(this)->At(nIndex); }

  // New values get value; surplus ones are removed from the end.
  void resize(size_t n, const T& value = T()) {
    if (n > m_nCapacity) Grow(n);
    if (n > m_nSize) std::fill(data() + m_nSize, data() + n, value);
    m_nSize = n;
  }
  void assign(size_t n, const T& value) {
    m_nSize = 0;
    resize(n, value);
  }
  template <std::input_iterator It>
  void assign(It first, It last) {
    const auto n = static_cast<size_t>(std::distance(first, last));
    m_nSize = 0;
    if (n > m_nCapacity) Grow(n);
    std::copy(first, last, data());
    m_nSize = n;
  }
  void push_back(const T& value) {
    if (m_nSize == m_nCapacity) Grow(2 * m_nCapacity);
    data()[m_nSize++] = value;
  }
  void clear() noexcept { m_nSize = 0; }

  friend bool operator==(const cInlineVector& a, const cInlineVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const cInlineVector& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool OnHeap() const noexcept { return m_nCapacity > N; }

  // Room for n values (n > capacity), keeping the ones held.
  void Grow(size_t n) {
    T* pNew = std::allocator<T>().allocate(n);
    if (m_nSize != 0) std::memcpy(pNew, data(), m_nSize * sizeof(T));
    FreeHeap();
    m_pHeap = pNew;
    m_nCapacity = n;
  }
  void FreeHeap() noexcept {
    if (OnHeap()) std::allocator<T>().deallocate(m_pHeap, m_nCapacity);
    m_nCapacity = N;
  }
  // Takes other's values (and its heap block); other is left empty, inline.
  void TakeFrom(cInlineVector& other) noexcept {
    m_nSize = other.m_nSize;
    m_nCapacity = other.m_nCapacity;
    if (other.OnHeap())
      m_pHeap = other.m_pHeap;
    else
      std::memcpy(m_aInline, other.m_aInline, other.m_nSize * sizeof(T));
    other.m_nSize = 0;
    other.m_nCapacity = N;
  }

  [[gnu::cold, gnu::noinline]] T& OutOfRange(int nIndex) {
    ReportBadIndex('V', nIndex, m_nSize, ReportedElementSize<T>::value);
    if (m_nSize != 0) return data()[0];
    static T dummy;
    dummy = T();
    return dummy;
  }

  size_t m_nSize = 0;
  size_t m_nCapacity = N;
  union {
    T m_aInline[N];
    T* m_pHeap;
  };
};

// A list of this kind inside a vector reports the 16 bytes of a vector header.
template <class T, size_t N>
struct ReportedElementSize<cInlineVector<T, N>> : std::integral_constant<int, 16> {};

// The core's containers: a growable array, a view of text and a growable
// text.
//
// Every clean build of a crate that derives compiles the core, and the
// standard <vector>, <string> and <string_view> would be parsed again by
// each of its units (their cost: PERFORMANCE.md). These classes are what
// the core uses of them and no more. Allocation
// failure throws `std::bad_alloc`, as the standard containers do; the C
// entry point catches it.
#ifndef WIPELET_BASE_CONTAINERS_H
#define WIPELET_BASE_CONTAINERS_H

#include <stddef.h>
#include <string.h>

#include <new>

// The few accessors that every token and node step goes through, and the
// one-line members whose call would be larger than their body: the default
// build does not inline, so these are always inlined.
#if defined(_MSC_VER)
#define WL_INLINE __forceinline
#else
#define WL_INLINE inline __attribute__((always_inline))
#endif

namespace wl {

template <class T>
struct RemoveRef {
  using type = T;
};
template <class T>
struct RemoveRef<T&> {
  using type = T;
};

// `std::move`, without <utility>.
template <class T>
WL_INLINE constexpr typename RemoveRef<T>::type&& move(T&& t) noexcept {
  return static_cast<typename RemoveRef<T>::type&&>(t);
}

// The largest allocation asked for: sizes below it cannot wrap when a
// container adds its few bytes of slack.
constexpr size_t kMaxBytes = static_cast<size_t>(-1) / 2;

// Raw storage for `count` objects of `size` bytes; throws on overflow.
inline void* allocate_array(size_t count, size_t size) {
  if (count > kMaxBytes / size) throw std::bad_alloc();
  return ::operator new(count* size);
}

// The capacity an array of capacity `cap` grows to when it must hold
// `at_least` elements: at least twofold, at least 8.
inline size_t grown_capacity(size_t cap, size_t at_least) {
  size_t twice = cap < 8 ? 8 : cap * 2;
  return twice < at_least ? at_least : twice;
}

// A plain array's storage grown to `cap` elements of `size` bytes: the
// first `n` are copied and `old` is freed. One function for every element
// type, so that each unit compiles growth once, not once per type.
inline void* regrow_plain(void* old, size_t n, size_t cap, size_t size) {
  void* fresh = allocate_array(cap, size);
  if (n > 0) memcpy(fresh, old, n * size);
  ::operator delete(old);
  return fresh;
}

// A plain array's storage (`n` elements of `size` bytes) grown for one more
// element, with `v` copied to the end; `v` may lie in the old storage, which
// is freed after the copy.
inline void* regrow_plain_append(void* old, size_t n, size_t& cap,
                                 const void* v, size_t size) {
  size_t fresh_cap = grown_capacity(cap, n + 1);
  void* fresh = allocate_array(fresh_cap, size);
  if (n > 0) memcpy(fresh, old, n * size);
  memcpy(static_cast<char*>(fresh) + n * size, v, size);
  ::operator delete(old);
  cap = fresh_cap;
  return fresh;
}

// Moves a container's storage (`p_`, `n_`, `cap_`) from `from` to `to`,
// whose own storage is already freed, and leaves `from` empty.
template <class C>
WL_INLINE void take_storage(C& to, C& from) noexcept {
  to.p_ = from.p_;
  to.n_ = from.n_;
  to.cap_ = from.cap_;
  from.p_ = nullptr;
  from.n_ = from.cap_ = 0;
}

class StrView;
class Text;

// The tools and tests hand in and take out the standard library's strings;
// these convert to any type but the core's own that is built from a pointer
// and a length.
template <bool B>
struct EnableIf {};
template <>
struct EnableIf<true> {
  using type = int;
};
template <class S>
struct IsCoreText {
  static constexpr bool value = false;
};
template <>
struct IsCoreText<StrView> {
  static constexpr bool value = true;
};
template <>
struct IsCoreText<Text> {
  static constexpr bool value = true;
};
template <class S>
using ForeignText = decltype(S(static_cast<const char*>(nullptr), size_t{}),
                             typename EnableIf<!IsCoreText<S>::value>::type{});

// A read-only run of bytes, usually UTF-8 text.
class StrView {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  constexpr StrView() = default;
  constexpr StrView(const char* p, size_t n) : p_(p), n_(n) {}
  StrView(const char* s) : p_(s), n_(strlen(s)) {}
  // Any text with `data()` and `size()`: `Text`, and the standard
  // library's strings where the tools and tests hand them in.
  template <class S, class = decltype(static_cast<const char*>(
                         static_cast<const S*>(nullptr)->data()))>
  StrView(const S& s) : p_(s.data()), n_(s.size()) {}
  template <class S, class = ForeignText<S>>
  operator S() const {
    return S(p_, n_);
  }

  WL_INLINE constexpr const char* data() const { return p_; }
  WL_INLINE constexpr size_t size() const { return n_; }
  WL_INLINE constexpr bool empty() const { return n_ == 0; }
  WL_INLINE constexpr char operator[](size_t i) const { return p_[i]; }
  constexpr char back() const { return p_[n_ - 1]; }
  constexpr const char* begin() const { return p_; }
  constexpr const char* end() const { return p_ + n_; }

  // Bytes [pos, pos + n), clipped to the end.
  constexpr StrView substr(size_t pos, size_t n = npos) const {
    if (pos > n_) pos = n_;
    return StrView(p_ + pos, n < n_ - pos ? n : n_ - pos);
  }
  void remove_prefix(size_t n) {
    p_ += n;
    n_ -= n;
  }
  // First `c` at or after `pos`, or `npos`.
  size_t find(char c, size_t pos = 0) const {
    for (size_t i = pos; i < n_; ++i) {
      if (p_[i] == c) return i;
    }
    return npos;
  }

  // Against a literal, out of line: the grammar's word tests are many, and
  // this one does not measure the literal first. Found only for a `StrView`
  // operand, so that a standard string compares as it would anyway.
  friend bool operator==(StrView a, const char* b) {
    for (size_t i = 0; i < a.n_; ++i) {
      if (b[i] == '\0' || a.p_[i] != b[i]) return false;
    }
    return b[a.n_] == '\0';
  }
  friend bool operator!=(StrView a, const char* b) { return !(a == b); }

 private:
  const char* p_ = "";
  size_t n_ = 0;
};

WL_INLINE bool operator==(StrView a, StrView b) {
  return a.size() == b.size() &&
         (a.size() == 0 || memcmp(a.data(), b.data(), a.size()) == 0);
}
inline bool operator!=(StrView a, StrView b) { return !(a == b); }

// A growable array. Elements move when it grows; it never shrinks. Its
// elements' moves must not throw (the core's do not); a copy that throws
// (out of memory) in `push_back`, `assign` or an assignment leaves the array
// as it was.
template <class T>
class Vec {
 public:
  Vec() = default;
  Vec(const Vec& o) {
    reserve(o.n_);
    if constexpr (kPlain) {
      if (o.n_ > 0) memcpy(static_cast<void*>(p_), o.p_, o.n_ * sizeof(T));
      n_ = o.n_;
    } else {
      try {
        for (; n_ < o.n_; ++n_) new (p_ + n_) T(o.p_[n_]);
      } catch (...) {
        release();
        throw;
      }
    }
  }
  Vec(Vec&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) {
    o.p_ = nullptr;
    o.n_ = o.cap_ = 0;
  }
  Vec& operator=(const Vec& o) {
    if (this != &o) {
      Vec copy(o);
      *this = wl::move(copy);
    }
    return *this;
  }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      release();
      take_storage(*this, o);
    }
    return *this;
  }
  ~Vec() {
    clear();
    deallocate(p_);
  }

  WL_INLINE size_t size() const { return n_; }
  WL_INLINE bool empty() const { return n_ == 0; }
  WL_INLINE T* data() { return p_; }
  WL_INLINE const T* data() const { return p_; }
  WL_INLINE T& operator[](size_t i) { return p_[i]; }
  WL_INLINE const T& operator[](size_t i) const { return p_[i]; }
  WL_INLINE T& back() { return p_[n_ - 1]; }
  WL_INLINE const T& back() const { return p_[n_ - 1]; }
  WL_INLINE T* begin() { return p_; }
  WL_INLINE T* end() { return p_ + n_; }
  WL_INLINE const T* begin() const { return p_; }
  WL_INLINE const T* end() const { return p_ + n_; }

  // `v` may be an element of this array.
  WL_INLINE void push_back(const T& v) {
    if (n_ == cap_) return push_back_grown(v);
    new (p_ + n_) T(v);
    ++n_;
  }
  WL_INLINE void push_back(T&& v) {
    if (n_ == cap_) {
      // Plain data grows as a copy: one growth function per type, not two.
      if constexpr (kPlainStorage)
        return push_back_grown(v);
      else
        return push_back_grown(wl::move(v));
    }
    new (p_ + n_) T(wl::move(v));
    ++n_;
  }
  WL_INLINE void pop_back() { p_[--n_].~T(); }
  WL_INLINE void clear() {
    if constexpr (kPlain) {
      n_ = 0;
    } else {
      while (n_ > 0) pop_back();
    }
  }
  void reserve(size_t n) {
    if (n > cap_) grow_to(n);
  }
  // Shrinks, or grows with value-initialised elements.
  void resize(size_t n) {
    while (n_ > n) pop_back();
    if (n > cap_) reserve(grown_capacity(cap_, n));
    if constexpr (kZeroDefault) {
      if (n > n_) memset(static_cast<void*>(p_ + n_), 0, (n - n_) * sizeof(T));
      n_ = n;
    } else {
      for (; n_ < n; ++n_) new (p_ + n_) T();
    }
  }
  // `v` may be an element of this array: the copies are made before the
  // old elements go.
  void assign(size_t n, const T& v) {
    Vec fresh;
    fresh.reserve(n);
    for (; fresh.n_ < n; ++fresh.n_) new (fresh.p_ + fresh.n_) T(v);
    *this = wl::move(fresh);
  }

 private:
  void push_back_grown(const T& v) {
    if constexpr (kPlainStorage) {
      p_ = static_cast<T*>(regrow_plain_append(p_, n_, cap_, &v, sizeof(T)));
    } else {
      size_t cap = grown_capacity(cap_, n_ + 1);
      T* fresh = allocate(cap);
      try {
        new (fresh + n_) T(v);
      } catch (...) {
        deallocate(fresh);
        throw;
      }
      adopt(fresh, cap);
    }
    ++n_;
  }
  void push_back_grown(T&& v) {
    static_assert(!kPlainStorage,
                  "plain data grows by push_back_grown(const T&)");
    size_t cap = grown_capacity(cap_, n_ + 1);
    T* fresh = allocate(cap);
    new (fresh + n_) T(wl::move(v));  // moves do not throw
    adopt(fresh, cap);
    ++n_;
  }
  // Plain data (tokens, indexes, bytes) is copied, moved and cleared by the
  // byte, which at the core's low optimisation level is much quicker than
  // element by element.
  static constexpr bool kPlain = __is_trivially_copyable(T);
  // Zero bytes are the value-initialised state only of a type with a
  // trivial default constructor: one with member defaults (`kNone`) is
  // constructed.
  static constexpr bool kZeroDefault =
      kPlain && __is_trivially_constructible(T);
  // The plain `operator new` aligns for the fundamental types only.
  static constexpr bool kOverAligned =
      alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  static constexpr bool kPlainStorage = kPlain && !kOverAligned;

  void grow_to(size_t cap) {
    if constexpr (kPlainStorage) {
      p_ = static_cast<T*>(regrow_plain(p_, n_, cap, sizeof(T)));
      cap_ = cap;
    } else {
      adopt(allocate(cap), cap);
    }
  }

  static T* allocate(size_t n) {
    if constexpr (kOverAligned) {
      if (n > kMaxBytes / sizeof(T)) throw std::bad_alloc();
      return static_cast<T*>(
          ::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    } else {
      return static_cast<T*>(allocate_array(n, sizeof(T)));
    }
  }
  WL_INLINE static void deallocate(T* p) {
    if constexpr (kOverAligned) {
      ::operator delete(p, std::align_val_t(alignof(T)));
    } else {
      ::operator delete(p);
    }
  }

  // Moves the elements into `fresh` (capacity `cap`) and frees the old
  // storage.
  void adopt(T* fresh, size_t cap) {
    static_assert(noexcept(T(wl::move(*p_))), "element moves must not throw");
    if constexpr (kPlain) {
      if (n_ > 0) memcpy(static_cast<void*>(fresh), p_, n_ * sizeof(T));
    } else {
      for (size_t i = 0; i < n_; ++i) {
        new (fresh + i) T(wl::move(p_[i]));
        p_[i].~T();
      }
    }
    deallocate(p_);
    p_ = fresh;
    cap_ = cap;
  }
  WL_INLINE void release() {
    clear();
    deallocate(p_);
    p_ = nullptr;
    cap_ = 0;
  }

  template <class C>
  friend void take_storage(C& to, C& from) noexcept;

  T* p_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;
};

// A growable run of bytes, kept followed by a NUL so that `c_str()` is
// always valid.
class Text {
 public:
  Text() = default;
  Text(const char* s) { append(StrView(s)); }
  explicit Text(StrView s) { append(s); }
  Text(const Text& o) { append(StrView(o)); }
  Text(Text&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) {
    o.p_ = nullptr;
    o.n_ = o.cap_ = 0;
  }
  Text& operator=(const Text& o) {
    if (this != &o) assign(StrView(o));
    return *this;
  }
  Text& operator=(Text&& o) noexcept {
    if (this != &o) {
      ::operator delete(p_);
      take_storage(*this, o);
    }
    return *this;
  }
  ~Text() { ::operator delete(p_); }

  // The bytes' count, without the NUL.
  WL_INLINE size_t size() const { return n_; }
  WL_INLINE bool empty() const { return n_ == 0; }
  WL_INLINE const char* data() const { return p_ ? p_ : ""; }
  char* data() {
    if (!p_) reserve(0);
    return p_;
  }
  const char* c_str() const { return data(); }
  template <class S, class = ForeignText<S>>
  operator S() const {
    return S(data(), size());
  }
  // Index `size()` is the NUL, also of a text that never allocated.
  WL_INLINE char operator[](size_t i) const { return data()[i]; }
  char& operator[](size_t i) { return data()[i]; }
  char back() const { return p_[n_ - 1]; }
  StrView substr(size_t pos, size_t n = StrView::npos) const {
    return StrView(*this).substr(pos, n);
  }

  void push_back(char c) {
    if (n_ + 1 >= cap_) reserve(n_ + 1);
    p_[n_++] = c;
    p_[n_] = '\0';
  }
  void pop_back() { p_[--n_] = '\0'; }
  Text& append(StrView s) {
    if (s.empty()) return *this;
    if (s.size() >= kMaxBytes - n_) throw std::bad_alloc();
    // Compared with the room left, which cannot wrap as `n_ + s.size()` can.
    if (s.size() >= cap_ - n_) {
      // `s` may view this text: keep the old bytes until copied.
      char* old = p_;
      size_t twice = cap_ < 16 ? 16 : cap_ * 2;
      size_t want = n_ + s.size() + 1;
      grow_into(old, want > twice ? want : twice);
      memcpy(p_ + n_, s.data(), s.size());
      ::operator delete(old);
    } else {
      memmove(p_ + n_, s.data(), s.size());
    }
    n_ += s.size();
    p_[n_] = '\0';
    return *this;
  }
  Text& append(const char* p, size_t n) { return append(StrView(p, n)); }
  Text& operator+=(StrView s) { return append(s); }
  Text& operator+=(const char* s) { return append(StrView(s)); }
  Text& operator+=(const Text& s) { return append(StrView(s)); }
  Text& operator+=(char c) {
    push_back(c);
    return *this;
  }
  WL_INLINE void clear() {
    n_ = 0;
    if (p_) p_[0] = '\0';
  }
  void assign(StrView s) {
    // `s` may view this text: copy it before clearing.
    Text copy;
    copy.append(s);
    *this = wl::move(copy);
  }
  void assign(const char* p, size_t n) { assign(StrView(p, n)); }
  // Shrinks, or grows with NUL bytes.
  void resize(size_t n) {
    if (n >= cap_) reserve(n);
    if (n > n_) memset(p_ + n_, 0, n - n_);
    n_ = n;
    p_[n_] = '\0';
  }
  // Room for `n` bytes and the NUL; grows at least twofold.
  void reserve(size_t n) {
    if (n < cap_) return;
    if (n >= kMaxBytes) throw std::bad_alloc();
    size_t twice = cap_ < 16 ? 16 : cap_ * 2;
    char* old = p_;
    grow_into(old, n + 1 > twice ? n + 1 : twice);
    ::operator delete(old);
  }

 private:
  // A new buffer of `cap` bytes holding the first `n_` bytes of `old`
  // (which the caller frees) and a NUL.
  void grow_into(const char* old, size_t cap) {
    char* fresh = static_cast<char*>(allocate_array(cap, 1));
    if (n_ > 0) memcpy(fresh, old, n_);
    fresh[n_] = '\0';
    p_ = fresh;
    cap_ = cap;
  }

  template <class C>
  friend void take_storage(C& to, C& from) noexcept;

  char* p_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;  // bytes allocated, the NUL's included
};

inline Text operator+(Text a, StrView b) { return wl::move(a.append(b)); }
inline Text operator+(Text a, const char* b) {
  return wl::move(a.append(StrView(b)));
}
inline Text operator+(Text a, const Text& b) {
  return wl::move(a.append(StrView(b)));
}
inline Text operator+(Text a, char c) {
  a.push_back(c);
  return a;
}
inline bool operator==(const Text& a, StrView b) { return StrView(a) == b; }
inline bool operator==(const Text& a, const char* b) {
  return StrView(a) == StrView(b);
}
inline bool operator!=(const Text& a, StrView b) { return !(a == b); }

}  // namespace wl

#endif

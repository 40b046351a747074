/*
 * A stand-in for the part of Visual C++'s standard library (x86, Visual
 * Studio 2015 to 2022) that a host's list records use, for the freestanding
 * test hosts: std::wstring and std::vector<T*> with its layouts, its growth
 * and its std::allocator, whose blocks of 4096 bytes or more are
 * over-aligned with the heap block's address stored before them. Memory
 * comes from the global operator new and delete, which the host defines
 * over the process heap as the universal C runtime does. In a Debug build
 * (_ITERATOR_DEBUG_LEVEL 1 or 2, from _DEBUG as Visual C++'s headers derive
 * it) each container starts with its container-proxy pointer, as Visual C++'s
 * do; only the Release build is meant to run.
 */
#ifndef KIV_TEST_VISUAL_CPP_CONTAINERS_H
#define KIV_TEST_VISUAL_CPP_CONTAINERS_H

#include <stddef.h>
#include <stdint.h>

#ifndef _ITERATOR_DEBUG_LEVEL
#ifdef _DEBUG
// Levels 1 and 2 have the same effect in this file, since every test below is only whether the
// level is nonzero: a proxy pointer at the start of each container, and a second word below each
// big block.
#define _ITERATOR_DEBUG_LEVEL 2
#else
#define _ITERATOR_DEBUG_LEVEL 0
#endif
#endif

// Declared only; the including host defines them, so every block that _Allocate hands out comes
// from that host's operator new.
void *operator new(size_t bytes);
void operator delete(void *block) noexcept;
void operator delete(void *block, size_t bytes) noexcept;
// Placement new lets vector build elements in raw storage from _Allocate.
inline void *operator new(size_t, void *place) noexcept { return place; }

// Called only by _Deallocate, when a big block's stored address is out of range.
extern "C" __declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned code);

namespace std {

using ::size_t;

template <class T>
struct remove_reference {
  typedef T type;
};
template <class T>
struct remove_reference<T &> {
  typedef T type;
};
template <class T>
struct remove_reference<T &&> {
  typedef T type;
};
template <class T>
typename remove_reference<T>::type &&move(T &&value) noexcept {
  return static_cast<typename remove_reference<T>::type &&>(value);
}
// Swaps by moving through a temporary.
template <class T>
void swap(T &a, T &b) noexcept {
  T kept(std::move(a));
  a = std::move(b);
  b = std::move(kept);
}

struct _Container_proxy;

/* xmemory: _Allocate and _Deallocate with the big-block rule. */
enum : size_t {
  // In a Release x86 build, _Non_user_size is 4 + 31 = 35 and _Min_back_shift is 4; in Debug they
  // are 39 and 8.
  _Big_allocation_threshold = 4096,
  _Big_allocation_alignment = 32,
  _Non_user_size = (_ITERATOR_DEBUG_LEVEL != 0 ? 2 : 1) * sizeof(void *) + _Big_allocation_alignment - 1,
  _Min_back_shift = (_ITERATOR_DEBUG_LEVEL != 0 ? 2 : 1) * sizeof(void *),
};

// Small requests pass straight to operator new. Zero bytes gives nullptr, which _Deallocate never
// receives, because callers skip null pointers or zero sizes.
inline void *_Allocate(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < _Big_allocation_threshold) return ::operator new(bytes);
  // Example: 6016 bytes asks for 6051. If the container block is at 0x1008, then user = (0x1008 +
  // 35) rounded down to 32 = 0x1020. The word at 0x101C stores 0x1008. The back shift is 24.
  const uintptr_t container = reinterpret_cast<uintptr_t>(::operator new(bytes + _Non_user_size));
  // Rounding down removes at most 31 of the 35 added bytes, so user is at least container + 4. The
  // word stored below user therefore lies inside the block, and bytes still fit above it.
  const uintptr_t user = (container + _Non_user_size) & ~(uintptr_t{_Big_allocation_alignment} - 1);
  reinterpret_cast<uintptr_t *>(user)[-1] = container;
#if _ITERATOR_DEBUG_LEVEL != 0
  reinterpret_cast<uintptr_t *>(user)[-2] = 0xFAFAFAFAu;
#endif
  return reinterpret_cast<void *>(user);
}

// Callers must pass the same byte count they allocated with, because that count alone chooses the
// plain path or the over-aligned one.
inline void _Deallocate(void *pointer, size_t bytes) noexcept {
  if (bytes >= _Big_allocation_threshold) {
    const uintptr_t user = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t container = reinterpret_cast<const uintptr_t *>(user)[-1];
    const uintptr_t back_shift = user - container;
    /* _STL_VERIFY: "invalid argument", and the process ends. */
    if (back_shift < _Min_back_shift || back_shift > _Non_user_size) ExitProcess(0xC0000409u);
    pointer = reinterpret_cast<void *>(container);
    // Operator delete gets the container block and its full size.
    bytes += _Non_user_size;
  }
  ::operator delete(pointer, bytes);
}

template <class T>
class allocator {
 public:
  typedef T value_type;
  // The vector passes capacity counts. Strings pass capacity + 1 units, so the terminator has
  // room.
  T *allocate(size_t count) { return static_cast<T *>(_Allocate(count * sizeof(T))); }
  void deallocate(T *pointer, size_t count) noexcept { _Deallocate(pointer, count * sizeof(T)); }
};

/* xstring: _Mysize and _Myres count units, the terminator not included. */
template <class E>
class basic_string {
 public:
  typedef E value_type;
  typedef E *iterator;
  typedef const E *const_iterator;

  basic_string() noexcept { _Become_empty(); }
  basic_string(const E *text) {
    _Become_empty();
    assign(text, _Length(text));
  }
  basic_string(const E *text, size_t count) {
    _Become_empty();
    assign(text, count);
  }
  // Example: 3000 units from empty gives _Calculate_growth(3000) = max(3000 | 7, 7 + 3) = 3007.
  // That is a 3008-unit block of 6016 bytes, over the big-block threshold.
  basic_string(size_t count, E unit) {
    _Become_empty();
    _Reserve_exactly_grown(count);
    for (size_t i = 0; i < count; ++i) _Myptr()[i] = unit;
    _Eos(count);
  }
  basic_string(const basic_string &other) {
    _Become_empty();
    assign(other.data(), other.size());
  }
  basic_string(basic_string &&other) noexcept { _Take_contents(other); }
  ~basic_string() { _Tidy_deallocate(); }

  // Without the self check, the text would be copied onto itself. _Move would handle that, but the
  // check skips the work.
  basic_string &operator=(const basic_string &other) {
    return this == &other ? *this : assign(other.data(), other.size());
  }
  basic_string &operator=(basic_string &&other) noexcept {
    if (this != &other) {
      _Tidy_deallocate();
      _Take_contents(other);
    }
    return *this;
  }
  basic_string &operator=(const E *text) { return assign(text, _Length(text)); }

  /* A shorter text stays in the block it has; a longer one gets a new block. */
  basic_string &assign(const E *text, size_t count) {
    // A shorter text keeps the current block, even a big one; only shrink_to_fit releases it.
    if (count <= _Myres) {
      _Move(_Myptr(), text, count);
      return _Eos(count);
    }
    // The new block is filled before the old one is freed, so a text that points into this
    // string's own units is still readable while it is copied.
    const size_t capacity = _Calculate_growth(count);
    E *block = _Allocate_units(capacity);
    _Move(block, text, count);
    _Tidy_deallocate();
    _Bx._Ptr = block;
    _Myres = capacity;
    return _Eos(count);
  }
  basic_string &append(const E *text, size_t count) {
    // _Mysize never exceeds _Myres, so the subtraction cannot wrap.
    if (count <= _Myres - _Mysize) {
      _Move(_Myptr() + _Mysize, text, count);
      return _Eos(_Mysize + count);
    }
    const size_t size = _Mysize;
    const size_t capacity = _Calculate_growth(size + count);
    E *block = _Allocate_units(capacity);
    _Move(block, _Myptr(), size);
    _Move(block + size, text, count);
    _Tidy_deallocate();
    _Bx._Ptr = block;
    _Myres = capacity;
    return _Eos(size + count);
  }
  basic_string &operator+=(const basic_string &other) { return append(other.data(), other.size()); }
  basic_string &operator+=(const E *text) { return append(text, _Length(text)); }
  // Each push_back is a one-unit append, so growth stays geometric: 7, 15, 23, 34 and so on.
  void push_back(E unit) { append(&unit, 1); }
  // Keeps the block and its capacity.
  void clear() noexcept { _Eos(0); }
  /* Back into the buffer when the text fits there, else a tighter block. */
  void shrink_to_fit() {
    // An inline text has no block to give back.
    if (_Myres <= _Small_capacity) return;
    E *old = _Bx._Ptr;
    const size_t old_capacity = _Myres;
    // old is saved first because _Buf and _Ptr share storage. Copying _Mysize + 1 units takes the
    // terminator along. Example: "short" in a 3007-unit block moves inline, and the over-aligned
    // block is freed.
    if (_Mysize <= _Small_capacity) {
      _Move(_Bx._Buf, old, _Mysize + 1);
      _Myres = _Small_capacity;
    } else {
      // Example: 2500 units in a 3007-unit block gives 2500 | 7 = 2503, a tighter big block. A
      // result no smaller than _Myres leaves the block alone.
      const size_t capacity = _Mysize | _Small_capacity;
      if (capacity >= _Myres) return;
      E *block = _Allocate_units(capacity);
      _Move(block, old, _Mysize + 1);
      _Bx._Ptr = block;
      _Myres = capacity;
    }
    // old_capacity + 1 units matches the size the block was allocated with, so _Deallocate takes
    // the same path it was allocated by.
    _Deallocate(old, (old_capacity + 1) * sizeof(E));
  }

  size_t size() const noexcept { return _Mysize; }
  size_t capacity() const noexcept { return _Myres; }
  bool empty() const noexcept { return _Mysize == 0; }
  const E *c_str() const noexcept { return _Myptr(); }
  const E *data() const noexcept { return _Myptr(); }
  E &operator[](size_t index) noexcept { return _Myptr()[index]; }
  const E &operator[](size_t index) const noexcept { return _Myptr()[index]; }

  friend bool operator==(const basic_string &a, const basic_string &b) noexcept {
    if (a._Mysize != b._Mysize) return false;
    for (size_t i = 0; i < a._Mysize; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  friend bool operator!=(const basic_string &a, const basic_string &b) noexcept { return !(a == b); }

 private:
  // With a 2-byte wchar_t, _Buf holds 8 units and _Small_capacity is 7.
  enum : size_t { _BUF_SIZE = 16 / sizeof(E), _Small_capacity = _BUF_SIZE - 1 };

  static size_t _Length(const E *text) {
    size_t length = 0;
    while (text[length] != E()) ++length;
    return length;
  }
  // Copies forward or backward by direction, so overlapping ranges come out right.
  static void _Move(E *to, const E *from, size_t count) {
    if (to < from) {
      for (size_t i = 0; i < count; ++i) to[i] = from[i];
    } else {
      for (size_t i = count; i-- > 0;) to[i] = from[i];
    }
  }
  static E *_Allocate_units(size_t capacity) { return static_cast<E *>(_Allocate((capacity + 1) * sizeof(E))); }
  // OR with 7 rounds up to one below a multiple of 8. The result is the larger of that and 1.5
  // times the old capacity. Example: 7 growing to 10 units gives max(15, 10) = 15.
  size_t _Calculate_growth(size_t requested) const {
    const size_t masked = requested | _Small_capacity;
    const size_t geometric = _Myres + _Myres / 2;
    return masked > geometric ? masked : geometric;
  }
  // Neither copies nor frees current contents, so it is right only while the string is empty and
  // inline, as in the count constructor.
  void _Reserve_exactly_grown(size_t count) {
    if (count <= _Myres) return;
    const size_t capacity = _Calculate_growth(count);
    _Bx._Ptr = _Allocate_units(capacity);
    _Myres = capacity;
  }
  // Which storage the string uses is decided by _Myres alone, so _Myres must always describe what
  // _Bx holds.
  bool _Large_mode_engaged() const noexcept { return _Myres > _Small_capacity; }
  E *_Myptr() noexcept { return _Large_mode_engaged() ? _Bx._Ptr : _Bx._Buf; }
  const E *_Myptr() const noexcept { return _Large_mode_engaged() ? _Bx._Ptr : _Bx._Buf; }
  // Requires size no greater than _Myres, so the terminator fits.
  basic_string &_Eos(size_t size) noexcept {
    _Mysize = size;
    _Myptr()[size] = E();
    return *this;
  }
  void _Become_empty() noexcept {
#if _ITERATOR_DEBUG_LEVEL != 0
    _Myproxy = nullptr;
#endif
    _Mysize = 0;
    _Myres = _Small_capacity;
    _Bx._Buf[0] = E();
  }
  void _Tidy_deallocate() noexcept {
    if (_Large_mode_engaged()) _Deallocate(_Bx._Ptr, (_Myres + 1) * sizeof(E));
    _Become_empty();
  }
  // The union is copied whole, which carries either the pointer or the inline units. other is
  // reset so its destructor frees nothing.
  void _Take_contents(basic_string &other) noexcept {
    _Become_empty();
    _Bx = other._Bx;
    _Mysize = other._Mysize;
    _Myres = other._Myres;
    other._Become_empty();
  }

#if _ITERATOR_DEBUG_LEVEL != 0
  // On x86 Release, _Bx is at 0, _Mysize at 16 and _Myres at 20, 24 bytes in all. In Debug the
  // proxy shifts each field by 4.
  _Container_proxy *_Myproxy;
#endif
  union _Bxty {
    E _Buf[_BUF_SIZE];
    E *_Ptr;
  } _Bx;
  size_t _Mysize;
  size_t _Myres;
};

typedef basic_string<wchar_t> wstring;

/* vector: _Myfirst, _Mylast, _Myend; growth by half again. */
template <class T>
class vector {
 public:
  typedef T value_type;
  typedef T *iterator;
  typedef const T *const_iterator;

  vector() noexcept {
#if _ITERATOR_DEBUG_LEVEL != 0
    _Myproxy = nullptr;
#endif
    _Myfirst = _Mylast = _Myend = nullptr;
  }
  vector(const vector &) = delete;
  vector &operator=(const vector &) = delete;
  ~vector() { _Tidy(); }

  // Example: from empty, capacities go 1, 2, 3, 4, 6, 9 and so on, each 1.5 times the last, or the
  // needed size when that is larger.
  void push_back(const T &value) {
    if (_Mylast == _Myend) _Reallocate(_Calculate_growth(size() + 1));
    ::new (static_cast<void *>(_Mylast)) T(value);
    ++_Mylast;
  }
  void pop_back() noexcept { --_Mylast; }
  void reserve(size_t count) {
    if (count > capacity()) _Reallocate(count);
  }
  // Does nothing when already full. An empty vector frees its array, and any other is copied into
  // an array of exactly size() elements.
  void shrink_to_fit() {
    if (_Mylast == _Myend) return;
    if (_Myfirst == _Mylast) {
      _Tidy();
    } else {
      _Reallocate(size());
    }
  }

  size_t size() const noexcept { return static_cast<size_t>(_Mylast - _Myfirst); }
  size_t capacity() const noexcept { return static_cast<size_t>(_Myend - _Myfirst); }
  bool empty() const noexcept { return _Myfirst == _Mylast; }
  T &operator[](size_t index) noexcept { return _Myfirst[index]; }
  const T &operator[](size_t index) const noexcept { return _Myfirst[index]; }
  T &back() noexcept { return _Mylast[-1]; }
  T *data() noexcept { return _Myfirst; }
  iterator begin() noexcept { return _Myfirst; }
  iterator end() noexcept { return _Mylast; }
  const_iterator begin() const noexcept { return _Myfirst; }
  const_iterator end() const noexcept { return _Mylast; }

 private:
  size_t _Calculate_growth(size_t wanted) const {
    const size_t old = capacity();
    const size_t geometric = old + old / 2;
    return geometric < wanted ? wanted : geometric;
  }
  /* Only for element types that need no destruction, as the lists' pointers. */
  void _Reallocate(size_t capacity) {
    T *block = allocator<T>().allocate(capacity);
    const size_t count = size();
    for (size_t i = 0; i < count; ++i) ::new (static_cast<void *>(block + i)) T(_Myfirst[i]);
    if (_Myfirst != nullptr) allocator<T>().deallocate(_Myfirst, this->capacity());
    _Myfirst = block;
    _Mylast = block + count;
    _Myend = block + capacity;
  }
  void _Tidy() noexcept {
    if (_Myfirst != nullptr) allocator<T>().deallocate(_Myfirst, capacity());
    _Myfirst = _Mylast = _Myend = nullptr;
  }

#if _ITERATOR_DEBUG_LEVEL != 0
  // The pointers follow the optional proxy, making 12 bytes in a Release x86 build.
  _Container_proxy *_Myproxy;
#endif
  T *_Myfirst;
  T *_Mylast;
  T *_Myend;
};

}  // namespace std

#endif

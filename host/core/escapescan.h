// Finding the bytes that the host's text formats escape: '"' and '\' in object paths, and
// also the control characters (0x00-0x1f, 0x7f) in MOF strings. Most values hold none of
// them and references hold a few, so the search looks at sixteen bytes at once where the
// processor can (SSE2, which every x86-64 processor has) and at one byte at a time elsewhere.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NQORHVX20 {

enum class EEscapes { ePath, eMof };

// Whether one byte is escaped.
template <EEscapes Escapes>
constexpr bool IsEscapedByte(unsigned char c) {
  if (c == '"' || c == '\\') return true;
  return Escapes == EEscapes::eMof && (c < 0x20 || c == 0x7f);
}

// Calls `visit(index)` for each escaped byte of `text`, in order.
template <EEscapes Escapes, class Visit>
inline void ForEachEscaped(std::string_view text, Visit&& visit) {
  const std::size_t size = text.size();
  const char* const data = text.data();
  std::size_t from = 0;
#if defined(__SSE2__)
  constexpr std::size_t kWidth = 16;
  if (size >= kWidth) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1f);
    const __m128i del = _mm_set1_epi8(0x7f);
    // The bytes of the sixteen at `at` that are escaped, as bits.
    const auto escapedBits = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
      if (Escapes == EEscapes::eMof) {
        // A byte up to 0x1f, compared without sign, is its own minimum with 0x1f.
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes));
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, del));
      }
      return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    for (; from + kWidth <= size; from += kWidth) {
      for (unsigned mask = escapedBits(from); mask != 0; mask &= mask - 1) {
        visit(from + static_cast<std::size_t>(__builtin_ctz(mask)));
      }
    }
    // The rest, under sixteen bytes, as the last sixteen bytes of the text, without the ones
    // already looked at: names and paths mostly end in such a piece.
    if (from < size) {
      const std::size_t last = size - kWidth;
      for (unsigned mask = escapedBits(last) & (~0u << (from - last)); mask != 0;
           mask &= mask - 1) {
        visit(last + static_cast<std::size_t>(__builtin_ctz(mask)));
      }
      from = size;
    }
  }
#endif
  for (; from < size; ++from) {
    if (IsEscapedByte<Escapes>(static_cast<unsigned char>(data[from]))) visit(from);
  }
}

}  // namespace NQORHVX20

// Small helpers over the library's containers, shared by the ABI programs. No C++ standard
// library: they build in every flavour.
#ifndef ZORAKU_TESTS_ABI_LIBRARY_TEXT_H
#define ZORAKU_TESTS_ABI_LIBRARY_TEXT_H

#include <zoraku/containers.h>

namespace zabi {

// Sorts listed names by their code units, so that answers do not depend on the system's order.
template <class S>
void sortNames(nZORAK100::tVector<S>& names) {
  for (size_t i = 1; i < names.size(); ++i) {
    for (size_t j = i; j > 0; --j) {
      const S& a = names[j - 1];
      const S& b = names[j];
      size_t k = 0;
      while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
      bool greater = k < a.size() && (k == b.size() || nZORAK100::u32(a[k]) > nZORAK100::u32(b[k]));
      if (!greater) break;
      S swap(static_cast<S&&>(names[j]));
      names[j] = static_cast<S&&>(names[j - 1]);
      names[j - 1] = static_cast<S&&>(swap);
    }
  }
}

// An ASCII text as the library's wide text.
inline nZORAK100::tWString widened(const char* text) {
  nZORAK100::tWString wide;
  for (; *text != '\0'; ++text) wide.push_back(nZORAK100::tWChar(*text));
  return wide;
}

}  // namespace zabi

#endif

// The registry's two views as the Windows suites use them. On 64-bit Windows (and in Wine's
// 64-bit prefix) a 32-bit process sees SOFTWARE\WOW6432Node as its SOFTWARE, a 64-bit process
// the real one; KEY_WOW64_32KEY and KEY_WOW64_64KEY name either from any process, and on a
// 32-bit system both name the one registry there is.
#ifndef ZORAKU_TESTS_SUPPORT_REGISTRY_VIEWS_H
#define ZORAKU_TESTS_SUPPORT_REGISTRY_VIEWS_H

#if defined(_WIN32)
#include <windows.h>

namespace ztest {

const REGSAM kRegistryViews[2] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

// Removes HKEY_LOCAL_MACHINE\SOFTWARE\Corvane from both views: ERROR_SUCCESS, or the first
// other error than a missing tree.
inline LONG removeCorvaneTreeInBothViews() {
  LONG first = ERROR_SUCCESS;
  for (REGSAM view : kRegistryViews) {
    HKEY software;
    LONG result =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | view, &software);
    if (result == ERROR_SUCCESS) {
      result = RegDeleteTreeA(software, "Corvane");
      RegCloseKey(software);
    }
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND && first == ERROR_SUCCESS) {
      first = result;
    }
  }
  return first;
}

}  // namespace ztest

#endif
#endif

/* Reads a Windows binary's version resource the way Explorer's Details tab and installers
 * do (GetFileVersionInfoW, VerQueryValueW), and with --manifest its application manifest
 * (RT_MANIFEST 1), and prints them as "name value" lines in UTF-8. The packages stage runs it
 * under Wine on every DLL and program of the zips (scripts/package-check.sh).
 *
 *   version_info.exe FILE             the fixed and the string fields
 *   version_info.exe --manifest FILE  the manifest's text
 *
 * Exit status 1 when the file has no version resource (or no manifest), 2 for a bad command
 * line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static void printUtf8(const wchar_t* text, size_t length) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, (int)length, NULL, 0, NULL, NULL);
  char* out = (char*)malloc(bytes > 0 ? (size_t)bytes : 1);
  if (out == NULL) exit(3);
  WideCharToMultiByte(CP_UTF8, 0, text, (int)length, out, bytes, NULL, NULL);
  fwrite(out, 1, (size_t)bytes, stdout);
  free(out);
}

static int printManifest(const wchar_t* file) {
  HMODULE module = LoadLibraryExW(file, NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (module == NULL) {
    fprintf(stderr, "version_info: cannot load %ls (error %lu)\n", file, GetLastError());
    return 1;
  }
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  HGLOBAL loaded = resource != NULL ? LoadResource(module, resource) : NULL;
  const void* data = loaded != NULL ? LockResource(loaded) : NULL;
  if (data == NULL) {
    fprintf(stderr, "version_info: %ls has no manifest (RT_MANIFEST 1)\n", file);
    return 1;
  }
  fwrite(data, 1, SizeofResource(module, resource), stdout);
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && wcscmp(argv[1], L"--manifest") == 0) return printManifest(argv[2]);
  if (argc != 2) {
    fprintf(stderr, "usage: version_info [--manifest] FILE\n");
    return 2;
  }
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  void* block = size != 0 ? malloc(size) : NULL;
  if (block == NULL || !GetFileVersionInfoW(argv[1], 0, size, block)) {
    fprintf(stderr, "version_info: %ls has no version resource (error %lu)\n", argv[1],
            GetLastError());
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  if (!VerQueryValueW(block, L"\\", (void**)&fixed, &length) || fixed->dwSignature != 0xFEEF04BD) {
    fprintf(stderr, "version_info: no fixed file information\n");
    return 1;
  }
  printf("FILEVERSION %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS),
         (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
         (unsigned)LOWORD(fixed->dwFileVersionLS));
  printf("PRODUCTVERSION %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwProductVersionMS),
         (unsigned)LOWORD(fixed->dwProductVersionMS), (unsigned)HIWORD(fixed->dwProductVersionLS),
         (unsigned)LOWORD(fixed->dwProductVersionLS));
  printf("FILETYPE %lu\n", fixed->dwFileType);

  // The strings of the first language the translation table names, as Explorer picks them.
  struct {
    WORD language, codePage;
  }* translation = NULL;
  if (!VerQueryValueW(block, L"\\VarFileInfo\\Translation", (void**)&translation, &length) ||
      length < sizeof *translation) {
    fprintf(stderr, "version_info: no translation table\n");
    return 1;
  }
  printf("Translation %04x%04x\n", translation->language, translation->codePage);
  static const wchar_t* const names[] = {L"CompanyName",  L"FileDescription", L"FileVersion",
                                         L"InternalName", L"LegalCopyright",  L"OriginalFilename",
                                         L"ProductName",  L"ProductVersion"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    wchar_t query[96];
    swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04x%04x\\%ls",
             translation->language, translation->codePage, names[i]);
    wchar_t* value = NULL;
    printUtf8(names[i], wcslen(names[i]));
    if (VerQueryValueW(block, query, (void**)&value, &length) && value != NULL) {
      fputc(' ', stdout);
      printUtf8(value, wcslen(value));
    }
    fputc('\n', stdout);
  }
  free(block);
  return 0;
}

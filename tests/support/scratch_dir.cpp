#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ztest {
namespace {

std::string tempRoot() {
#if defined(_WIN32)
  char buffer[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buffer, buffer);
  std::string root = (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string("C:\\");
  for (char& c : root)
    if (c == '\\') c = '/';
  while (root.size() > 3 && root.back() == '/') root.pop_back();
  return root;
#else
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
#endif
}

unsigned long processId() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

}  // namespace

tScratchDir::tScratchDir() {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string candidate = tempRoot() + "/zoraku-test-" + std::to_string(processId()) + "-" +
                            std::to_string(counter++);
#if defined(_WIN32)
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
#else
    if (mkdir(candidate.c_str(), 0700) == 0) {
#endif
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "cannot create a scratch directory under " << tempRoot();
}

tScratchDir::~tScratchDir() {
  if (!path_.empty()) removeTreeForTests(path_);
}

void tScratchDir::makeDir(const std::string& relative) const {
  std::string p = *this / relative;
#if defined(_WIN32)
  ASSERT_TRUE(CreateDirectoryA(p.c_str(), nullptr)) << p;
#else
  ASSERT_EQ(0, mkdir(p.c_str(), 0755)) << p;
#endif
}

void tScratchDir::makeFile(const std::string& relative, const std::string& content) const {
  std::string p = *this / relative;
  FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_NE(nullptr, f) << p;
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

bool tScratchDir::exists(const std::string& relative) const {
  std::string p = *this / relative;
#if defined(_WIN32)
  return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
#endif
}

void removeTreeForTests(const std::string& path) {
#if defined(_WIN32)
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((path + "/*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") removeTreeForTests(path + "/" + name);
      } while (FindNextFileA(h, &data));
      FindClose(h);
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    RemoveDirectoryA(path.c_str());  // a directory link: remove the link only
  } else {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
  }
#else
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") removeTreeForTests(path + "/" + name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
#endif
}

}  // namespace ztest

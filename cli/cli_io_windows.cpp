// The files, folders and child processes of cli_io.h on Windows, through
// the wide (UTF-16) API: names cross it as UTF-8 with `/`.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "cli/cli_io.h"

namespace wl {
namespace cli {
namespace {

std::wstring widen(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()),
                              nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0],
                      n);
  return w;
}

std::string narrow(const wchar_t* w, size_t len) {
  if (len == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), &s[0], n, nullptr,
                      nullptr);
  return s;
}

std::string narrow(const std::wstring& w) { return narrow(w.data(), w.size()); }

// The reason of the last failed call, as the system words it.
std::string last_error() {
  DWORD code = GetLastError();
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s = n ? narrow(text, n) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!s.empty() &&
         (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
    s.pop_back();
  return s;
}

// `path` for the wide API: `\` between names, and a path past the old
// limit of 260 characters made absolute under `\\?\` (which the API then
// takes as it is, so `.` and `..` are resolved first).
std::wstring system_path(const std::string& path) {
  std::wstring w = widen(path);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  if (w.size() < MAX_PATH - 12 || w.compare(0, 4, L"\\\\?\\") == 0) return w;
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, &full[0], nullptr);
  full.resize(n);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

DWORD attributes(const std::string& path) {
  return GetFileAttributesW(system_path(path).c_str());
}

// An argument as the C runtime of the child splits its command line:
// quoted when it holds a blank or a quote or is empty, a quote escaped, and
// the backslashes before a quote (or the closing one) doubled.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    line.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    line += c;
  }
  line.append(2 * slashes, L'\\');
  line += L'"';
}

// An inheritable copy of `h` for a child, or null.
HANDLE inheritable(HANDLE h) {
  HANDLE copy = nullptr;
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0,
                       TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

void close_handle(HANDLE h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

}  // namespace

std::string real_path(const std::string& path) {
  HANDLE h =
      CreateFileW(system_path(path).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return portable_path(path);
  std::wstring w(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, &w[0], static_cast<DWORD>(w.size()),
                                      FILE_NAME_NORMALIZED);
  if (n >= w.size()) {
    w.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, &w[0], static_cast<DWORD>(w.size()),
                                  FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= w.size()) return portable_path(path);
  w.resize(n);
  return portable_path(narrow(w));
}

std::string current_dir() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::string();
  std::wstring w(n, L'\0');
  n = GetCurrentDirectoryW(n, &w[0]);
  w.resize(n);
  return portable_path(narrow(w));
}

FILE* open_file(const std::string& path, const char* mode) {
  return _wfopen(system_path(path).c_str(), widen(mode).c_str());
}

bool is_directory(const std::string& path) {
  DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_file(const std::string& path) {
  DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool list_directory(const std::string& dir, std::vector<std::string>& names) {
  std::wstring pattern = system_path(dir);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    if (wcscmp(found.cFileName, L".") != 0 &&
        wcscmp(found.cFileName, L"..") != 0)
      names.push_back(narrow(found.cFileName, wcslen(found.cFileName)));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

std::string find_program(const std::string& name) {
  bool exe =
      name.size() >= 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0;
  // A path as `RUSTC` may give it, `.exe` left out as the shell allows.
  if (name.find_first_of("/\\:") != std::string::npos)
    return exe || is_file(name) || !is_file(name + ".exe") ? name
                                                           : name + ".exe";
  std::string file = exe ? name : name + ".exe";
  DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (n == 0) return std::string();
  std::wstring path(n, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", &path[0], n));
  std::string rest = narrow(path);
  size_t i = 0;
  while (i <= rest.size()) {
    size_t semicolon = rest.find(';', i);
    if (semicolon == std::string::npos) semicolon = rest.size();
    std::string dir = rest.substr(i, semicolon - i);
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
      dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) {
      std::string candidate = portable_path(
          dir + (dir.back() == '/' || dir.back() == '\\' ? "" : "/") + file);
      if (is_file(candidate)) return candidate;
    }
    i = semicolon + 1;
  }
  return std::string();
}

FILE* temporary_file() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) return nullptr;
  if (GetTempFileNameW(dir, L"wlt", 0, name) == 0) return nullptr;
  // `D`: removed when closed; `T`: kept in memory while it fits.
  FILE* f = _wfopen(name, L"w+bTD");
  if (!f) DeleteFileW(name);
  return f;
}

void use_binary_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

bool run_capture(const std::vector<std::string>& args, FILE* input, bool quiet,
                 std::string& out, std::string& error) {
  // The program from PATH only: a bare name is not looked for in the
  // working directory first, as CreateProcess would, so a crate's folder
  // cannot put its own `cargo.exe` in the place of cargo.
  std::string program = find_program(args[0]);
  if (program.empty()) {
    error = "not found on PATH";
    return false;
  }
  std::wstring line;
  append_argument(line, widen(args[0]));
  for (size_t i = 1; i < args.size(); ++i)
    append_argument(line, widen(args[i]));

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    error = last_error();
    return false;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE child_in = input ? inheritable(reinterpret_cast<HANDLE>(
                                _get_osfhandle(_fileno(input))))
                          : inheritable(GetStdHandle(STD_INPUT_HANDLE));
  HANDLE child_err = quiet
                         ? CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr)
                         : inheritable(GetStdHandle(STD_ERROR_HANDLE));

  STARTUPINFOW start;
  ZeroMemory(&start, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = child_in;
  start.hStdOutput = write_end;
  start.hStdError = child_err == INVALID_HANDLE_VALUE ? nullptr : child_err;
  PROCESS_INFORMATION proc;
  ZeroMemory(&proc, sizeof proc);
  std::wstring mutable_line = line;
  BOOL started =
      CreateProcessW(system_path(program).c_str(), &mutable_line[0], nullptr,
                     nullptr, TRUE, 0, nullptr, nullptr, &start, &proc);
  if (!started) error = last_error();
  close_handle(write_end);
  close_handle(child_in);
  close_handle(child_err);
  if (!started) {
    CloseHandle(read_end);
    return false;
  }
  CloseHandle(proc.hThread);
  char chunk[65536];
  DWORD n = 0;
  while (ReadFile(read_end, chunk, sizeof chunk, &n, nullptr) && n > 0)
    out.append(chunk, n);
  CloseHandle(read_end);
  WaitForSingleObject(proc.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(proc.hProcess, &status);
  CloseHandle(proc.hProcess);
  return status == 0;
}

}  // namespace cli
}  // namespace wl

#endif

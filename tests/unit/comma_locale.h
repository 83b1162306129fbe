// A decimal-comma locale for tests that the plot files keep their points
// whatever locale a host process has set. An installed one is taken when
// there is one; otherwise de_DE.UTF-8 is generated with localedef into a
// temporary directory and LOCPATH points glibc at it (glibc reads LOCPATH
// at each setlocale of a process that is not setuid).
#pragma once

#include <stdlib.h>    // mkdtemp, setenv
#include <sys/wait.h>  // WEXITSTATUS

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <string>

namespace ferund {

class CommaLocale {
 public:
  // The locale's name, "" when there is none; then reason() says why.
  static const CommaLocale& get() {
    static const CommaLocale found;
    return found;
  }
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }

  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  ~CommaLocale() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

 private:
  CommaLocale() {
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "de_DE"})
      if (has_comma(candidate)) {
        name_ = candidate;
        return;
      }
    std::string temp = (std::filesystem::temp_directory_path() / "ferund-locale-XXXXXX").string();
    if (mkdtemp(temp.data()) == nullptr) {
      reason_ = "no decimal-comma locale is installed and no temporary directory could be made for localedef";
      return;
    }
    dir_ = temp;
    // localedef exits with 1 for warnings about the source while still
    // writing the locale, so whether setlocale takes it decides.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir_ + "/de_DE.UTF-8' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    setenv("LOCPATH", dir_.c_str(), 1);
    if (has_comma("de_DE.UTF-8")) {
      name_ = "de_DE.UTF-8";
      return;
    }
    const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                              : "wait status " + std::to_string(status);
    reason_ = "no decimal-comma locale is installed, and de_DE.UTF-8 made by localedef (" + how + ") into LOCPATH " +
              dir_ + " did not load";
  }

  static bool has_comma(const char* name) {
    if (std::setlocale(LC_NUMERIC, name) == nullptr) return false;
    const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    std::setlocale(LC_NUMERIC, "C");
    return comma;
  }

  std::string name_, reason_, dir_;
};

// The comma locale for the C library (setlocale(LC_ALL), as a Python host
// sets it) or for the C++ library as well (std::locale::global, which also
// sets the C library's) while it lives; then "C" and the classic locale
// again, whatever the test did in between.
class InCommaLocale {
 public:
  enum Scope { kCLibrary, kGlobal };
  explicit InCommaLocale(Scope scope) {
    const std::string& name = CommaLocale::get().name();
    if (scope == kGlobal)
      std::locale::global(std::locale(name));
    else
      std::setlocale(LC_ALL, name.c_str());
  }
  ~InCommaLocale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
  InCommaLocale(const InCommaLocale&) = delete;
  InCommaLocale& operator=(const InCommaLocale&) = delete;
};

}  // namespace ferund

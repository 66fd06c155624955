#include "smskit/platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"
#include "smskit/platform/string_list.h"

namespace smskit {

namespace {

// Folds ASCII letters without regard to the locale; bytes outside A to Z are compared as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string TrimWhite(const std::string& s) {
  const char* ws = " \t\r\n";
  std::size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A line break inside a name or value would be read back as a further line, or even as a section
// header, so it becomes a space.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// Accepts an optional sign, then decimal digits or hexadecimal after $ or 0x, with white space
// around. A false result leaves out untouched. "-$10" gives -16 and "$FFFFFFFF" gives -1, while
// decimal 4294967295 is refused.
bool ParseInt(const std::string& text, std::int32_t& out) {
  std::string t = TrimWhite(text);
  bool negative = false;
  std::size_t i = 0;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    i = 1;
  }
  int base = 10;
  if (t.compare(i, 1, "$") == 0) {
    base = 16;
    i += 1;
  } else if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return false;
  std::int64_t v = 0;
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data() + i, end, v, base);
  // Trailing characters are refused, as in "12a". from_chars takes a minus sign by itself, so a
  // second sign, as in "--5", has to be caught here; v is therefore never negative before the next
  // line.
  if (ec != std::errc() || p != end || t[i] == '-' || t[i] == '+') return false;
  if (negative) v = -v;
  // Hexadecimal texts are 32-bit patterns ("$FFFFFFFF" is -1), decimal ones must fit as they are.
  if (base == 16 && v >= 0 && v <= 0xFFFFFFFFll) {
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

std::string ErrnoText(int e) { return std::strerror(e); }

// Writes all of `data` to `fd`, retrying short writes; false with errno set on failure.
bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName)) { LoadFile(); }

void TMemIniFile::Rename(const std::string& fileName, bool reload) {
  fileName_ = fileName;
  if (reload) LoadFile();
}

void TMemIniFile::LoadFile() {
  Clear();
  if (fileName_.empty()) return;
  int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT) return;
    throw EFOpenError(Format("Cannot open file \"%s\": %s", fileName_, ErrnoText(e)));
  }
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw EFOpenError(Format("Cannot read file \"%s\": %s", fileName_, ErrnoText(e)));
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  SetText(text);
}

void TMemIniFile::Clear() {
  preamble_.clear();
  sections_.clear();
}

void TMemIniFile::SetText(const std::string& text) {
  Clear();
  std::vector<TLine>* target = &preamble_;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string raw = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() : nl + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();

    std::string t = TrimWhite(raw);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      std::string name = TrimWhite(t.substr(1, t.size() - 2));
      TSection* s = FindSection(name);  // a repeated section continues the first one
      if (s == nullptr) {
        sections_.push_back({name, {}});
        s = &sections_.back();
      }
      target = &s->lines;
      continue;
    }
    TLine line;
    line.text = raw;
    std::size_t eq = t.find('=');
    bool comment = !t.empty() && (t[0] == ';' || t[0] == '#');
    if (!comment && eq != std::string::npos && target != &preamble_) {
      line.name = TrimWhite(t.substr(0, eq));
      line.value = TrimWhite(t.substr(eq + 1));
      line.entry = !line.name.empty();
    }
    target->push_back(std::move(line));
  }
}

std::string TMemIniFile::GetText() const {
  std::string out;
  auto put = [&out](const TLine& l) {
    out += l.entry ? l.name + "=" + l.value : l.text;
    out += '\n';
  };
  for (const auto& l : preamble_) put(l);
  for (const auto& s : sections_) {
    out += "[" + s.name + "]\n";
    for (const auto& l : s.lines) put(l);
  }
  return out;
}

TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& section) {
  for (auto& s : sections_)
    if (SameText(s.name, section)) return &s;
  return nullptr;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& section) const {
  return const_cast<TMemIniFile*>(this)->FindSection(section);
}

// The first match wins, which makes repeated keys further down invisible to the readers.
const TMemIniFile::TLine* TMemIniFile::FindEntry(const TSection& s, const std::string& ident) {
  for (const auto& l : s.lines)
    if (l.entry && SameText(l.name, ident)) return &l;
  return nullptr;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& deflt) const {
  const TSection* s = FindSection(section);
  const TLine* l = s ? FindEntry(*s, ident) : nullptr;
  return l ? l->value : deflt;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  std::string sect = TrimWhite(OneLine(section)), name = TrimWhite(OneLine(ident));
  TSection* s = FindSection(sect);
  if (s == nullptr) {
    // A new section is parted from what precedes it by a blank line.
    std::vector<TLine>& before = sections_.empty() ? preamble_ : sections_.back().lines;
    if (!before.empty() && (before.back().entry || !TrimWhite(before.back().text).empty())) before.push_back(TLine());
    sections_.push_back({sect, {}});
    s = &sections_.back();
  }
  if (auto* l = const_cast<TLine*>(FindEntry(*s, name))) {
    l->value = OneLine(value);
    return;
  }
  // New keys go behind the last non-blank line, ahead of the blank lines that part sections.
  std::size_t at = s->lines.size();
  while (at > 0 && !s->lines[at - 1].entry && TrimWhite(s->lines[at - 1].text).empty()) --at;
  TLine line;
  line.entry = true;
  line.name = name;
  line.value = OneLine(value);
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::int32_t TMemIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                      std::int32_t deflt) const {
  std::int32_t v;
  // A missing key reads as empty text, which ParseInt rejects, so it yields the default just like
  // a malformed number.
  return ParseInt(ReadString(section, ident, std::string()), v) ? v : deflt;
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& ident, std::int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& ident, bool deflt) const {
  std::string t = TrimWhite(ReadString(section, ident, std::string()));
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  std::int32_t v;
  // "2" and "-1" are true, "$0" is false, and other text such as "yes" gives the default.
  return ParseInt(t, v) ? v != 0 : deflt;
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

bool TMemIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  const TSection* s = FindSection(section);
  return s != nullptr && FindEntry(*s, ident) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const TSection* s = FindSection(section))
    for (const auto& l : s->lines)
      if (l.entry && FindEntry(*s, l.name) == &l) keys.push_back(l.name);  // a repeated key counts once
  return keys;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.name);
  return names;
}

void TMemIniFile::ReadSection(const std::string& section, TStrings& keys) const {
  keys.Clear();
  for (const auto& k : ReadSection(section)) keys.Add(k);
}

void TMemIniFile::ReadSections(TStrings& names) const {
  names.Clear();
  for (const auto& s : sections_) names.Add(s.name);
}

void TMemIniFile::ReadSectionValues(const std::string& section, TStrings& values) const {
  values.Clear();
  if (const TSection* s = FindSection(section))
    for (const auto& l : s->lines)
      if (l.entry && FindEntry(*s, l.name) == &l) values.Add(l.name + "=" + l.value);
}

void TMemIniFile::EraseSection(const std::string& section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (SameText(it->name, section)) {
      sections_.erase(it);
      return;
    }
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  TSection* s = FindSection(section);
  if (s == nullptr) return;
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
    if (it->entry && SameText(it->name, ident)) {
      s->lines.erase(it);
      return;
    }
}

void TMemIniFile::UpdateFile() const {
  namespace fs = std::filesystem;
  if (fileName_.empty()) throw EFCreateError("Cannot create file \"\": no file name");

  // A settings file reached through a link is replaced where it really lives.
  fs::path target = fileName_;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  struct stat old {};
  bool exists = ::stat(target.c_str(), &old) == 0;

  // The new content goes to a fresh file beside the target (O_EXCL: never into someone else's file).
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = Format("%s.%d.%u.tmp", target.string(), static_cast<int>(::getpid()), counter.fetch_add(1));
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EFCreateError(Format("Cannot create file \"%s\": %s", target.string(), ErrnoText(errno)));

  auto fail = [&](int e) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw EWriteError(Format("Cannot write file \"%s\": %s", target.string(), ErrnoText(e)));
  };
  if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) fail(errno);
  if (!WriteAll(fd, GetText()) || ::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw EWriteError(Format("Cannot write file \"%s\": %s", target.string(), ErrnoText(e)));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw EWriteError(Format("Cannot write file \"%s\": %s", target.string(), ErrnoText(e)));
  }
}

}  // namespace smskit

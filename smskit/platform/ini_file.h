// A settings file held in memory: sections of name=value entries, read from its file when created
// and written back as a whole by UpdateFile. Section and key names compare case-insensitively
// (ASCII); the order of sections and entries is kept, and so are comments and blank lines, so a
// file edited by hand survives a write back. Not synchronised: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace smskit {

class TStrings;

class TMemIniFile {
 public:
  // Reads the file when it exists; a missing file gives an empty settings file. A file that exists
  // but cannot be read raises EFOpenError. An empty name gives a settings file kept in memory only.
  explicit TMemIniFile(std::string fileName);

  const std::string& GetFileName() const { return fileName_; }
  // Points the object at another file; with `reload` its content is replaced by that file's.
  void Rename(const std::string& fileName, bool reload);

  // Line breaks in a section, key or value written are replaced by blanks, so that nothing written
  // can add entries or sections of its own to the file. Blanks around keys and values are not kept
  // by a write back (they are trimmed when the file is read).
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& deflt) const;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  // Decimal with an optional sign, or hexadecimal after "$" or "0x"; anything else gives `deflt`.
  std::int32_t ReadInteger(const std::string& section, const std::string& ident, std::int32_t deflt) const;
  void WriteInteger(const std::string& section, const std::string& ident, std::int32_t value);
  // A number (true when not 0), or true/false in any case; anything else gives `deflt`.
  bool ReadBool(const std::string& section, const std::string& ident, bool deflt) const;
  void WriteBool(const std::string& section, const std::string& ident, bool value);  // "1" or "0"

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  // The keys of a section, in file order; empty when there is no such section.
  std::vector<std::string> ReadSection(const std::string& section) const;
  std::vector<std::string> ReadSections() const;
  // The same into a string list (cleared first); ReadSectionValues gives name=value lines.
  void ReadSection(const std::string& section, TStrings& keys) const;
  void ReadSections(TStrings& names) const;
  void ReadSectionValues(const std::string& section, TStrings& values) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);
  void Clear();

  // The whole content as UpdateFile writes it, and its replacement by a text in file format.
  std::string GetText() const;
  void SetText(const std::string& text);

  // Writes the content to the file: into a new file in the same directory, which then replaces the
  // old one in a single rename, so the file is always either the old or the new content. Keeps the
  // mode of an existing file. Raises EFCreateError or EWriteError on failure.
  void UpdateFile() const;

 private:
  struct TLine {
    bool entry = false;  // name=value; otherwise a comment, blank or unrecognised line kept as text
    std::string name, value, text;
  };
  struct TSection {
    std::string name;
    std::vector<TLine> lines;
  };

  TSection* FindSection(const std::string& section);
  const TSection* FindSection(const std::string& section) const;
  static const TLine* FindEntry(const TSection& s, const std::string& ident);
  void LoadFile();

  std::string fileName_;
  std::vector<TLine> preamble_;  // lines before the first section
  std::vector<TSection> sections_;
};

}  // namespace smskit

#include "smskit/xsms/directory_records.h"

#include <vector>

#include "smskit/gsm/gsm_error.h"
#include "smskit/xsms/xsms_messages.h"
#include "smskit/platform/sysutils.h"

namespace smskit {
namespace {

constexpr std::string_view kCRLF = "\r\n";

bool StartsWithText(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// The name of a BEGIN: or END: line, trimmed and upper-cased, when the line is one.
bool KindLine(std::string_view line, std::string_view keyword, std::string& kind) {
  if (!StartsWithText(line, keyword)) return false;
  kind = UpperCase(Trim(line.substr(keyword.size())));
  return true;
}

std::string Unfold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 2 < text.size() && text[i + 1] == '\n' &&
        (text[i + 2] == ' ' || text[i + 2] == '\t')) {
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void AppendFolded(std::string& out, std::string_view line, std::int32_t folding) {
  if (folding <= 0) {
    out += line;
    return;
  }
  const std::size_t f = static_cast<std::size_t>(folding);
  for (std::size_t pos = 0; pos < line.size(); pos += f) {
    if (pos > 0) out += "\r\n ";
    out += line.substr(pos, f);
  }
}

}  // namespace

TObject* TDirectoryRecords::GetObject(int index) const {
  TObject* params = TStringList::GetObject(index);
  if (params == nullptr) {
    params = new TStringList;
    // The list is created on first access; it belongs to the records like any entry's object.
    const_cast<TDirectoryRecords*>(this)->TStringList::PutObject(index, params);
  }
  return params;
}

TStringList* TDirectoryRecords::GetParams(int index) const { return static_cast<TStringList*>(GetObject(index)); }

TStringList* TDirectoryRecords::GetParamsOf(const std::string& name) const {
  const int index = IndexOfName(name);
  return index < 0 ? nullptr : GetParams(index);
}

std::string TDirectoryRecords::GetData() const {
  std::string out = "BEGIN:" + kind_ + "\r\n";
  for (int i = 0; i < GetCount(); ++i) {
    const std::string entry = Get(i);
    const std::size_t eq = entry.find('=');
    std::string line = entry.substr(0, eq);
    if (const TStringList* params = static_cast<const TStringList*>(TStringList::GetObject(i)))
      for (int p = 0; p < params->GetCount(); ++p) line += ";" + params->Get(p);
    line += ':';
    if (eq != std::string::npos) line.append(entry, eq + 1);
    std::string kind;
    if (line.find_first_of("\r\n") != std::string::npos)
      GSMErrorFmt(sDirectoryEntryText, i, "it holds a line break");
    if (KindLine(line, "END:", kind) && kind == UpperCase(kind_))
      GSMErrorFmt(sDirectoryEntryText, i, "it reads as the END line");
    AppendFolded(out, line, foldingLength_);
    out += kCRLF;
  }
  out += "END:" + kind_ + "\r\n";
  return out;
}

void TDirectoryRecords::SetData(std::string_view text) {
  Clear();
  const std::string unfolded = Unfold(text);
  const std::vector<std::string_view> lines = SplitLines(unfolded);
  std::string name;
  if (lines.size() < 2 || !KindLine(lines[0], "BEGIN:", name)) GSMErrorFmt(sDirectoryFormat);
  if (!kind_.empty() && name != UpperCase(kind_)) GSMErrorFmt(sDirectoryName);
  kind_ = name;
  std::size_t last = 0;
  for (std::size_t i = 1; i < lines.size() && last == 0; ++i) {
    std::string kind;
    if (KindLine(lines[i], "END:", kind) && kind == kind_) last = i;
  }
  if (last == 0) GSMErrorFmt(sDirectoryFormat);
  for (std::size_t i = 1; i < last; ++i) {
    const std::string_view line = lines[i];
    const std::size_t colon = line.find(':');
    const std::string_view head = line.substr(0, colon);
    const std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    const std::size_t semicolon = head.find(';');
    const std::string property = Trim(head.substr(0, semicolon));
    const int index = Add(property + "=" + std::string(value));
    if (semicolon == std::string_view::npos) continue;
    const std::string paramText = Trim(head.substr(semicolon + 1));
    TStringList* params = GetParams(index);
    std::size_t start = 0;
    while (start <= paramText.size()) {
      std::size_t stop = paramText.find(';', start);
      if (stop == std::string::npos) stop = paramText.size();
      std::string piece = Trim(std::string_view(paramText).substr(start, stop - start));
      if (!piece.empty()) params->Add(piece);
      start = stop + 1;
    }
  }
}

}  // namespace smskit

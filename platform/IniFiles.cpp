/*
 * Reads and writes typed values in an INI held as an ordered list of sections, each an ordered
 * list of lines. The typed methods convert to and from text and go through the virtual ReadString
 * and WriteString, so a subclass supplies only the text storage. SetStrings parses lines into
 * sections and GetStrings turns them back; LoadValues and UpdateFile connect these two with the
 * file. FSections owns the sections and keeps their order, while FIndex points to the same objects
 * by upper-case name, so both must change together.
 */
#include "platform/IniFiles.h"

#include <charconv>
#include <cmath>

struct TMemIniFile::Section {
  // One line of a section: a key and its value, or a line kept as it stands
  // (comment, blank line, text without "=").
  struct Line {
    bool entry;
    std::string key;
    std::string value;  // the raw line when not an entry
  };
  std::string name;
  std::vector<Line> lines;

  // Scans in file order, which is what makes the first of repeated keys count. The pointer leads
  // into the vector and holds only until a line is added or removed.
  Line* Find(std::string_view key) {
    for (Line& l : lines)
      if (l.entry && SameText(l.key, key)) return &l;
    return nullptr;
  }
};

namespace {

// Keeps one blank line between sections: blank lines at a section's end are
// written back by GetStrings.
template <class Lines, class IsBlank>
void DropTrailingBlanks(Lines& lines, IsBlank isBlank) {
  while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
}

}  // namespace

// ---------------------------------------------------------------- TCustomIniFile

bool TCustomIniFile::SectionExists(std::string_view section) const {
  TStringList sections;
  ReadSections(sections);
  for (const std::string& s : sections)
    if (SameText(s, Trim(section))) return true;
  return false;
}

bool TCustomIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  TStringList idents;
  ReadSection(section, idents);
  for (const std::string& s : idents)
    if (SameText(s, Trim(ident))) return true;
  return false;
}

int TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  // The conversion applies def as well, so a key whose text is not a number gives def rather than
  // an error.
  return StrToIntDef(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

int64_t TCustomIniFile::ReadInt64(std::string_view section, std::string_view ident, int64_t def) const {
  return StrToInt64Def(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteInt64(std::string_view section, std::string_view ident, int64_t value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  // Goes through ReadInteger, so "2" is true, while a word such as "yes" is no integer and gives
  // def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

namespace {

// A number written with "." (or "," by hand).
double FloatFromIni(std::string text, double def) {
  // "1,5" is read as 1.5. Text with both signs, such as "1.234,5", turns into "1.234.5", which is
  // no number and gives def.
  for (char& c : text)
    if (c == ',') c = '.';
  static const TFormatSettings point = TFormatSettings::Invariant();
  return StrToFloatDef(text, def, point);
}

}  // namespace

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) const {
  return FloatFromIni(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  if (!std::isfinite(value)) {
    WriteString(section, ident, FloatToStr(value));
    return;
  }
  // The shortest text that reads back as the same value, "1E20" style.
  char buf[64];
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
  // to_chars ignores the locale and always writes ".".
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, res.ptr);
  // Brings the exponent to the short style: "1e+20" loses the plus and becomes "1E20"; "1e-05"
  // loses its sign and leading zero, and the sign comes back with the "E", giving "1E-5".
  const std::size_t e = text.find('e');
  if (e != std::string::npos) {
    std::string exponent = text.substr(e + 1);
    if (exponent[0] == '+') exponent.erase(0, 1);
    const bool negative = exponent[0] == '-';
    if (negative) exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    text = text.substr(0, e) + (negative ? "E-" : "E") + exponent;
  }
  WriteString(section, ident, text);
}

namespace {

// A date, time or date-time as the process-wide settings write it, or a
// plain number of days.
TDateTime DateTimeFromIni(const std::string& text, TDateTime def) {
  TDateTime dt;
  // Text that does not read as a date or time is tried as a number of days since 1899-12-30, where
  // 1.5 means 1899-12-31 at noon.
  if (TryStrToDateTime(text, dt, FormatSettings)) return dt;
  return FloatFromIni(Trim(text), def);
}

}  // namespace

TDateTime TCustomIniFile::ReadDate(std::string_view section, std::string_view ident, TDateTime def) const {
  // Nothing is cut off here: if the stored text holds a time as well, the result carries it as its
  // fraction.
  return DateTimeFromIni(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteDate(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(std::string_view section, std::string_view ident, TDateTime def) const {
  return DateTimeFromIni(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteDateTime(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TCustomIniFile::ReadTime(std::string_view section, std::string_view ident, TDateTime def) const {
  return DateTimeFromIni(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteTime(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, TimeToStr(value));
}

// ---------------------------------------------------------------- TMemIniFile

TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) { LoadValues(); }

// Defined here because destroying the unique_ptr elements needs the complete Section, which the
// header only declares.
TMemIniFile::~TMemIniFile() = default;

TMemIniFile::Section* TMemIniFile::FindSection(std::string_view name) const {
  // The name must be trimmed and upper-cased exactly as AddSection does it, or existing sections
  // would not be found.
  const auto found = FIndex.find(UpperCase(Trim(name)));
  return found == FIndex.end() ? nullptr : found->second;
}

// Does not look for an existing section of that name, so callers try FindSection first. Each
// Section is allocated on its own, which keeps the pointers in FIndex valid when FSections grows.
TMemIniFile::Section& TMemIniFile::AddSection(std::string_view name) {
  FSections.push_back(std::make_unique<Section>());
  FSections.back()->name = Trim(name);
  FIndex[UpperCase(FSections.back()->name)] = FSections.back().get();
  return *FSections.back();
}

bool TMemIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  Section* s = FindSection(section);
  return s != nullptr && s->Find(Trim(ident)) != nullptr;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view ident, const std::string& def) const {
  Section* s = FindSection(section);
  const Section::Line* line = s ? s->Find(Trim(ident)) : nullptr;
  // def stands in only for a missing section or key; a key with nothing after its "=" gives its
  // empty value.
  return line ? line->value : def;
}

void TMemIniFile::WriteString(std::string_view section, std::string_view ident, const std::string& value) {
  Section* s = FindSection(section);
  if (!s) s = &AddSection(section);
  const std::string key = Trim(ident);
  if (Section::Line* line = s->Find(key)) {
    // The line keeps its place and the spelling its key already had; only the value changes.
    line->value = value;
    return;
  }
  // After the section's last entry, so that comments closing it stay last.
  auto at = s->lines.end();
  while (at != s->lines.begin() && !(at - 1)->entry) --at;
  // The section has no entry, so the key goes below its comments. Otherwise, with the lines a=1,
  // b=2 and ";end", the new key lands between b=2 and ";end".
  if (at == s->lines.begin()) at = s->lines.end();
  s->lines.insert(at, Section::Line{true, key, value});
}

void TMemIniFile::ReadSection(std::string_view section, TStringList& idents) const {
  idents.Clear();
  if (Section* s = FindSection(section))
    for (const Section::Line& l : s->lines)
      if (l.entry) idents.Add(l.key);
}

void TMemIniFile::ReadSections(TStringList& sections) const {
  sections.Clear();
  for (const auto& s : FSections) sections.Add(s->name);
}

void TMemIniFile::ReadSectionValues(std::string_view section, TStringList& lines) const {
  lines.Clear();
  if (Section* s = FindSection(section))
    for (const Section::Line& l : s->lines)
      if (l.entry) lines.Add(l.key + "=" + l.value);
}

void TMemIniFile::EraseSection(std::string_view section) {
  const std::string key = Trim(section);
  // The index entry must go along with the section, or it would point to a destroyed object.
  FIndex.erase(UpperCase(key));
  std::erase_if(FSections, [&](const std::unique_ptr<Section>& s) { return SameText(s->name, key); });
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  if (Section* s = FindSection(section)) {
    const std::string key = Trim(ident);
    // Removes every repeat of the key; taking out only the first would bring the next one's value
    // to light.
    std::erase_if(s->lines, [&](const Section::Line& l) { return l.entry && SameText(l.key, key); });
  }
}

void TMemIniFile::UpdateFile() {
  if (FFileName.empty()) return;
  TStringList lines;
  GetStrings(lines);
  ReplaceFileBytes(FFileName, lines.Text());
}

void TMemIniFile::Clear() {
  FPreamble.clear();
  FSections.clear();
  FIndex.clear();
}

void TMemIniFile::GetStrings(TStringList& lines) const {
  lines.Clear();
  for (const std::string& l : FPreamble) lines.Add(l);
  for (const auto& s : FSections) {
    // SetStrings drops the blank lines at the end of the preamble and of each section, so loading
    // and saving again does not pile up more of them.
    if (lines.Count() > 0) lines.Add("");
    lines.Add("[" + s->name + "]");
    for (const Section::Line& l : s->lines) lines.Add(l.entry ? l.key + "=" + l.value : l.value);
  }
}

void TMemIniFile::SetStrings(const TStringList& lines) {
  Clear();
  Section* current = nullptr;
  for (const std::string& line : lines) {
    const std::string t = Trim(line);
    // The size test comes first because front and back need a non-empty text. "[]" opens a section
    // with an empty name.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      const std::string_view name = std::string_view(t).substr(1, t.size() - 2);
      current = FindSection(name);  // a repeated section continues the first
      if (!current) current = &AddSection(name);
      continue;
    }
    // Before the first section even "key=value" lines are kept as plain text: they are written
    // back, but no read finds them.
    if (!current) {
      FPreamble.push_back(line);
      continue;
    }
    const std::size_t eq = line.find('=');
    // The comment test comes before the split, so ";a=1" stays a comment. Such lines are stored
    // untrimmed and go back as they were. The split is at the first "=", so "k=a=b" has the value
    // "a=b".
    if (t.empty() || t[0] == ';' || eq == std::string::npos) {
      current->lines.push_back(Section::Line{false, "", line});
      continue;
    }
    // Blanks around "=" are not part of the key or the value: hand-edited
    // files ("Senha = x") read as the tills always read them.
    const std::string key = Trim(std::string_view(line).substr(0, eq));
    // Of repeated keys the first is read and written, as on the tills.
    current->lines.push_back(Section::Line{true, key, Trim(std::string_view(line).substr(eq + 1))});
  }
  auto blankLine = [](const Section::Line& l) { return !l.entry && Trim(l.value).empty(); };
  DropTrailingBlanks(FPreamble, [](const std::string& l) { return Trim(l).empty(); });
  // Done only after the last line, since a repeated section may still add lines to an earlier one.
  for (auto& s : FSections) DropTrailingBlanks(s->lines, blankLine);
}

void TMemIniFile::Rename(const std::string& fileName, bool reload) {
  FFileName = fileName;
  // Without a reload the content stays, and the next UpdateFile writes it under the new name. In a
  // TIniFile the next change through WriteString, EraseSection or DeleteKey reloads first and so
  // replaces it.
  if (reload) LoadValues();
}

void TMemIniFile::LoadValues() {
  Clear();
  if (FFileName.empty() || !FileExists(FFileName)) return;
  TStringList lines;
  lines.LoadFromFile(FFileName);
  SetStrings(lines);
}

// ---------------------------------------------------------------- TIniFile

void TIniFile::WriteString(std::string_view section, std::string_view ident, const std::string& value) {
  // The reload discards whatever is only in memory, so content set with SetStrings needs an
  // UpdateFile before the next change. The typed Write methods arrive here too, and each call
  // reads and rewrites the whole file.
  LoadValues();
  TMemIniFile::WriteString(section, ident, value);
  UpdateFile();
}

void TIniFile::EraseSection(std::string_view section) {
  LoadValues();
  TMemIniFile::EraseSection(section);
  UpdateFile();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  LoadValues();
  // The qualified name calls the in-memory version; a plain DeleteKey would call this override
  // again without end. The file is rewritten even when the key was not there.
  TMemIniFile::DeleteKey(section, ident);
  UpdateFile();
}

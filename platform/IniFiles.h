// INI files: sections of "key=value" lines. Sections and keys are compared
// without regard to case; values keep their case, and blanks around "=" are
// dropped when lines are read. Typed values: integers
// in decimal (also read as "$" or "0x" hexadecimal), booleans "1"/"0" (any
// integer text reads: non-zero is true), floats written with "." and read
// with "." or ",", dates and times as the process-wide settings write them
// (read back also from a plain number of days); unreadable values give the
// default.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Classes.h"
#include "platform/DateUtils.h"

class TCustomIniFile {
public:
  explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  virtual ~TCustomIniFile() = default;

  const std::string& FileName() const { return FFileName; }

  virtual std::string ReadString(std::string_view section, std::string_view ident, const std::string& def) const = 0;
  virtual void WriteString(std::string_view section, std::string_view ident, const std::string& value) = 0;
  virtual void ReadSection(std::string_view section, TStringList& idents) const = 0;       // the keys
  virtual void ReadSections(TStringList& sections) const = 0;
  virtual void ReadSectionValues(std::string_view section, TStringList& lines) const = 0;  // key=value lines
  virtual void EraseSection(std::string_view section) = 0;
  virtual void DeleteKey(std::string_view section, std::string_view ident) = 0;
  virtual void UpdateFile() = 0;

  virtual bool SectionExists(std::string_view section) const;
  virtual bool ValueExists(std::string_view section, std::string_view ident) const;

  int ReadInteger(std::string_view section, std::string_view ident, int def) const;
  void WriteInteger(std::string_view section, std::string_view ident, int value);
  int64_t ReadInt64(std::string_view section, std::string_view ident, int64_t def) const;
  void WriteInt64(std::string_view section, std::string_view ident, int64_t value);
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  void WriteBool(std::string_view section, std::string_view ident, bool value);
  double ReadFloat(std::string_view section, std::string_view ident, double def) const;
  void WriteFloat(std::string_view section, std::string_view ident, double value);
  TDateTime ReadDate(std::string_view section, std::string_view ident, TDateTime def) const;
  void WriteDate(std::string_view section, std::string_view ident, TDateTime value);
  TDateTime ReadDateTime(std::string_view section, std::string_view ident, TDateTime def) const;
  void WriteDateTime(std::string_view section, std::string_view ident, TDateTime value);
  TDateTime ReadTime(std::string_view section, std::string_view ident, TDateTime def) const;
  void WriteTime(std::string_view section, std::string_view ident, TDateTime value);

protected:
  std::string FFileName;
};

// The INI held in memory over a list of lines; comment lines (";"), blank
// lines within a section and lines without "=" are kept in place; of
// repeated keys the first counts, a repeated section continues the first.
// Files are read as UTF-8 (Windows-1252 for bytes that are not UTF-8) and
// written as UTF-8 with CR LF. Read from the file when
// created (a missing file is an empty INI) and written back only by
// UpdateFile. An empty file name makes a pure in-memory INI.
class TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(std::string fileName = "");
  ~TMemIniFile() override;

  std::string ReadString(std::string_view section, std::string_view ident, const std::string& def) const override;
  void WriteString(std::string_view section, std::string_view ident, const std::string& value) override;
  void ReadSection(std::string_view section, TStringList& idents) const override;
  void ReadSections(TStringList& sections) const override;
  void ReadSectionValues(std::string_view section, TStringList& lines) const override;
  void EraseSection(std::string_view section) override;
  void DeleteKey(std::string_view section, std::string_view ident) override;
  // Without listing: a document of thousands of sections asks these for
  // each of them.
  bool SectionExists(std::string_view section) const override;
  bool ValueExists(std::string_view section, std::string_view ident) const override;
  // Writes the whole INI to FileName (nothing for an empty name) in one
  // replacement, keeping the file's mode; raises EFCreateError.
  void UpdateFile() override;

  void Clear();
  // The whole INI as lines ("[section]", "key=value", blank line between
  // sections) and back; SetStrings replaces the content.
  void GetStrings(TStringList& lines) const;
  void SetStrings(const TStringList& lines);
  // Rename: takes another file name, re-reading it when `reload`.
  void Rename(const std::string& fileName, bool reload);

protected:
  // Replaces the content with the file's (empty when there is none).
  void LoadValues();

private:
  struct Section;
  Section* FindSection(std::string_view name) const;
  Section& AddSection(std::string_view name);
  std::vector<std::string> FPreamble;  // comment lines before the first section
  std::vector<std::unique_ptr<Section>> FSections;
  std::unordered_map<std::string, Section*> FIndex;  // by the name in upper case
};

// The INI file written at every change. A change is made to the file as it
// is at that moment, so that what other programs or objects wrote meanwhile
// stays; reads see the file's state at the creation or last change of this
// object.
class TIniFile : public TMemIniFile {
public:
  explicit TIniFile(std::string fileName) : TMemIniFile(std::move(fileName)) {}
  void WriteString(std::string_view section, std::string_view ident, const std::string& value) override;
  void EraseSection(std::string_view section) override;
  void DeleteKey(std::string_view section, std::string_view ident) override;
};

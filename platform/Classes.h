// TStringList: the platform's list of text lines, with the name=value,
// delimited-text and file forms the system's files rely on.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
  TStringList() = default;
  virtual ~TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;

  int Count() const { return static_cast<int>(FList.size()); }
  // Strings(i): raises EListError "List index out of bounds (%d)" outside 0..Count-1.
  const std::string& Strings(int index) const;
  void SetStrings(int index, const std::string& value);
  const std::string& operator[](int index) const { return Strings(index); }

  // Add: in a sorted list the line goes to its place (Duplicates applies).
  virtual int Add(const std::string& s);
  void Insert(int index, const std::string& s);
  void Delete(int index);
  virtual void Clear();
  void Exchange(int a, int b);
  void Move(int from, int to);
  void AddStrings(const TStringList& other);
  void Assign(const TStringList& other);
  void Append(const std::string& s) { Add(s); }

  // IndexOf: compares with CaseSensitive (false at start: ASCII letters
  // without regard to case); binary search in a sorted list.
  int IndexOf(std::string_view s) const;
  int IndexOfName(std::string_view name) const;

  // Name=Value lines (NameValueSeparator "=").
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;
  // SetValues: an empty value deletes the line; otherwise replaces or appends.
  void SetValues(std::string_view name, const std::string& value);

  // Text: every line followed by LineBreak (CR LF). SetText splits on
  // CR LF, LF or CR; a last line without break counts.
  std::string Text() const;
  void SetText(std::string_view text);

  // Delimited forms: Delimiter (","), QuoteChar ('"'), StrictDelimiter (false:
  // blanks also separate). CommaText uses "," and '"' whatever is set.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // Sort: by CompareText (or exact when CaseSensitive), stable.
  void Sort();
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);

  // Files: LoadFromFile reads UTF-8 (a UTF-8 signature is dropped); bytes that
  // are not valid UTF-8 are taken as Windows-1252. SaveToFile writes UTF-8
  // without signature, lines ended by LineBreak. Raise EFOpenError / EFCreateError.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  const std::vector<std::string>& List() const { return FList; }
  std::vector<std::string>::const_iterator begin() const { return FList.begin(); }
  std::vector<std::string>::const_iterator end() const { return FList.end(); }

  bool CaseSensitive = false;
  TDuplicates Duplicates = TDuplicates::dupIgnore;
  char Delimiter = ',';
  char QuoteChar = '"';
  char NameValueSeparator = '=';
  bool StrictDelimiter = false;
  std::string LineBreak{sLineBreak};

protected:
  int CompareStrings(std::string_view a, std::string_view b) const;
  std::vector<std::string> FList;
  bool FSorted = false;
};

/*
 * Implements a list of strings held in one vector, with sorting, name lookup and conversion to and
 * from text. Every comparison goes through CompareStrings, so CaseSensitive governs searching,
 * duplicate detection and order alike. While the sorted flag is set, Add picks the position and
 * the methods that place a line at a given index raise EListError, which keeps the order the
 * binary searches depend on. The text and delimited readers clear the list and refill it through
 * Add, so sorting and Duplicates also apply to what they read.
 */
#include "platform/Classes.h"

#include <algorithm>
#include <numeric>

#include "platform/CodePages.h"

namespace {

EListError OutOfBounds(int index) { return EListError("List index out of bounds (" + IntToStr(index) + ")"); }
EListError SortedListError() { return EListError("Operation not allowed on sorted list"); }

}  // namespace

// The sorted order is only valid for the CaseSensitive value it was built with; after changing
// that field on a sorted list, Sort must run again before Add or IndexOf.
int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  if (!CaseSensitive) return CompareText(a, b);
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const std::string& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) throw OutOfBounds(index);
  return FList[index];
}

void TStringList::SetStrings(int index, const std::string& value) {
  if (FSorted) throw SortedListError();
  if (index < 0 || index >= Count()) throw OutOfBounds(index);
  FList[index] = value;
}

int TStringList::Add(const std::string& s) {
  if (!FSorted) {
    FList.push_back(s);
    return Count() - 1;
  }
  // The first line not before `s`: equal lines stay in the order added.
  const auto pos = std::lower_bound(FList.begin(), FList.end(), s, [this](const std::string& a, const std::string& b) {
    return CompareStrings(a, b) < 0;
  });
  // Duplicates matters only here, in a sorted list. With dupIgnore nothing is stored and the index
  // of the first equal line is returned, even if its letter case differs from `s`.
  if (pos != FList.end() && CompareStrings(*pos, s) == 0) {
    if (Duplicates == TDuplicates::dupIgnore) return static_cast<int>(pos - FList.begin());
    if (Duplicates == TDuplicates::dupError) throw EListError("String list does not allow duplicates");
  }
  // With dupAccept, adding "A" to a, a, b without regard to case finds pos 0 and inserts at 2,
  // after its equals.
  const auto at = std::upper_bound(pos, FList.end(), s, [this](const std::string& a, const std::string& b) {
    return CompareStrings(a, b) < 0;
  });
  return static_cast<int>(FList.insert(at, s) - FList.begin());
}

void TStringList::Insert(int index, const std::string& s) {
  if (FSorted) throw SortedListError();
  // An index equal to Count() is valid and appends.
  if (index < 0 || index > Count()) throw OutOfBounds(index);
  FList.insert(FList.begin() + index, s);
}

// Allowed on a sorted list, since removing a line leaves the others in order.
void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw OutOfBounds(index);
  FList.erase(FList.begin() + index);
}

void TStringList::Clear() { FList.clear(); }

void TStringList::Exchange(int a, int b) {
  if (FSorted) throw SortedListError();
  if (a < 0 || a >= Count()) throw OutOfBounds(a);
  if (b < 0 || b >= Count()) throw OutOfBounds(b);
  std::swap(FList[a], FList[b]);
}

// `to` is the line's index in the final list, counted after the removal: moving 0 to 2 in A, B, C
// gives B, C, A.
void TStringList::Move(int from, int to) {
  if (FSorted) throw SortedListError();
  if (from < 0 || from >= Count()) throw OutOfBounds(from);
  if (to < 0 || to >= Count()) throw OutOfBounds(to);
  std::string s = std::move(FList[from]);
  FList.erase(FList.begin() + from);
  FList.insert(FList.begin() + to, std::move(s));
}

void TStringList::AddStrings(const TStringList& other) {
  const std::vector<std::string> lines = other.FList;  // `other` may be this list
  for (const std::string& s : lines) Add(s);
}

// Takes over the settings along with the lines: the sorted flag, Duplicates, the delimiters and
// LineBreak.
void TStringList::Assign(const TStringList& other) {
  if (this == &other) return;
  *this = other;
}

// Where several lines are equal, both branches return the first one.
int TStringList::IndexOf(std::string_view s) const {
  if (FSorted) {
    const auto pos = std::lower_bound(FList.begin(), FList.end(), s, [this](const std::string& a, std::string_view b) {
      return CompareStrings(a, b) < 0;
    });
    return pos != FList.end() && CompareStrings(*pos, s) == 0 ? static_cast<int>(pos - FList.begin()) : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FList[i], s) == 0) return i;
  return -1;
}

// Scans in sequence even when sorted, because the order is that of whole lines, not of names.
// Lines without a separator never match, and the first match wins.
int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::size_t p = FList[i].find(NameValueSeparator);
    if (p != std::string::npos && CompareStrings(std::string_view(FList[i]).substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  const std::size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

// Only the first separator splits the line, so "a=b=c" yields "b=c".
std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = Strings(index);
  const std::size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// An absent name and a name with nothing after its separator both give an empty string;
// IndexOfName tells them apart.
std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, const std::string& value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const std::string line = std::string(name) + NameValueSeparator + value;
  if (i < 0) {
    Add(line);
  } else if (FSorted) {  // the new line goes to its own place
    Delete(i);
    Add(line);
  } else {
    FList[i] = line;
  }
}

std::string TStringList::Text() const {
  std::string out;
  for (const std::string& s : FList) {
    out += s;
    out += LineBreak;
  }
  return out;
}

// The text must not be a view of one of this list's own lines, as Clear runs before it is read.
void TStringList::SetText(std::string_view text) {
  Clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    Add(std::string(text.substr(start, i - start)));
    // CR LF counts as one break; without this skip, "a\r\nb" would give an extra empty line
    // between a and b.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) Add(std::string(text.substr(start)));
}

std::string TStringList::DelimitedText() const {
  // A single empty line is written as two quotes, since an empty result would be read back as no
  // lines at all.
  if (Count() == 1 && FList[0].empty()) return std::string(2, QuoteChar);
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = FList[i];
    const bool quote = std::any_of(s.begin(), s.end(), [this](char c) {
      // Blanks and control characters force quotes only when StrictDelimiter is false, because
      // only then does the reader split on them.
      return c == QuoteChar || c == Delimiter || (!StrictDelimiter && static_cast<unsigned char>(c) <= ' ');
    });
    if (i > 0) out += Delimiter;
    if (!quote) {
      out += s;
      continue;
    }
    out += QuoteChar;
    for (char c : s) {
      // An inner quote is doubled so the reader does not take it as the closing one: x"y is
      // written as "x""y".
      if (c == QuoteChar) out += QuoteChar;
      out += c;
    }
    out += QuoteChar;
  }
  return out;
}

void TStringList::SetDelimitedText(std::string_view text) {
  Clear();
  // NUL is not a blank here, so it stays part of an item.
  auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skipBlanks = [&] {
    if (!StrictDelimiter)
      while (i < n && blank(text[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string item;
    if (text[i] == QuoteChar) {  // quoted: doubled quotes stand for one
      ++i;
      while (i < n) {
        if (text[i] == QuoteChar) {
          if (i + 1 < n && text[i + 1] == QuoteChar) {
            item += QuoteChar;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      const std::size_t start = i;
      while (i < n && text[i] != Delimiter && (StrictDelimiter || !blank(text[i]))) ++i;
      item = std::string(text.substr(start, i - start));
    }
    Add(item);
    skipBlanks();
    if (i < n && text[i] == Delimiter) {
      ++i;
      // The loop ends once i reaches n, so the last item of "a," has to be added here to give a
      // and an empty line.
      if (i == n) Add(std::string());  // a delimiter at the end leaves an empty item
      skipBlanks();
    }
  }
}

std::string TStringList::CommaText() const {
  // Works on a copy so that this const method can use the fixed comma format without touching the
  // list's own settings.
  TStringList copy(*this);
  copy.Delimiter = ',';
  copy.QuoteChar = '"';
  copy.StrictDelimiter = false;
  return copy.DelimitedText();
}

void TStringList::SetCommaText(std::string_view text) {
  const char delimiter = Delimiter, quote = QuoteChar;
  const bool strict = StrictDelimiter;
  Delimiter = ',';
  QuoteChar = '"';
  StrictDelimiter = false;
  SetDelimitedText(text);
  Delimiter = delimiter;
  QuoteChar = quote;
  StrictDelimiter = strict;
}

// Reorders the lines once without setting the sorted flag, so later calls to Add still append.
void TStringList::Sort() {
  std::stable_sort(FList.begin(), FList.end(),
                   [this](const std::string& a, const std::string& b) { return CompareStrings(a, b) < 0; });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  // The comparison reads lines by index, so the indexes are sorted over the
  // unchanged list and the lines moved afterwards.
  std::vector<int> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<std::string> sorted;
  sorted.reserve(FList.size());
  // Lines can be moved out only now that no comparison will read them again; each index occurs
  // once in `order`.
  for (int i : order) sorted.push_back(std::move(FList[i]));
  FList = std::move(sorted);
}

void TStringList::SetSorted(bool value) {
  // Sorting comes before the flag is set, so the binary searches never meet unordered lines.
  // Duplicates already present are kept.
  if (value && !FSorted) Sort();
  FSorted = value;
}

void TStringList::LoadFromFile(const std::string& fileName) {
  // The file is read and converted before SetText clears the list, so a failed read leaves the old
  // lines in place.
  SetText(TextFileToUtf8(ReadFileBytes(fileName)));
}

void TStringList::SaveToFile(const std::string& fileName) const { WriteFileBytes(fileName, Text()); }

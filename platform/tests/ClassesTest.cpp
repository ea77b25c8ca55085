/*
 * Pins down how TStringList splits and joins text, keeps order, looks up names and reads files.
 * The cases build a list through Of or a setter, act on it and compare its whole content through
 * Lines, so a wrong order or a stray empty line fails as clearly as a wrong item. Properties such
 * as LineBreak, Duplicates and StrictDelimiter are changed midway to show that they act on later
 * calls.
 */
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include "platform/tests/TempDir.h"

namespace {

std::vector<std::string> Lines(const TStringList& l) { return l.List(); }

TStringList Of(std::initializer_list<const char*> items) {
  TStringList l;
  for (const char* s : items) l.Add(s);
  return l;
}

// A CR LF pair is one break, but a lone CR or LF also counts: "a\r\r\nb" holds two breaks and so
// an empty middle line. A break at the end closes the last line without adding another, and Text()
// writes one after the last line too.
TEST(StringList, TextSplitsEveryLineBreak) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"", {}},
      {"\r\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetText(c.text);
    EXPECT_EQ(Lines(l), c.lines) << c.text;
  }
  TStringList l = Of({"a", "b"});
  EXPECT_EQ(l.Text(), "a\r\nb\r\n");
  l.LineBreak = "\n";
  EXPECT_EQ(l.Text(), "a\nb\n");
}

TEST(StringList, IndexesAreChecked) {
  TStringList l = Of({"a", "b", "c"});
  EXPECT_EQ(l[1], "b");
  try {
    l.Strings(5);
    // Reached only if no exception came; it fails the test and leaves the function.
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
  EXPECT_THROW(l.Delete(-1), EListError);
  // With three items, 3 is the highest insert position and means append; 4 is out of range.
  EXPECT_THROW(l.Insert(4, "x"), EListError);
  l.Insert(3, "d");
  // Move takes the item out and shifts the rest: a,b,c,d becomes b,c,d,a. Exchange below swaps
  // only the two ends.
  l.Move(0, 3);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"b", "c", "d", "a"}));
  l.Exchange(0, 3);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"a", "c", "d", "b"}));
  l.SetStrings(1, "x");
  l.Delete(2);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"a", "x", "b"}));
}

TEST(StringList, SortedListsKeepTheirOrder) {
  TStringList l;
  l.SetSorted(true);
  l.Add("b");
  l.Add("A");
  l.Add("c");
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"A", "b", "c"}));
  // Sorted search ignores case here, so "B" finds "b".
  EXPECT_EQ(l.IndexOf("B"), 1);
  EXPECT_EQ(l.IndexOf("z"), -1);
  EXPECT_EQ(l.Add("a"), 0);  // dupIgnore: the line already there
  EXPECT_EQ(l.Count(), 3);
  l.Duplicates = TDuplicates::dupError;
  EXPECT_THROW(l.Add("C"), EListError);
  l.Duplicates = TDuplicates::dupAccept;
  // An accepted duplicate goes after its equal: in A,b,c the "B" lands at 2, behind "b".
  EXPECT_EQ(l.Add("B"), 2);
  EXPECT_EQ(l.Count(), 4);
  // Writing at a chosen position could break the sorted order, so these calls are refused.
  EXPECT_THROW(l.Insert(0, "x"), EListError);
  EXPECT_THROW(l.SetStrings(0, "x"), EListError);
  EXPECT_THROW(l.Exchange(0, 1), EListError);
}

TEST(StringList, SortIsStableAndCaseAware) {
  TStringList l = Of({"b", "B", "a", "A"});
  l.Sort();
  // Without case, "b" and "B" tie and keep their original order; with CaseSensitive, capitals come
  // first.
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"a", "A", "b", "B"}));
  l = Of({"b", "B", "a"});
  l.CaseSensitive = true;
  l.Sort();
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(l.IndexOf("A"), -1);
  l = Of({"ccc", "a", "bb", "dd"});
  // The comparer receives positions, not texts, and answers by sign; "bb" and "dd" give 0 and stay
  // in order.
  l.CustomSort([](const TStringList& s, int i, int j) {
    return int(s[i].size()) - int(s[j].size());
  });
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"a", "bb", "dd", "ccc"}));
}

// The name ends at the first "=", so "a=b=c" has the value "b=c". Names match without case, and a
// line without "=" has neither name nor value.
TEST(StringList, NamesAndValues) {
  TStringList l = Of({"Nome=João", "x", "a=b=c", "vazio="});
  EXPECT_EQ(l.Values("NOME"), "João");
  EXPECT_EQ(l.Values("a"), "b=c");
  EXPECT_EQ(l.Values("x"), "");
  EXPECT_EQ(l.Values("vazio"), "");
  EXPECT_EQ(l.IndexOfName("A"), 2);
  EXPECT_EQ(l.IndexOfName("x"), -1);
  EXPECT_EQ(l.Names(2), "a");
  EXPECT_EQ(l.Names(1), "");
  EXPECT_EQ(l.ValueFromIndex(1), "");
  // The line is rewritten with the name as passed, so "Nome" becomes "nome".
  l.SetValues("nome", "Maria");
  EXPECT_EQ(l[0], "nome=Maria");
  l.SetValues("novo", "1");
  EXPECT_EQ(l[4], "novo=1");
  // An empty value deletes the line: 4 lines, plus "novo", minus "a", leaves 4.
  l.SetValues("a", "");
  EXPECT_EQ(l.IndexOfName("a"), -1);
  EXPECT_EQ(l.Count(), 4);
}

TEST(StringList, DelimitedForms) {
  TStringList l = Of({"a b", "c", "d\"e", ""});
  EXPECT_EQ(l.CommaText(), "\"a b\",c,\"d\"\"e\",");
  TStringList back;
  back.SetCommaText(l.CommaText());
  EXPECT_EQ(Lines(back), Lines(l));

  // Unless strict, spaces also separate items and those around a delimiter are dropped; strict
  // splits at the delimiter alone.
  const struct {
    const char* text;
    char delimiter;
    bool strict;
    std::vector<std::string> items;
  } cases[] = {
      {"a b,c", ',', false, {"a", "b", "c"}},
      {"a b;c", ';', true, {"a b", "c"}},
      {"a,", ',', false, {"a", ""}},
      {"a,,b", ',', false, {"a", "", "b"}},
      {"  a , b  ", ',', false, {"a", "b"}},
      {"\"x,y\",z", ',', false, {"x,y", "z"}},
      {"\"\"", ',', false, {""}},
      {"", ',', false, {}},
      {"a|b| c", '|', true, {"a", "b", " c"}},
  };
  for (const auto& c : cases) {
    TStringList d;
    d.Delimiter = c.delimiter;
    d.StrictDelimiter = c.strict;
    d.SetDelimitedText(c.text);
    EXPECT_EQ(Lines(d), c.items) << c.text;
  }
  // A lone empty item is written as two quotes, because empty text reads back as no items.
  TStringList one = Of({""});
  EXPECT_EQ(one.DelimitedText(), "\"\"");
  TStringList strict = Of({"a b", "c"});
  strict.Delimiter = ';';
  strict.StrictDelimiter = true;
  EXPECT_EQ(strict.DelimitedText(), "a b;c");
  // CommaText uses its own comma and quoting rules and leaves the list's Delimiter as it was.
  EXPECT_EQ(strict.CommaText(), "\"a b\",c");
  EXPECT_EQ(strict.Delimiter, ';');
}

TEST(StringList, FilesAreUtf8WithWindows1252Fallback) {
  TempDir tmp;
  const std::string file = tmp.File("lines.txt");
  // The third line mixes both encodings, so the fallback has to work within a line, not for the
  // file as a whole.
  WriteFileBytes(file, "\xEF\xBB\xBFJoão\r\nJo\xE3o\nR\xE9gua e régua\n\x80");
  TStringList l;
  l.LoadFromFile(file);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"João", "João", "Régua e régua", "€"}));
  l.SaveToFile(file);
  EXPECT_EQ(ReadFileBytes(file), "João\r\nJoão\r\nRégua e régua\r\n€\r\n");
  EXPECT_THROW(l.LoadFromFile(tmp.File("missing")), EFOpenError);
  EXPECT_THROW(l.SaveToFile(tmp.File("no/dir/x")), EFCreateError);
}

TEST(StringList, AssignAndAddStrings) {
  TStringList a = Of({"x", "y"});
  TStringList b;
  b.Assign(a);
  // Adding a list to itself must stop at the original two lines rather than chase its growing end.
  b.AddStrings(b);
  EXPECT_EQ(Lines(b), (std::vector<std::string>{"x", "y", "x", "y"}));
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
}

}  // namespace

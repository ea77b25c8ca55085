/*
 * Tests the INI classes: TMemIniFile, whose changes stay in memory until UpdateFile, and TIniFile,
 * which brings each change to the file at once. The earlier tests feed text in through Load, use
 * the typed readers and writers, and compare single values or the whole text from Dump. The later
 * ones work on real files in a TempDir and compare their bytes, because line ends, encoding, file
 * mode and changes by other writers matter there.
 */
#include "platform/IniFiles.h"

#include <cfloat>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tests/TempDir.h"

namespace {

void Load(TMemIniFile& ini, std::string_view text) {
  TStringList lines;
  lines.SetText(text);
  ini.SetStrings(lines);
}

// Sets LineBreak before joining the lines, so that expected texts can use a plain \n whatever the
// list's own default is.
std::string Dump(const TMemIniFile& ini) {
  TStringList lines;
  ini.GetStrings(lines);
  lines.LineBreak = "\n";
  return lines.Text();
}

TEST(IniFiles, SectionsAndKeysIgnoreCase) {
  TMemIniFile ini;
  Load(ini, "[Venda]\r\nNumOperacao=5\r\n");
  EXPECT_EQ(ini.ReadInteger("VENDA", "numoperacao", 0), 5);
  EXPECT_TRUE(ini.SectionExists("venda"));
  EXPECT_TRUE(ini.ValueExists("Venda", "NUMOPERACAO"));
  EXPECT_FALSE(ini.ValueExists("Venda", "Status"));
  EXPECT_FALSE(ini.SectionExists("Valores"));
  // The write finds section and key under any case but keeps their first spelling: only the value
  // goes from 5 to 6.
  ini.WriteString("vEnDa", "NUMOPERACAO", "6");
  EXPECT_EQ(Dump(ini), "[Venda]\nNumOperacao=6\n");
  EXPECT_EQ(ini.ReadString("Venda", "Missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("Missing", "NumOperacao", "def"), "def");
}

TEST(IniFiles, BlanksAroundTheEqualSignAreDropped) {
  TMemIniFile ini;
  // The split is at the first equal sign, so `b=x = y` gives the value `x = y`, with its inner
  // blanks kept.
  Load(ini, "  [ S ]  \n  Key  = a value \nb=x = y\nempty=\nblank=  \t\nSenha = segredo\r\n");
  const struct {
    const char* key;
    const char* value;
  } cases[] = {{"key", "a value"}, {"b", "x = y"}, {"empty", ""}, {"blank", ""}, {"senha", "segredo"}};
  for (const auto& c : cases) EXPECT_EQ(ini.ReadString("s", c.key, "def"), c.value) << c.key;
  // An empty value still counts as a key, and reading it gives the empty text, not the default.
  EXPECT_TRUE(ini.ValueExists("s", "empty"));
  ini.WriteString("s", " New ", "  kept  ");  // in memory until read again from the lines
  EXPECT_EQ(ini.ReadString("s", "new", ""), "  kept  ");
}

TEST(IniFiles, CommentsAndBlankLinesStay) {
  const char* text =
      "; top comment\n"
      "\n"
      "[A]\n"
      "; about x\n"
      "x=1\n"
      "\n"
      "y=2\n"
      "; closing A\n"
      "\n"
      "\n"
      "[B]\n"
      "z=3\n"
      "loose line\n";
  TMemIniFile ini;
  Load(ini, text);
  // Loading and dumping changes one thing: the two blank lines before [B] come back as one.
  EXPECT_EQ(Dump(ini),
            "; top comment\n"
            "\n"
            "[A]\n"
            "; about x\n"
            "x=1\n"
            "\n"
            "y=2\n"
            "; closing A\n"
            "\n"
            "[B]\n"
            "z=3\n"
            "loose line\n");
  ini.WriteString("A", "w", "4");  // after the last key, before the closing comment
  // A new section goes to the very end, with a blank line put before it.
  ini.WriteString("C", "v", "5");
  TStringList keys;
  ini.ReadSection("a", keys);
  EXPECT_EQ(keys.List(), (std::vector<std::string>{"x", "y", "w"}));
  EXPECT_EQ(Dump(ini),
            "; top comment\n"
            "\n"
            "[A]\n"
            "; about x\n"
            "x=1\n"
            "\n"
            "y=2\n"
            "w=4\n"
            "; closing A\n"
            "\n"
            "[B]\n"
            "z=3\n"
            "loose line\n"
            "\n"
            "[C]\n"
            "v=5\n");
}

TEST(IniFiles, SectionsListsAndDeletion) {
  TMemIniFile ini;
  Load(ini, "[A]\na=1\nb=2\n[B]\nc=3\n[a]\nd=4\na=9\n");
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list.List(), (std::vector<std::string>{"A", "B"}));  // a repeated section continues the first
  // Lists both `a` lines, 1 and 9; only the lookup by key stops at the first.
  ini.ReadSectionValues("A", list);
  EXPECT_EQ(list.List(), (std::vector<std::string>{"a=1", "b=2", "d=4", "a=9"}));
  EXPECT_EQ(ini.ReadString("A", "a", ""), "1");  // the first of repeated keys
  ini.DeleteKey("a", "B");
  EXPECT_FALSE(ini.ValueExists("A", "b"));
  ini.EraseSection("b");
  ini.ReadSections(list);
  EXPECT_EQ(list.List(), (std::vector<std::string>{"A"}));
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_FALSE(ini.ValueExists("B", "c"));
  ini.WriteString(" b ", "c", "4");  // found again under any case, once written
  EXPECT_TRUE(ini.SectionExists("B"));
  EXPECT_EQ(ini.ReadString("B", "C", ""), "4");
  // The list still holds "A" from the call before, so a missing section has to empty it, not just
  // leave it alone.
  ini.ReadSection("missing", list);
  EXPECT_EQ(list.Count(), 0);
  ini.Clear();
  EXPECT_EQ(Dump(ini), "");
  EXPECT_FALSE(ini.SectionExists("A"));
}

TEST(IniFiles, Integers64AndBooleans) {
  TMemIniFile ini;
  Load(ini, "[S]\nhex=$1F\nhex2=0x10\nblank= 7 \nbad=x\nyes=5\nno=0\nword=True\nbig=9000000000\n");
  EXPECT_EQ(ini.ReadInteger("S", "hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("S", "hex2", 0), 16);
  EXPECT_EQ(ini.ReadInteger("S", "blank", 0), 7);
  EXPECT_EQ(ini.ReadInteger("S", "bad", -1), -1);
  // 9000000000 does not fit in 32 bits: ReadInteger gives the default instead of a cut value, and
  // ReadInt64 reads it.
  EXPECT_EQ(ini.ReadInteger("S", "big", -1), -1);
  EXPECT_EQ(ini.ReadInt64("S", "big", -1), 9000000000);
  // Booleans are read as integers: 5 is true as well as 1, and 0 is false.
  EXPECT_TRUE(ini.ReadBool("S", "yes", false));
  EXPECT_FALSE(ini.ReadBool("S", "no", true));
  EXPECT_TRUE(ini.ReadBool("S", "word", true));  // not an integer: the default
  EXPECT_FALSE(ini.ReadBool("S", "missing", false));
  ini.WriteBool("S", "flag", true);
  ini.WriteBool("S", "off", false);
  ini.WriteInteger("S", "n", -12);
  // The lowest value has no positive counterpart in 64 bits, so code that drops the sign first
  // would overflow here.
  ini.WriteInt64("S", "n64", INT64_MIN);
  EXPECT_EQ(ini.ReadString("S", "flag", ""), "1");
  EXPECT_EQ(ini.ReadString("S", "off", ""), "0");
  EXPECT_EQ(ini.ReadString("S", "n", ""), "-12");
  EXPECT_EQ(ini.ReadInt64("S", "n64", 0), INT64_MIN);
}

TEST(IniFiles, FloatsWrittenWithPointAndShortest) {
  TMemIniFile ini;
  const struct {
    double value;
    const char* text;
  } cases[] = {{1234.5, "1234.5"}, {0.1, "0.1"}, {-2, "-2"}, {1e20, "1E20"}, {1e-7, "1E-7"}, {0.1 + 0.2, "0.30000000000000004"}};
  // The text has a decimal point although the process-wide settings use a comma, and as many
  // digits as the value needs: 0.1 + 0.2 takes 17, where FloatToStr would give 0,3.
  for (const auto& c : cases) {
    ini.WriteFloat("F", "v", c.value);
    EXPECT_EQ(ini.ReadString("F", "v", ""), c.text);
  }
  // Compared exactly: the text must give back the very same double, from the smallest, 5e-324, up
  // to DBL_MAX. The default -1 is not among the values, so a failed read shows.
  for (double v : {0.1, 1.0 / 3, M_PI, 1e-300, 5e-324, DBL_MAX, -123456.789, 0.0}) {
    ini.WriteFloat("F", "v", v);
    EXPECT_EQ(ini.ReadFloat("F", "v", -1), v) << ini.ReadString("F", "v", "");
  }
  // Reading takes either decimal separator, also before an exponent: `1,5E3` is 1500. Text that is
  // no number, or empty, gives the default 7.
  Load(ini, "[F]\ncomma=1,5\npoint=1.5\nspaced= 2.5 \nbad=abc\nempty=\nexp=1,5E3\n");
  EXPECT_EQ(ini.ReadFloat("F", "comma", 0), 1.5);
  EXPECT_EQ(ini.ReadFloat("F", "point", 0), 1.5);
  EXPECT_EQ(ini.ReadFloat("F", "spaced", 0), 2.5);
  EXPECT_EQ(ini.ReadFloat("F", "bad", 7), 7);
  EXPECT_EQ(ini.ReadFloat("F", "empty", 7), 7);
  EXPECT_EQ(ini.ReadFloat("F", "exp", 0), 1500);
}

TEST(IniFiles, DatesInTheProcessWideFormat) {
  TMemIniFile ini;
  const TDateTime dt = EncodeDateTime(2022, 5, 23, 10, 11, 12, 0);
  ini.WriteDateTime("D", "when", dt);
  EXPECT_EQ(ini.ReadString("D", "when", ""), "23/05/2022 10:11:12");
  EXPECT_EQ(ini.ReadDateTime("D", "when", 0), dt);
  // With a time of zero only the date is written, and a text without a time reads back as
  // midnight.
  ini.WriteDateTime("D", "midnight", DateOf(dt));
  EXPECT_EQ(ini.ReadString("D", "midnight", ""), "23/05/2022");
  EXPECT_EQ(ini.ReadDateTime("D", "midnight", 0), DateOf(dt));
  ini.WriteDate("D", "day", dt);
  EXPECT_EQ(ini.ReadString("D", "day", ""), "23/05/2022");
  EXPECT_EQ(ini.ReadDate("D", "day", 0), DateOf(dt));
  ini.WriteTime("D", "time", dt);
  EXPECT_EQ(ini.ReadString("D", "time", ""), "10:11:12");
  EXPECT_EQ(ini.ReadTime("D", "time", 0), TimeOf(dt));
  // A value before day zero must come back from its text with sign and fraction intact.
  ini.WriteDateTime("D", "old", -1.25);
  EXPECT_EQ(ini.ReadDateTime("D", "old", 0), -1.25);
  // Read tolerantly: a number of days with either separator; else the default.
  Load(ini, "[D]\npoint=44704.5\ncomma=44704,5\nbad=31/02/2022\nempty=\n");
  // Day 44704 is 23/05/2022 and the half is noon.
  EXPECT_EQ(ini.ReadDateTime("D", "point", 0), 44704.5);
  EXPECT_EQ(ini.ReadDateTime("D", "comma", 0), 44704.5);
  // February has no day 31: the date is refused as a whole, not carried over into March.
  EXPECT_EQ(ini.ReadDateTime("D", "bad", 3), 3);
  EXPECT_EQ(ini.ReadDate("D", "empty", 3), 3);
}

TEST(IniFiles, MemIniWritesOnlyOnUpdate) {
  TempDir tmp;
  const std::string file = tmp.File("venda.ini");
  {
    TMemIniFile ini(file);  // a missing file is an empty INI
    ini.WriteString("Venda", "Status", "1");
    EXPECT_FALSE(FileExists(file));
    ini.UpdateFile();
  }
  EXPECT_EQ(ReadFileBytes(file), "[Venda]\r\nStatus=1\r\n");
  TMemIniFile again(file);
  EXPECT_EQ(again.ReadString("venda", "status", ""), "1");
  WriteFileBytes(tmp.File("other.ini"), "[X]\ny=2\n");
  // With false only the name changes and the content stays that of venda.ini, so X is not found.
  // With true the newly named file is read.
  again.Rename(tmp.File("other.ini"), false);
  EXPECT_EQ(again.FileName(), tmp.File("other.ini"));
  EXPECT_EQ(again.ReadString("X", "y", "none"), "none");
  again.Rename(tmp.File("other.ini"), true);
  EXPECT_EQ(again.ReadString("X", "y", "none"), "2");
  // Neither the missing folder nor the write in memory raises; the error comes from UpdateFile,
  // which has to create the file.
  TMemIniFile bad(tmp.File("no/dir/x.ini"));
  bad.WriteString("a", "b", "c");
  EXPECT_THROW(bad.UpdateFile(), EFCreateError);
}

TEST(IniFiles, IniFileWritesOnEveryChange) {
  TempDir tmp;
  const std::string file = tmp.File("cfg.ini");
  TIniFile ini(file);
  ini.WriteString("Rede", "Nome", "Cartão");
  EXPECT_EQ(ReadFileBytes(file), "[Rede]\r\nNome=Cartão\r\n");
  ini.WriteFloat("Rede", "Valor", 1.5);
  // A second object reads the file, so the value comes from the disk and not from the memory of
  // `ini`.
  EXPECT_EQ(TMemIniFile(file).ReadFloat("Rede", "Valor", 0), 1.5);
  ini.DeleteKey("Rede", "Valor");
  EXPECT_EQ(ReadFileBytes(file), "[Rede]\r\nNome=Cartão\r\n");
  ini.EraseSection("Rede");
  // The file is still there, empty: ReadFileBytes would throw EFOpenError if it were gone.
  EXPECT_EQ(ReadFileBytes(file), "");
}

TEST(IniFiles, UpdatingKeepsTheFilesModeAndReplacesItWhole) {
  TempDir tmp;
  const std::string file = tmp.File("cfg.ini");
  WriteFileBytes(file, "[BancoLocal]\r\nSenha=x\r\n", 0600);
  // Opened before the write, so it stays on the old file. It can give the old text afterwards only
  // if the update puts a new file in its place; writing into the same file would show here.
  const int reader = open(file.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  TIniFile ini(file);
  ini.WriteString("BancoLocal", "Usuario", "SYSDBA");
  std::string old(64, '\0');
  // A failed read gives -1, which as an unsigned size would be huge; max makes it 0.
  old.resize(static_cast<std::size_t>(std::max<ssize_t>(read(reader, old.data(), old.size()), 0)));
  close(reader);
  EXPECT_EQ(old, "[BancoLocal]\r\nSenha=x\r\n");
  EXPECT_EQ(ReadFileBytes(file), "[BancoLocal]\r\nSenha=x\r\nUsuario=SYSDBA\r\n");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The new file has to take over the mode of the one it replaces, or a file closed to others
  // would open up on its first change.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(IniFiles, IniFileChangesKeepWhatOthersWroteMeanwhile) {
  TempDir tmp;
  const std::string file = tmp.File("venda.ini");
  TIniFile till(file);
  TIniFile tef(file);
  till.WriteString("Venda", "Status", "1");
  // `tef` was made while there was no file. It has to take in the present content before it
  // writes, or [Venda] would be lost.
  tef.WriteString("Pagto000", "NSU", "123");  // created before the till's write
  till.WriteString("Venda", "Total", "10,5");
  WriteFileBytes(file, ReadFileBytes(file) + "\r\n[Outro]\r\nk=v\r\n");  // by hand
  tef.DeleteKey("Venda", "Status");
  // `till` never wrote [Outro] and can erase it only by reading the file again.
  till.EraseSection("Outro");
  EXPECT_EQ(ReadFileBytes(file), "[Venda]\r\nTotal=10,5\r\n\r\n[Pagto000]\r\nNSU=123\r\n");
  EXPECT_EQ(till.ReadString("Pagto000", "NSU", ""), "123");
}

TEST(IniFiles, FilesFromWindowsTillsAreRead) {
  TempDir tmp;
  const std::string file = tmp.File("venda.ini");
  // The byte E3 followed by `o` is not valid UTF-8, so the text has to be taken in the Windows
  // code page, where E3 is ã.
  WriteFileBytes(file, "[Pagto000]\r\nRede=Cart\xE3o\r\nValor=10,5\r\n");  // Windows-1252
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("PAGTO000", "rede", ""), "Cartão");
  EXPECT_EQ(ini.ReadFloat("Pagto000", "Valor", 0), 10.5);
  ini.WriteString("Pagto000", "NSU", "123");
  EXPECT_EQ(ReadFileBytes(file), "[Pagto000]\r\nRede=Cartão\r\nValor=10,5\r\nNSU=123\r\n");  // written back as UTF-8
  WriteFileBytes(file, "\xEF\xBB\xBF[S]\nk=v\n");
  EXPECT_EQ(TMemIniFile(file).ReadString("S", "k", ""), "v");  // a UTF-8 signature is dropped
}

}  // namespace

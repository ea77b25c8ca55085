/*
 * Turns a printer's byte stream into a list of events, and that list into marked-up text. Run()
 * takes one character or command at a time through Step(), which hands ESC, GS and FS sequences to
 * a method each. Printable bytes gather in text_ and become one Text event when the style changes,
 * another event comes or the stream ends. Each command must consume exactly its own parameters, or
 * those left over would be read as text or commands. QR settings and data stay in the decoder
 * until the print function emits them.
 */
#include "testing/EscPosDecoder.h"

namespace fake {

namespace {

// A cursor that moves forward over bytes it does not own. Running past the end raises EscPosError,
// which is how a command cut short is found.
class Reader {
public:
  explicit Reader(std::string_view b) : bytes_(b) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  int Byte() {
    if (AtEnd()) throw EscPosError("command cut short at byte " + std::to_string(pos_));
    // Through unsigned char, so that bytes from 0x80 up come out as 128 to 255 and not negative.
    return static_cast<unsigned char>(bytes_[pos_++]);
  }
  std::string Take(size_t n) {
    if (pos_ + n > bytes_.size()) throw EscPosError("command cut short at byte " + std::to_string(pos_));
    std::string s(bytes_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  // Low byte first: 0x2C 0x01 reads as 300. The low byte is read in a statement of its own because
  // the operands of | have no fixed order.
  int Word() {
    const int lo = Byte();
    return lo | Byte() << 8;
  }
  std::string TakeUntil(char end) {
    const size_t e = bytes_.find(end, pos_);
    if (e == std::string_view::npos) throw EscPosError("no terminator after byte " + std::to_string(pos_));
    std::string s(bytes_.substr(pos_, e - pos_));
    // The terminator is passed over but not returned.
    pos_ = e + 1;
    return s;
  }
  size_t Pos() const { return pos_; }

private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// What a Code 128 symbol reads: the code-set switches ("{A", "{B", "{C")
// are not data; in code set C each byte is a pair of digits.
std::string ReadCode128(const std::string& data) {
  std::string text;
  char set = 'B';
  for (size_t i = 0; i < data.size(); ++i) {
    // Looked at before the data: in code set C a brace is 123, above the 99 a pair can hold, so
    // there it can only begin a switch.
    if (data[i] == '{' && i + 1 < data.size() && std::string("ABC").find(data[i + 1]) != std::string::npos) {
      set = data[++i];
      continue;
    }
    if (set == 'C') {
      const int v = static_cast<unsigned char>(data[i]);
      if (v > 99) throw EscPosError("code set C byte above 99");
      // The leading zero is kept: "{C" followed by the bytes 12 and 7 reads "1207".
      text += static_cast<char>('0' + v / 10);
      text += static_cast<char>('0' + v % 10);
    } else {
      text += data[i];
    }
  }
  return text;
}

class Decoder {
public:
  explicit Decoder(std::string_view bytes) : in_(bytes) {}

  std::vector<EscPosEvent> Run() {
    while (!in_.AtEnd()) Step();
    // Text not followed by a line feed or a command is still pending here.
    Flush();
    return events_;
  }

private:
  // Pending text goes out first, so that events stand in the order of the stream.
  void Emit(EscPosEvent::Kind what, std::string data = {}, int value = 0, int value2 = 0) {
    Flush();
    events_.push_back({what, std::move(data), style_, value, value2});
  }
  void Flush() {
    if (text_.empty()) return;
    events_.push_back({EscPosEvent::Text, text_, style_, 0, 0});
    text_.clear();
  }
  // Flushed before the style changes, so the text so far keeps the one it was printed in. Setting
  // a style already in force does not split the run.
  void Restyle(const EscPosStyle& s) {
    if (!(s == style_)) Flush();
    style_ = s;
  }

  void Step() {
    const int b = in_.Byte();
    switch (b) {
      case 0x0A: Emit(EscPosEvent::NewLine); return;
      case 0x0D: return;  // carriage return: the head goes back, nothing printed
      case 0x0F: {        // SI: the small font
        EscPosStyle s = style_;
        s.FontB = true;
        Restyle(s);
        return;
      }
      case 0x12: {  // DC2: back to the normal width
        EscPosStyle s = style_;
        s.FontB = false;
        Restyle(s);
        return;
      }
      case 0x1B: Esc(); return;
      case 0x1D: Gs(); return;
      case 0x1C: Fs(); return;
      case 0x10: {  // DLE EOT n / DLE ENQ n: real-time requests
        const int f = in_.Byte();
        const int n = in_.Byte();
        // Built from a list of characters, so that a zero byte stays in the string.
        std::string cmd = {char(0x10), char(f), char(n)};
        // These two requests carry one more byte than the others of their kind.
        if (f == 0x04 && n == 0x08) cmd += static_cast<char>(in_.Byte());
        if (f == 0x05 && n == 0x03) cmd += static_cast<char>(in_.Byte());
        Emit(EscPosEvent::Other, cmd);
        return;
      }
      default:
        // The reader has already moved past the byte, hence the 1 taken off its position. Bytes
        // from 0x80 up join the text as they came, with no code page applied.
        if (b < 0x20) throw EscPosError("unknown control byte " + std::to_string(b) + " at " + std::to_string(in_.Pos() - 1));
        text_ += static_cast<char>(b);
    }
  }

  void Esc() {
    const int c = in_.Byte();
    // The style commands change a copy, which Restyle compares with the style in force.
    EscPosStyle s = style_;
    switch (c) {
      case '@':
        style_ = EscPosStyle{};
        Emit(EscPosEvent::Initialize);
        return;
      // Sets all five attributes at once, so a bit left clear turns its attribute off: 0x18 gives
      // bold and double height and ends an underline.
      case '!': {
        const int n = in_.Byte();
        s.FontB = n & 0x01;
        s.Bold = n & 0x08;
        s.DoubleHeight = n & 0x10;
        s.DoubleWidth = n & 0x20;
        s.Underline = n & 0x80;
        Restyle(s);
        return;
      }
      case 'E': s.Bold = in_.Byte() & 1; Restyle(s); return;
      // The remainder makes the number and its digit character alike: 1 and '1' (49) both give 1,
      // 0 and '0' (48) both give 0.
      case '-': s.Underline = in_.Byte() % 48 != 0; Restyle(s); return;
      case 'M': s.FontB = in_.Byte() % 48 == 1; Restyle(s); return;
      case 'a': s.Align = in_.Byte() % 48; Restyle(s); return;
      case '2': Emit(EscPosEvent::LineSpacing, {}, -1); return;
      case '3': Emit(EscPosEvent::LineSpacing, {}, in_.Byte()); return;
      case 't': Emit(EscPosEvent::CodePage, {}, in_.Byte()); return;
      case 'p': {
        const int pin = in_.Byte() % 48;
        const int on = in_.Byte();
        // The off time, read only to get past it.
        in_.Byte();
        Emit(EscPosEvent::Drawer, {}, pin, on);
        return;
      }
      case '(': {
        const int fn = in_.Byte();
        const int length = in_.Word();
        // Taken before the function is looked at, as the length says where the command ends.
        const std::string data = in_.Take(static_cast<size_t>(length));
        if (fn == 'A') Emit(EscPosEvent::Beep);
        else throw EscPosError("unknown ESC ( function " + std::to_string(fn));
        return;
      }
      case 'L': case 'S': case 0x0C: Emit(EscPosEvent::Other, std::string{char(0x1B), char(c)}); return;
      case 'T': case '=': case 'J': Emit(EscPosEvent::Other, std::string{char(0x1B), char(c), char(in_.Byte())}); return;
      case 'f': Emit(EscPosEvent::Other, std::string{char(0x1B), char(c)} + in_.Take(2)); return;
      case 'W': Emit(EscPosEvent::Other, std::string{char(0x1B), char(c)} + in_.Take(8)); return;
      case '$': Emit(EscPosEvent::Other, std::string{char(0x1B), char(c)} + in_.Take(2)); return;
      case '*': {
        const int m = in_.Byte();
        const int width = in_.Word();
        // From mode 32 up a column is 24 dots high, three bytes, and below that 8 dots, one byte:
        // mode 33 with a width of 200 has 600 bytes of data.
        const int perColumn = m >= 32 ? 3 : 1;
        in_.Take(static_cast<size_t>(width * perColumn));
        Emit(EscPosEvent::Image, {}, width);
        return;
      }
      default: throw EscPosError("unknown ESC " + std::to_string(c));
    }
  }

  void Gs() {
    const int c = in_.Byte();
    EscPosStyle s = style_;
    switch (c) {
      case '!': {
        const int n = in_.Byte();
        // The high half holds the width and the low half the height, each as the magnification
        // less one. Any enlargement counts as double: 0x11 sets both, 0x20 only the width. Bold
        // and underline stay as they were, unlike with ESC !.
        s.DoubleWidth = (n >> 4) & 7;
        s.DoubleHeight = n & 7;
        Restyle(s);
        return;
      }
      case 'B': s.Inverted = in_.Byte() & 1; Restyle(s); return;
      case 'V': {
        const int m = in_.Byte();
        // These two forms carry a feed distance after the mode.
        if (m == 65 || m == 66) in_.Byte();
        // 0, '0' (48) and 65 are full cuts; 1, '1' (49) and 66 come out as partial.
        Emit(EscPosEvent::Cut, {}, m % 48 == 0 || m == 65 ? 0 : 1);
        return;
      }
      case 'w': barWidth_ = in_.Byte(); return;
      case 'h': barHeight_ = in_.Byte(); return;
      case 'H': in_.Byte(); return;
      case 'k': {
        const int m = in_.Byte();
        std::string data;
        // The older form ends its data with a zero byte, the newer one gives a length first. The
        // event keeps m as sent, so one symbology has two numbers: EAN-13 is 2 or 67.
        if (m <= 6) {
          data = in_.TakeUntil('\0');
        } else {
          const int n = in_.Byte();
          data = in_.Take(static_cast<size_t>(n));
          if (m == 73) data = ReadCode128(data);
        }
        Emit(EscPosEvent::Barcode, data, m);
        return;
      }
      case '(': {
        const int fn = in_.Byte();
        const int length = in_.Word();
        const std::string data = in_.Take(static_cast<size_t>(length));
        if (fn == 'k') Qr(data);
        else if (fn == 'L') Graphics(data);
        else if (fn == 'G') Emit(EscPosEvent::Other, data);
        else throw EscPosError("unknown GS ( function " + std::to_string(fn));
        return;
      }
      case '8': {
        if (in_.Byte() != 'L') throw EscPosError("unknown GS 8 command");
        const int lo = in_.Word();
        // A four-byte length, low word first: the bytes 0, 0, 1, 0 give 65536. What follows is the
        // same as in GS ( L.
        const int length = lo | in_.Word() << 16;
        Graphics(in_.Take(static_cast<size_t>(length)));
        return;
      }
      case '$': Emit(EscPosEvent::Other, std::string{char(0x1D), char(c)} + in_.Take(2)); return;
      case 'I': Emit(EscPosEvent::Other, std::string{char(0x1D), char(c), char(in_.Byte())}); return;
      default: throw EscPosError("unknown GS " + std::to_string(c));
    }
  }

  void Fs() {
    const int c = in_.Byte();
    switch (c) {
      case 'p': {
        in_.Byte();
        in_.Byte();
        Emit(EscPosEvent::Logo);
        return;
      }
      case 'q': {
        in_.Byte();
        const int x = in_.Word();
        const int y = in_.Word();
        // Both sizes count units of 8 dots, so an image has x * 8 * y * 8 bits: 2 by 3 takes 48
        // bytes.
        in_.Take(static_cast<size_t>(x) * y * 8);
        Emit(EscPosEvent::Other, "FS q");
        return;
      }
      case '(': {
        in_.Byte();
        in_.Take(static_cast<size_t>(in_.Word()));
        Emit(EscPosEvent::Other, "FS (");
        return;
      }
      case 'a': Emit(EscPosEvent::Other, std::string{char(0x1C), char(c)} + in_.Take(1)); return;
      case 'b': Emit(EscPosEvent::Other, std::string{char(0x1C), char(c)}); return;
      default: throw EscPosError("unknown FS " + std::to_string(c));
    }
  }

  // Gets the data after the length: '1', the function, then its parameters. Only 'Q' makes an
  // event; the others leave their values for it.
  void Qr(const std::string& d) {
    if (d.size() < 2 || d[0] != '1') throw EscPosError("not a QR function");
    switch (d[1]) {
      case 'A': case 'B': return;  // model; size hints
      case 'C': qrModule_ = static_cast<unsigned char>(d.at(2)); return;
      // Sent as a digit character: '0' gives 0 and '3' gives 3.
      case 'E': qrLevel_ = static_cast<unsigned char>(d.at(2)) - '0'; return;
      // The byte after the function is skipped: "1P0ABC" stores "ABC". The data stays after
      // printing, so a second 'Q' gives the same symbol again.
      case 'P': qrData_ = d.substr(3); return;
      case 'Q': Emit(EscPosEvent::QrCode, qrData_, qrModule_, qrLevel_); return;
      default: throw EscPosError("unknown QR function");
    }
  }

  void Graphics(const std::string& d) {
    // Printing the graphics buffer carries no size, so this Image has a Value of 0, where ESC *
    // gives the width.
    if (d.size() >= 2 && d[0] == '0' && d[1] == '2') Emit(EscPosEvent::Image);
    else if (d.size() >= 2 && d[0] == '0' && d[1] == 'E') Emit(EscPosEvent::Logo);
    else Emit(EscPosEvent::Other, "GS ( L");
  }

  Reader in_;
  std::vector<EscPosEvent> events_;
  EscPosStyle style_;
  std::string text_;
  int barWidth_ = 3, barHeight_ = 162;
  int qrModule_ = 3, qrLevel_ = 0;
  std::string qrData_;
};

}  // namespace

// The events own their strings, so `bytes` need only last for the call.
std::vector<EscPosEvent> DecodeEscPos(std::string_view bytes) { return Decoder(bytes).Run(); }

// Bold centred "TOTAL" and a line feed give "[B][C]TOTAL" and a line break. Marks come in the
// fixed order below and nothing closes them: plain text after a styled run on the same line
// follows it unmarked. Events other than text and line feeds leave no trace.
std::string DescribeText(const std::vector<EscPosEvent>& events) {
  std::string out;
  for (const EscPosEvent& e : events) {
    if (e.What == EscPosEvent::NewLine) out += "\n";
    if (e.What != EscPosEvent::Text) continue;
    const EscPosStyle& s = e.Style;
    if (s.Bold) out += "[B]";
    if (s.Underline) out += "[U]";
    if (s.DoubleWidth) out += "[W]";
    if (s.DoubleHeight) out += "[H]";
    if (s.FontB) out += "[S]";
    if (s.Inverted) out += "[I]";
    if (s.Align == 1) out += "[C]";
    if (s.Align == 2) out += "[R]";
    out += e.Data;
  }
  return out;
}

}  // namespace fake

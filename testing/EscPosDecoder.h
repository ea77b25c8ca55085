// A reader of ESC/POS byte streams, written from the public command
// reference of receipt printers (not from the program's encoders): it
// turns the bytes a printer would receive back into text with its styles,
// barcodes, QR codes, cuts, drawer pulses and the other functions, so that
// tests can check what a receipt says and how it looks. A command it does
// not know, or one cut short, is an error.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

struct EscPosStyle {
  bool Bold = false;
  bool Underline = false;
  bool DoubleWidth = false;
  bool DoubleHeight = false;
  bool FontB = false;       // the small font (ESC ! bit 0, ESC M 1, SI)
  bool Inverted = false;
  int Align = 0;            // 0 left, 1 centre, 2 right
  bool operator==(const EscPosStyle&) const = default;
};

struct EscPosEvent {
  enum Kind {
    Text,        // Data: the characters, Style: in force
    NewLine,     // LF
    Initialize,  // ESC @
    CodePage,    // Value: the table number of ESC t
    LineSpacing, // Value: dots, -1 the default
    Barcode,     // Value: symbology (GS k m), Data: what the symbol reads
    QrCode,      // Data: the stored data; Value: module size; Value2: error level (0 L .. 3 H)
    Cut,         // Value: 0 full, 1 partial
    Drawer,      // Value: pin (0 or 1), Value2: on time
    Beep,
    Image,       // Value: width in dots
    Logo,        // a stored logo printed
    Other        // a known command that these tests do not look into (Data: its bytes)
  };
  Kind What;
  std::string Data;
  EscPosStyle Style;
  int Value = 0;
  int Value2 = 0;
};

class EscPosError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Raises EscPosError for an unknown or truncated command.
std::vector<EscPosEvent> DecodeEscPos(std::string_view bytes);

// The text of the events, LF as line breaks, each run of text with its
// style written in front when it has one: "[B]" bold, "[U]" underline,
// "[W]" double width, "[H]" double height, "[S]" small font, "[I]"
// inverted, "[C]" / "[R]" centred / right.
std::string DescribeText(const std::vector<EscPosEvent>& events);

}  // namespace fake

// Code 128 symbols: the text becomes the widths, in modules, of the bars
// and spaces from the start character to the stop character (bar first),
// with the symbol's check character. Runs of digits go in subset C (two
// digits a character), the rest in subset B.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Raises ERelatorio for an empty text or a character outside printable
// ASCII.
std::vector<uint8_t> RelCode128(std::string_view Texto);

// EAN-13 symbols, in the same widths (guards and the middle pattern
// included, no quiet zone): 12 digits get their check digit; 13 digits
// must carry the right one. Raises ERelatorio for anything else.
std::vector<uint8_t> RelEAN13(std::string_view Texto);

class QImage;

// The QR code of the text (UTF-8, no byte-order mark) as a one-bit picture,
// one pixel per module, with a quiet zone of `ZonaSilenciosa` modules
// around it. Raises ERelatorio when the text does not fit a QR code.
QImage RelImagemQRCode(std::string_view Texto, int ZonaSilenciosa = 4);

// vuzLayoutTXT: the record templates of the pipe-separated TXT form of the
// NF-e, one table per layout version. The NF-e writer hands them to the TXT
// side of its typed writer (TGerador), which fills them while it writes the
// XML.
#pragma once

#include <string>
#include <string_view>

// The templates of layout "1.10", "2.00", "3.10" or "4.00" (exactly one of
// these texts; "" for any other): one record a line, each followed by LF and
// CR, the whole text in upper case (ASCII letters only). A record is its
// group tag between "<" and ">" (the layout ID of the XML group that opens
// it), a blank, the record name and its fields, each after a "|": a
// placeholder (the XML tag followed by "¨"), a fixed text, or "^ID^" for the
// document ID.
std::string CarregarLayoutTXT(std::string_view Versao);

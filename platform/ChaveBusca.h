// Texts compared without accents, as the lookups compare names.
#pragma once

#include <string>
#include <string_view>

// The accented Latin letters of Portuguese and its neighbours (À-Ä, Ç, È-Ï,
// Ñ, Ò-Ö, Ù-Ü, either case) as their plain letters, "ª" and "º" as "a"
// and "o"; every other character as it is.
std::string SemAcentos(std::string_view s);
// The key by which the lookups compare names: without accents, ASCII
// letters upper-cased ("Açaí" and "ACAI" meet). SQLite connections have it
// as the function CHAVE_BUSCA, on which the name indexes are built.
std::string ChaveBusca(std::string_view s);

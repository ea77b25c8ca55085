// The application's plain-text logs in the till folder: one line per entry,
// "[dd/mm/yyyy hh:nn:ss] : " and the text, lines ended by CR LF, in UTF-8 (as
// every tool of the system reads it). A file found with `limite` lines or more starts
// over with the single line "...] : Limite de Linhas Atingido! Limpando log...".
// An entry is appended; the file is rewritten only when it starts over.
#pragma once

#include <string>
#include <string_view>

inline constexpr int LIMITE_LINHAS_LOG = 3000;
inline constexpr int LIMITE_LINHAS_LOG_DISPLAY = 999999999;

// Appends one entry; raises when the file cannot be written.
void AdicionaLinhaLog(const std::string& arquivo, std::string_view texto, int limite);

// The general log, "logPDV.txt": errors of secondary connections and the
// other events of the till. Raises when the file cannot be written.
void LogPDV(std::string_view texto);
// LogPDV for a failure already being handled: a log that cannot be written
// adds no failure of its own.
void RegistraNoLog(std::string_view texto);
// The display log, "logDisplay.txt": every message of the sale screen's
// message line. What cannot be written is lost.
void LogDisplay(std::string_view Texto);

/*
 * Appends each entry to the updater's log in the program's folder.
 */
#include "app/UThreadUpdate.h"

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"

void UThreadUpdate::Log(std::string_view Texto) {
  AdicionaLinhaLog(Application::Folder() + "logUpdate.txt", Texto, LIMITE_LINHAS_LOG);
}

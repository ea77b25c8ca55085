// The real program as a process of its own, in a till folder: copied there
// (its folder is the till's), started with a command line, an environment
// and, when a test asks, a folder it sees as read-only or on a full disk.
// What it writes on standard output and error goes to "saida.txt" in the
// till folder. It ends with the test program, however that ends
// (fake::ProcessoFilho).
//
// The read-only folder and the full disk are made for the child process
// alone, in a mount namespace of its own (a user namespace too when the
// tests do not run as root): a read-only bind mount of the folder, and a
// small file system (tmpfs) over the folder holding copies of its files and
// then filled to the last byte. Where namespaces are refused, the folder is
// made read-only by its permissions (when not root), and the full disk is
// a file size limit of 0 bytes for the child (writes then fail with EFBIG).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

enum class TRestricao { trNenhuma, trSomenteLeitura, trDiscoCheio };

struct TExecucao {
  std::vector<std::string> Args;
  // "NOME=valor" sets a variable; "NOME" alone removes it.
  std::vector<std::string> Ambiente;
  TRestricao Restricao = TRestricao::trNenhuma;
  std::string Pasta;  // the folder the restriction applies to
};

// The executable copied into the till folder; its path.
std::string Programa(const std::string& pasta);
// Starts the program; standard input is /dev/null. A restriction needs
// Executa, which undoes it at the end.
pid_t Inicia(const std::string& programa, const TExecucao& execucao);
pid_t Inicia(const std::string& programa, const std::vector<std::string>& args);
// The exit status (-2 for a signal) of the program started; when it has
// not ended within five minutes it is killed, and the wait raises with its
// output's tail.
int Espera(pid_t pid, const std::string& programa);
void Encerra(pid_t pid);
// Starts, waits (as Espera) and returns the exit status.
int Executa(const std::string& programa, const TExecucao& execucao);

// Whether this machine lets a child process have mounts of its own.
bool NamespacesDisponiveis();
// Whether a folder can be made read-only for the child here at all.
bool SomenteLeituraPossivel();

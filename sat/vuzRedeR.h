// vuzRedeR: the reader of the SAT network settings document.
#pragma once

#include "fiscal/dfe/vuzLeitor.h"
#include "sat/vuzRede.h"

class TRedeR {
public:
  TLeitor Leitor;  // Arquivo: the document's text
  TRede& Rede;     // not owned

  explicit TRedeR(TRede& ARede);
  TRedeR(const TRedeR&) = delete;
  TRedeR& operator=(const TRedeR&) = delete;

  // Clears the settings and reads the document's fields; a missing config
  // group leaves them cleared. Never raises for codes outside the tables.
  bool LerXml();
};

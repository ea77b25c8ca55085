/*
 * Both constructors hand the text on to EVexoException; just the first applies VexoStr.
 */
#include "fiscal/dfe/VexoDFeException.h"

#include "fiscal/base/VexoUtil.h"

EVexoDFeException::EVexoDFeException(const std::string& Msg) : EVexoException(VexoStr(Msg)) {}

EVexoDFeException::EVexoDFeException(const std::string& Msg, int /*ErrorCode*/) : EVexoException(Msg) {}

// VexoTEFPayGoComum: the codes the PayGo Web library speaks in (return codes,
// information codes, operations, confirmation statuses, capture kinds), their
// names for the log lines, the engine's exception, the currency mapping, the
// splitter of the additional parameters, and the mapping that turns the
// values of a finished PayGo Web transaction into the common TEF response.
#pragma once

#include <cstdint>
#include <string>

#include "tef/VexoTEFDClass.h"

// ------------------------------------------------------------ return codes
inline constexpr int16_t PWRET_OK = 0;
inline constexpr int16_t PWRET_INVPARAM = -2499;
inline constexpr int16_t PWRET_NOTINST = -2498;
inline constexpr int16_t PWRET_MOREDATA = -2497;
inline constexpr int16_t PWRET_NODATA = -2496;
inline constexpr int16_t PWRET_DISPLAY = -2495;
inline constexpr int16_t PWRET_INVCALL = -2494;
inline constexpr int16_t PWRET_NOTHING = -2493;
inline constexpr int16_t PWRET_BUFOVFLW = -2492;
inline constexpr int16_t PWRET_CANCEL = -2491;
inline constexpr int16_t PWRET_TIMEOUT = -2490;
inline constexpr int16_t PWRET_PPNOTFOUND = -2489;
inline constexpr int16_t PWRET_TRNNOTINIT = -2488;
inline constexpr int16_t PWRET_DLLNOTINIT = -2487;
inline constexpr int16_t PWRET_FALLBACK = -2486;
inline constexpr int16_t PWRET_WRITERR = -2485;
inline constexpr int16_t PWRET_PPCOMERR = -2484;
inline constexpr int16_t PWRET_NOMANDATORY = -2483;
inline constexpr int16_t PWRET_INVALIDTRN = -2482;
inline constexpr int16_t PWRET_FROMHOSTPENDTRN = -2599;
inline constexpr int16_t PWRET_PPS_CANCEL = -2113;
inline constexpr int16_t PWRET_PPS_TIMEOUT = -2112;
inline constexpr int16_t PWRET_PPS_CANCEL2 = -402;
inline constexpr int16_t PWRET_PPS_TIMEOUT2 = -400;

// ------------------------------------------------------------ information codes
inline constexpr uint16_t PWINFO_OPERATION = 2;
inline constexpr uint16_t PWINFO_POSID = 17;
inline constexpr uint16_t PWINFO_AUTNAME = 21;
inline constexpr uint16_t PWINFO_AUTVER = 22;
inline constexpr uint16_t PWINFO_AUTDEV = 23;
inline constexpr uint16_t PWINFO_DESTTCPIP = 27;
inline constexpr uint16_t PWINFO_MERCHCNPJCPF = 28;
inline constexpr uint16_t PWINFO_AUTCAP = 36;
inline constexpr uint16_t PWINFO_TOTAMNT = 37;
inline constexpr uint16_t PWINFO_CURRENCY = 38;
inline constexpr uint16_t PWINFO_CURREXP = 39;
inline constexpr uint16_t PWINFO_FISCALREF = 40;
inline constexpr uint16_t PWINFO_CARDTYPE = 41;
inline constexpr uint16_t PWINFO_DATETIME = 49;
inline constexpr uint16_t PWINFO_REQNUM = 50;
inline constexpr uint16_t PWINFO_AUTHSYST = 53;
inline constexpr uint16_t PWINFO_VIRTMERCH = 54;
inline constexpr uint16_t PWINFO_AUTMERCHID = 56;
inline constexpr uint16_t PWINFO_FINTYPE = 59;
inline constexpr uint16_t PWINFO_INSTALLMENTS = 60;
inline constexpr uint16_t PWINFO_INSTALLMDATE = 61;
inline constexpr uint16_t PWINFO_RESULTMSG = 66;
inline constexpr uint16_t PWINFO_CNFREQ = 67;
inline constexpr uint16_t PWINFO_AUTLOCREF = 68;
inline constexpr uint16_t PWINFO_AUTEXTREF = 69;
inline constexpr uint16_t PWINFO_AUTHCODE = 70;
inline constexpr uint16_t PWINFO_AUTDATETIME = 72;
inline constexpr uint16_t PWINFO_DISCOUNTAMT = 73;
inline constexpr uint16_t PWINFO_CASHBACKAMT = 74;
inline constexpr uint16_t PWINFO_CARDNAME = 75;
inline constexpr uint16_t PWINFO_BOARDINGTAX = 77;
inline constexpr uint16_t PWINFO_TIPAMOUNT = 78;
inline constexpr uint16_t PWINFO_INSTALLM1AMT = 79;
inline constexpr uint16_t PWINFO_INSTALLMAMNT = 80;
inline constexpr uint16_t PWINFO_RCPTFULL = 82;
inline constexpr uint16_t PWINFO_RCPTMERCH = 83;
inline constexpr uint16_t PWINFO_RCPTCHOLDER = 84;
inline constexpr uint16_t PWINFO_RCPTCHSHORT = 85;
inline constexpr uint16_t PWINFO_TRNORIGDATE = 87;
inline constexpr uint16_t PWINFO_TRNORIGNSU = 88;
inline constexpr uint16_t PWINFO_TRNORIGAMNT = 96;
inline constexpr uint16_t PWINFO_TRNORIGAUTH = 98;
inline constexpr uint16_t PWINFO_PROCESSMSG = 111;
inline constexpr uint16_t PWINFO_TRNORIGREQNUM = 114;
inline constexpr uint16_t PWINFO_TRNORIGTIME = 115;
inline constexpr uint16_t PWINFO_CNCDSPMSG = 116;
inline constexpr uint16_t PWINFO_CNCPPMSG = 117;
inline constexpr uint16_t PWINFO_TRNORIGLOCREF = 120;
inline constexpr uint16_t PWINFO_CARDENTMODE = 192;
inline constexpr uint16_t PWINFO_CARDFULLPAN = 193;
inline constexpr uint16_t PWINFO_CARDEXPDATE = 194;
inline constexpr uint16_t PWINFO_CARDNAMESTD = 196;
inline constexpr uint16_t PWINFO_CARDPARCPAN = 200;
inline constexpr uint16_t PWINFO_BARCODENTMODE = 233;
inline constexpr uint16_t PWINFO_BARCODE = 234;
inline constexpr uint16_t PWINFO_MERCHADDDATA4 = 243;
inline constexpr uint16_t PWINFO_RCPTPRN = 244;
inline constexpr uint16_t PWINFO_AUTHMNGTUSER = 245;
inline constexpr uint16_t PWINFO_AUTHTECHUSER = 246;
inline constexpr uint16_t PWINFO_TRNORIGAUTHCODE = 254;
inline constexpr uint16_t PWINFO_PAYMNTTYPE = 7969;
inline constexpr uint16_t PWINFO_CHOLDERNAME = 7992;
inline constexpr uint16_t PWINFO_MERCHNAMEPDC = 7993;
inline constexpr uint16_t PWINFO_DEFAULTCARDPARCPAN = 8002;
inline constexpr uint16_t PWINFO_AUTHPOSQRCODE = 8055;
inline constexpr uint16_t PWINFO_USINGPINPAD = 32513;
inline constexpr uint16_t PWINFO_PPCOMMPORT = 32514;
inline constexpr uint16_t PWINFO_IDLEPROCTIME = 32516;
inline constexpr uint16_t PWINFO_PNDAUTHSYST = 32517;
inline constexpr uint16_t PWINFO_PNDVIRTMERCH = 32518;
inline constexpr uint16_t PWINFO_PNDREQNUM = 32519;
inline constexpr uint16_t PWINFO_PNDAUTLOCREF = 32520;
inline constexpr uint16_t PWINFO_PNDAUTEXTREF = 32521;
inline constexpr uint16_t PWINFO_PPINFO = 32533;
inline constexpr uint16_t PWINFO_DSPQRPREF = 32592;
inline constexpr uint16_t PWINFO_UNIQUEID = 49040;

// ------------------------------------------------------------ operations
inline constexpr uint8_t PWOPER_NULL = 0;
inline constexpr uint8_t PWOPER_INSTALL = 1;
inline constexpr uint8_t PWOPER_ADMIN = 32;
inline constexpr uint8_t PWOPER_SALE = 33;
inline constexpr uint8_t PWOPER_SALEVOID = 34;
inline constexpr uint8_t PWOPER_PREPAID = 35;
inline constexpr uint8_t PWOPER_CHECKINQ = 36;
inline constexpr uint8_t PWOPER_VERSION = 252;

// ------------------------------------------------------------ confirmation statuses
inline constexpr uint32_t PWCNF_CNF_AUTO = 0x121;
inline constexpr uint32_t PWCNF_CNF_MANU_AUT = 0x3221;
inline constexpr uint32_t PWCNF_REV_MANU_AUT = 0x3231;
inline constexpr uint32_t PWCNF_REV_PRN_AUT = 0x13131;
inline constexpr uint32_t PWCNF_REV_DISP_AUT = 0x23131;
inline constexpr uint32_t PWCNF_REV_COMM_AUT = 0x33131;
inline constexpr uint32_t PWCNF_REV_ABORT = 0x43131;
inline constexpr uint32_t PWCNF_REV_OTHER_AUT = 0x73131;
inline constexpr uint32_t PWCNF_REV_PWR_AUT = 0x83131;
inline constexpr uint32_t PWCNF_REV_FISC_AUT = 0x93131;

// ------------------------------------------------------------ capture kinds
inline constexpr uint8_t PWDAT_MENU = 1;
inline constexpr uint8_t PWDAT_TYPED = 2;
inline constexpr uint8_t PWDAT_CARDINF = 3;
inline constexpr uint8_t PWDAT_PPENTRY = 5;
inline constexpr uint8_t PWDAT_PPENCPIN = 6;
inline constexpr uint8_t PWDAT_CARDOFF = 9;
inline constexpr uint8_t PWDAT_CARDONL = 10;
inline constexpr uint8_t PWDAT_PPCONF = 11;
inline constexpr uint8_t PWDAT_BARCODE = 12;
inline constexpr uint8_t PWDAT_PPREMCRD = 13;
inline constexpr uint8_t PWDAT_PPGENCMD = 14;
inline constexpr uint8_t PWDAT_PPDATAPOSCNF = 16;
inline constexpr uint8_t PWDAT_USERAUTH = 17;
inline constexpr uint8_t PWDAT_DSPCHECKOUT = 18;
inline constexpr uint8_t PWDAT_TSTKEY = 19;
inline constexpr uint8_t PWDAT_DSPQRCODE = 20;

// ------------------------------------------------------------ names
// Each gives the constant's name; a code without a name gives the prefix
// followed by the code in decimal ("PWINFO_9999").
std::string PWRETToString(int16_t iRET);
std::string PWINFOToString(uint16_t iINFO);
std::string PWOPERToString(uint8_t iOPER);
std::string PWCNFToString(uint32_t iCNF);
std::string PWDATToString(uint8_t bDAT);
std::string PWVALToString(uint8_t bVAL);
std::string PWTYPToString(uint8_t bTYP);
std::string PWDPINToString(uint16_t iDPIN);
// Whether the information code has a name of its own (the result scan asks
// the library only for those).
bool PWINFOTemNome(uint16_t iINFO);

// The exception of the PayGo Web engine.
class EVexoTEFPayGoWeb : public EVexoTEFErro {
public:
  using EVexoTEFErro::EVexoTEFErro;
};

// The TEF currency index (0 real, 1 US dollar, 2 euro) and the ISO 4217
// numeric codes (986, 840, 978); any other value passes through.
uint16_t MoedaToISO4217(uint8_t Moeda);
uint8_t ISO4217ToMoeda(uint16_t Codigo);

// "key=value" split at the first "="; false without one or with an empty key.
bool ParseKeyValue(const std::string& AKeyValueStr, std::string& AKey, std::string& AValue);

// The card number as the TEF records keep it: the first six digits (the
// BIN) and the last four, the rest masked.
std::string MascararCartao(const std::string& Cartao);
// A typed or received text that is a whole card number (13 to 19 digits
// with a valid check digit) masked; any other text as it is.
std::string MascararSeCartao(const std::string& Texto);
// Every card number inside a text (a run of 13 to 19 digits with a valid
// check digit) masked, for the logs.
std::string MascararCartoesNoTexto(const std::string& Texto);

// The response's properties from its PayGo Web values (one line per
// information code, sequence 0; field 0 the engine's final return code).
void ConteudoToPropertyPayGoWeb(TVexoTEFResp& AResp);

// The response of the PayGo Web client.
class TVexoTEFDRespPayGoWeb : public TVexoTEFDResp {
public:
  TVexoTEFDRespPayGoWeb() { TipoGP = gpPayGoWeb; }
  void ConteudoToProperty() override { ConteudoToPropertyPayGoWeb(*this); }
};

/*
 * Turns PayGo codes into names, masks card numbers in text, and maps a finished PayGo Web answer
 * onto the shared TEF response. The name functions look codes up in constant tables built on first
 * use, and give a prefix and the number when a code has no name. The mapping walks the response's
 * stored lines once, copying values into properties, then derives receipts, instalments, approval
 * and the operator's message from lines and properties together. That order matters: the
 * instalments read the total, NSU and local date the walk has just set. Nothing here talks to the
 * library; the response object passed in is the state that gets changed.
 */
#include "tef/VexoTEFPayGoComum.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFPayGoRedes.h"

namespace {

// Return codes: runs of consecutive values, named from the first upward.
struct TSequenciaNomes {
  // The code of the first name; the name at index k belongs to code Inicio + k, so a run that
  // starts below zero climbs towards it.
  int Inicio;
  // Position is meaning here: inserting or removing a name in the middle shifts the code of those
  // after it.
  std::vector<const char*> Nomes;
};

// A gap in the numbering needs a new run, since a run cannot skip a code. The run from -2499 has
// 23 names and ends at -2477; -2476 has no name, so the next run starts at -2475. The runs must
// not overlap, as the search stops at the first one that holds the code.
const std::vector<TSequenciaNomes>& NomesPWRET() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<TSequenciaNomes> nomes = {
      {-2599,
       {
         "PWRET_FROMHOSTPENDTRN", "PWRET_FROMHOSTPOSAUTHERR", "PWRET_FROMHOSTUSRAUTHERR", "PWRET_FROMHOST",
         "PWRET_TLVERR", "PWRET_SRVINVPARAM", "PWRET_REQPARAM", "PWRET_HOSTCONNUNK", "PWRET_INTERNALERR",
         "PWRET_BLOCKED", "PWRET_FROMHOSTTRNNFOUND", "PWRET_PARAMSFILEERR", "PWRET_NOCARDENTMODE",
         "PWRET_INVALIDVIRTMERCH", "PWRET_HOSTTIMEOUT", "PWRET_CONFIGREQUIRED", "PWRET_HOSTCONNERR",
         "PWRET_HOSTCONNLOST", "PWRET_FILEERR", "PWRET_PINPADERR", "PWRET_MAGSTRIPEERR", "PWRET_PPCRYPTERR",
         "PWRET_SSLCERTERR", "PWRET_SSLNCONN", "PWRET_GPRSATTACHFAILED", "PWRET_EMVDENIEDCARD",
         "PWRET_EMVDENIEDHOST", "PWRET_NOLINE", "PWRET_NOANSWER", "PWRET_SYNCERROR", "PWRET_CRCERR",
         "PWRET_DECOMPERR", "PWRET_PROTERR", "PWRET_NOSIM", "PWRET_SIMERROR", "PWRET_SIMBLOCKED",
         "PWRET_PPPNEGFAILED", "PWRET_WIFICONNERR", "PWRET_WIFINOTFOUND", "PWRET_COMPERR", "PWRET_INVALIDCPFCNPJ",
         "PWRET_APNERROR", "PWRET_WIFIAUTHERROR", "PWRET_QRCODEERR", "PWRET_QRCODENOTSUPPORTED",
         "PWRET_QRCODENOTFOUND", "PWRET_DEFAULT_COMM_ERROR", "PWRET_CTLSMAGSTRIPENOTALLOW",
         "PWRET_PARAMSFILEERRSIZE", "PWRET_EXPLOGMEMERR", "PWRET_EXPLOGPOSTERR", "PWRET_EXPLOGCONFIGERR"}},
      {-2499,
       {
         "PWRET_INVPARAM", "PWRET_NOTINST", "PWRET_MOREDATA", "PWRET_NODATA", "PWRET_DISPLAY", "PWRET_INVCALL",
         "PWRET_NOTHING", "PWRET_BUFOVFLW", "PWRET_CANCEL", "PWRET_TIMEOUT", "PWRET_PPNOTFOUND",
         "PWRET_TRNNOTINIT", "PWRET_DLLNOTINIT", "PWRET_FALLBACK", "PWRET_WRITERR", "PWRET_PPCOMERR",
         "PWRET_NOMANDATORY", "PWRET_INVALIDTRN", "PWRET_OFFINVCAP", "PWRET_OFFNOCARDENTMODE",
         "PWRET_OFFINVCARDENTMODE", "PWRET_OFFNOTABLECARDRANGE", "PWRET_OFFNOTABLEPRODUCT"}},
      {-2475,
       {
         "PWRET_OFFNOCARDFULLPAN", "PWRET_OFFINVCARDEXPDT", "PWRET_OFFCARDEXP", "PWRET_OFFNOTRACKS",
         "PWRET_OFFTRACKERR", "PWRET_OFFCHIPMANDATORY", "PWRET_OFFINVCARD", "PWRET_OFFINVCURR",
         "PWRET_OFFINVAMOUNT", "PWRET_OFFGREATERAMNT", "PWRET_OFFLOWERAMNT", "PWRET_OFFGREATERINST",
         "PWRET_OFFLOWERINST", "PWRET_OFFINVCARDTYPE", "PWRET_OFFINVFINTYPE", "PWRET_OFFINVINST",
         "PWRET_OFFGREATERINSTNUM", "PWRET_OFFLOWERINSTNUM", "PWRET_OFFMANDATORYCVV", "PWRET_OFFINVLASTFOUR",
         "PWRET_OFFNOAID", "PWRET_OFFNOFALLBACK", "PWRET_OFFNOPINPAD", "PWRET_OFFNOAPOFF", "PWRET_OFFTRNNEEDPP",
         "PWRET_OFFCARDNACCEPT", "PWRET_OFFTABLEERR", "PWOFF_OFFMAXTABERR", "PWRET_OFFINTERNAL1",
         "PWRET_OFFINTERNAL2", "PWRET_OFFINTERNAL3", "PWRET_OFFINTERNAL4", "PWRET_OFFINTERNAL5",
         "PWRET_OFFINTERNAL6", "PWRET_OFFINTERNAL7", "PWRET_OFFINTERNAL8", "PWRET_OFFINTERNAL9",
         "PWRET_OFFINTERNAL10", "PWRET_OFFINTERNAL11", "PWRET_OFFNOPRODUCT", "PWRET_OFFINTERNAL12",
         "PWRET_OFFINTERNAL13", "PWRET_OFFINTERNAL14", "PWRET_NOPINPAD", "PWRET_OFFINTERNAL15",
         "PWRET_OFFINTERNAL16", "PWRET_ABECSERRCOM", "PWRET_OFFCFGNOCARDRANGE", "PWRET_OFFCFGNOPRODUCT",
         "PWRET_OFFCFGNOTRANSACTION", "PWRET_OFFINTERNAL17", "PWRET_OFFINTERNAL18", "PWRET_PPABORT",
         "PWRET_OFFINTERNAL19", "PWRET_PPERRTREATMENT", "PWRET_INVPAYMENTMODE", "PWRET_OFFINVALIDOPER",
         "PWRET_OFFINTERNAL20", "PWRET_OFFINTERNAL21"}},
      {-2200,
       {
         "PWRET_PPS_XXX"}},
      {-2185,
       {
         "PWRET_PPS_CTLSSAPPNAUT", "PWRET_PPS_CTLSSAPPNAV", "PWRET_PPS_CTLSSPROBLEMS", "PWRET_PPS_CTLSSINVALIDAT",
         "PWRET_PPS_CTLSSCOMMERR", "PWRET_PPS_CTLSSMULTIPLE"}},
      {-2176,
       {
         "PWRET_PPS_ERRFALLBACK", "PWRET_PPS_VCINVCURR", "PWRET_PPS_CARDNOTEFFECT", "PWRET_PPS_LIMITEXC",
         "PWRET_PPS_NOBALANCE", "PWRET_PPS_CARDAPPNAUT", "PWRET_PPS_CARDAPPNAV", "PWRET_PPS_CARDINVDATA",
         "PWRET_PPS_CARDPROBLEMS", "PWRET_PPS_CARDINVALIDAT", "PWRET_PPS_CARDERRSTRUCT", "PWRET_PPS_CARDEXPIRED",
         "PWRET_PPS_CARDNAUTH", "PWRET_PPS_CARDBLOCKED", "PWRET_PPS_CARDINV", "PWRET_PPS_ERRCARD",
         "PWRET_PPS_DUMBCARD"}},
      {-2152,
       {
         "PWRET_PPS_SAMINV", "PWRET_PPS_NOSAM", "PWRET_PPS_SAMERR"}},
      {-2144,
       {
         "PWRET_PPS_PINBUSY", "PWRET_PPS_NOCARD", "PWRET_PPS_ERRPIN", "PWRET_PPS_MCDATAERR", "PWRET_PPS_INTERR"}},
      {-2134,
       {
         "PWRET_PPS_COMMTOUT", "PWRET_PPS_RSPERR", "PWRET_PPS_UNKNOWNSTAT", "PWRET_PPS_COMMERR",
         "PWRET_PPS_PORTERR"}},
      {-2122,
       {
         "PWRET_PPS_NOAPPSLIC", "PWRET_PPS_TABERR", "PWRET_PPS_TABEXP"}},
      {-2118,
       {
         "PWRET_PPS_NOFUNC", "PWRET_PPS_INVMODEL", "PWRET_PPS_EXECERR", "PWRET_PPS_NOTOPEN",
         "PWRET_PPS_ALREADYOPEN", "PWRET_PPS_CANCEL", "PWRET_PPS_TIMEOUT", "PWRET_PPS_INVPARM",
         "PWRET_PPS_INVCALL"}},
      {-2108,
       {
         "PWRET_PPS_BACKSP", "PWRET_PPS_F4", "PWRET_PPS_F3", "PWRET_PPS_F2", "PWRET_PPS_F1"}},
      {-2102,
       {
         "PWRET_PPS_NOTIFY", "PWRET_PPS_PROCESSING", "PWRET_PPS_OK"}},
      {-402,
       {
         "PWRET_PPS_CANCEL2"}},
      {-400,
       {
         "PWRET_PPS_TIMEOUT2"}},
      {0,
       {
         "PWRET_OK"}},
  };
  return nomes;
}

// Keyed by code rather than kept in runs, because the codes are scattered from 2 to 65500. A code
// left out is no error: PWINFOToString falls back to its number and PWINFOTemNome answers false.
const std::map<uint16_t, const char*>& NomesPWINFO() {
  static const std::map<uint16_t, const char*> nomes = {
      {2, "PWINFO_OPERATION"}, {3, "PWINFO_PPPPWD"}, {9, "PWINFO_LOCALIP"}, {10, "PWINFO_GATEWAY"},
      {11, "PWINFO_SUBNETMASK"}, {12, "PWINFO_SSID"}, {17, "PWINFO_POSID"}, {21, "PWINFO_AUTNAME"},
      {22, "PWINFO_AUTVER"}, {23, "PWINFO_AUTDEV"}, {27, "PWINFO_DESTTCPIP"}, {28, "PWINFO_MERCHCNPJCPF"},
      {36, "PWINFO_AUTCAP"}, {37, "PWINFO_TOTAMNT"}, {38, "PWINFO_CURRENCY"}, {39, "PWINFO_CURREXP"},
      {40, "PWINFO_FISCALREF"}, {41, "PWINFO_CARDTYPE"}, {42, "PWINFO_PRODUCTNAME"}, {49, "PWINFO_DATETIME"},
      {50, "PWINFO_REQNUM"}, {53, "PWINFO_AUTHSYST"}, {54, "PWINFO_VIRTMERCH"}, {56, "PWINFO_AUTMERCHID"},
      {58, "PWINFO_PHONEFULLNO"}, {59, "PWINFO_FINTYPE"}, {60, "PWINFO_INSTALLMENTS"}, {61, "PWINFO_INSTALLMDATE"},
      {62, "PWINFO_PRODUCTID"}, {66, "PWINFO_RESULTMSG"}, {67, "PWINFO_CNFREQ"}, {68, "PWINFO_AUTLOCREF"},
      {69, "PWINFO_AUTEXTREF"}, {70, "PWINFO_AUTHCODE"}, {71, "PWINFO_AUTRESPCODE"}, {72, "PWINFO_AUTDATETIME"},
      {73, "PWINFO_DISCOUNTAMT"}, {74, "PWINFO_CASHBACKAMT"}, {75, "PWINFO_CARDNAME"}, {76, "PWINFO_ONOFF"},
      {77, "PWINFO_BOARDINGTAX"}, {78, "PWINFO_TIPAMOUNT"}, {79, "PWINFO_INSTALLM1AMT"},
      {80, "PWINFO_INSTALLMAMNT"}, {82, "PWINFO_RCPTFULL"}, {83, "PWINFO_RCPTMERCH"}, {84, "PWINFO_RCPTCHOLDER"},
      {85, "PWINFO_RCPTCHSHORT"}, {87, "PWINFO_TRNORIGDATE"}, {88, "PWINFO_TRNORIGNSU"},
      {89, "PWINFO_SALDOVOUCHER"}, {96, "PWINFO_TRNORIGAMNT"}, {98, "PWINFO_TRNORIGAUTH"},
      {108, "PWINFO_LANGUAGE"}, {111, "PWINFO_PROCESSMSG"}, {114, "PWINFO_TRNORIGREQNUM"},
      {115, "PWINFO_TRNORIGTIME"}, {116, "PWINFO_CNCDSPMSG"}, {117, "PWINFO_CNCPPMSG"},
      {120, "PWINFO_TRNORIGLOCREF"}, {135, "PWINFO_AUTHSYSTEXTENDED"}, {192, "PWINFO_CARDENTMODE"},
      {193, "PWINFO_CARDFULLPAN"}, {194, "PWINFO_CARDEXPDATE"}, {196, "PWINFO_CARDNAMESTD"},
      {197, "PWINFO_PRODNAMEDESC"}, {200, "PWINFO_CARDPARCPAN"}, {207, "PWINFO_CHOLDVERIF"},
      {214, "PWINFO_EMVRESPCODE"}, {216, "PWINFO_AID"}, {233, "PWINFO_BARCODENTMODE"}, {234, "PWINFO_BARCODE"},
      {240, "PWINFO_MERCHADDDATA1"}, {241, "PWINFO_MERCHADDDATA2"}, {242, "PWINFO_MERCHADDDATA3"},
      {243, "PWINFO_MERCHADDDATA4"}, {244, "PWINFO_RCPTPRN"}, {245, "PWINFO_AUTHMNGTUSER"},
      {246, "PWINFO_AUTHTECHUSER"}, {250, "PWINFO_MERCHNAMERCPT"}, {251, "PWINFO_PRODESTABRCPT"},
      {252, "PWINFO_PRODCLIRCPT"}, {253, "PWINFO_EMVCRYPTTYPE"}, {254, "PWINFO_TRNORIGAUTHCODE"},
      {7969, "PWINFO_PAYMNTTYPE"}, {7990, "PWINFO_GRAPHICRCPHEADER"}, {7991, "PWINFO_GRAPHICRCPFOOTER"},
      {7992, "PWINFO_CHOLDERNAME"}, {7993, "PWINFO_MERCHNAMEPDC"}, {8000, "PWINFO_TRANSACDESCRIPT"},
      {8001, "PWINFO_ARQC"}, {8002, "PWINFO_DEFAULTCARDPARCPAN"}, {8003, "PWINFO_SOFTDESCRIPTOR"},
      {8004, "PWINFO_RCPTADDINFOESTABCLI"}, {8005, "PWINFO_RCPTADDINFOCLI"}, {8006, "PWINFO_RCPTADDINFOESTAB"},
      {8025, "PWINFO_SPLITPAYMENT"}, {8055, "PWINFO_AUTHPOSQRCODE"}, {8065, "PWINFO_WALLETUSERIDTYPE"},
      {8081, "PWINFO_RCPTECVID"}, {32513, "PWINFO_USINGPINPAD"}, {32514, "PWINFO_PPCOMMPORT"},
      {32516, "PWINFO_IDLEPROCTIME"}, {32517, "PWINFO_PNDAUTHSYST"}, {32518, "PWINFO_PNDVIRTMERCH"},
      {32519, "PWINFO_PNDREQNUM"}, {32520, "PWINFO_PNDAUTLOCREF"}, {32521, "PWINFO_PNDAUTEXTREF"},
      {32522, "PWINFO_LOCALINFO1"}, {32523, "PWINFO_SERVERPND"}, {32533, "PWINFO_PPINFO"},
      {32534, "PWINFO_RESULTID"}, {32535, "PWINFO_DSPCHECKOUT1"}, {32536, "PWINFO_DSPCHECKOUT2"},
      {32537, "PWINFO_DSPCHECKOUT3"}, {32538, "PWINFO_DSPCHECKOUT4"}, {32539, "PWINFO_DSPCHECKOUT5"},
      {32540, "PWINFO_CTLSCAPTURE"}, {32541, "PWINFO_CHOLDERGRARCP"}, {32542, "PWINFO_MERCHGRARCP"},
      {32543, "PWINFO_AUTADDRESS"}, {32544, "PWINFO_APN"}, {32545, "PWINFO_LIBVERSION"},
      {32560, "PWINFO_TSTKEYTYPE"}, {32562, "PWINFO_TKPINDUKPT3DES"}, {32563, "PWINFO_TKPINMK3DES"},
      {32564, "PWINFO_TKPINMKDES"}, {32565, "PWINFO_TKDADOSDUKPT3DES"}, {32566, "PWINFO_TKDADOSMK3DES"},
      {32567, "PWINFO_TKDADOSMKDES"}, {32568, "PWINFO_DSPTESTKEY"}, {32569, "PWINFO_GETKSNPIN"},
      {32576, "PWINFO_GETKSNDATA"}, {32577, "PWINFO_PINDUKPT3DESNAME"}, {32578, "PWINFO_PINMK3DESNAME"},
      {32579, "PWINFO_PINMKDESNAME"}, {32580, "PWINFO_DATADUKPT3DESNAME"}, {32581, "PWINFO_DATAMK3DESNAME"},
      {32582, "PWINFO_DATAMKDESNAME"}, {32583, "PWINFO_SERNUM"}, {32584, "PWINFO_MACADDR"}, {32585, "PWINFO_IMEI"},
      {32586, "PWINFO_IPADDRESS"}, {32587, "PWINFO_SSID_IDX"}, {32588, "PWINFO_DNSSERVER_P"},
      {32589, "PWINFO_DNSSERVER_S"}, {32590, "PWINFO_OSVERSION"}, {32591, "PWINFO_APPDOWNLOADVER"},
      {32592, "PWINFO_DSPQRPREF"}, {32593, "PWINFO_SELFATT"}, {40722, "PWINFO_GRAPHICRCP"},
      {40727, "PWINFO_OPERATIONORIG"}, {48902, "PWINFO_DUEAMNT"}, {48905, "PWINFO_READJUSTEDAMNT"},
      {48909, "PWINFO_TRNORIGDATETIME"}, {48910, "PWINFO_DATETIMERCPT"}, {49040, "PWINFO_UNIQUEID"},
      {65500, "PWINFO_CONFTRANSIDENT"}};
  return nomes;
}

// The key is one byte, so an operation above 255 cannot be listed here without widening the key
// and the parameter of PWOPERToString.
const std::map<uint8_t, const char*>& NomesPWOPER() {
  static const std::map<uint8_t, const char*> nomes = {
      {0, "PWOPER_NULL"}, {1, "PWOPER_INSTALL"}, {2, "PWOPER_PARAMUPD"}, {16, "PWOPER_REPRINT"},
      {17, "PWOPER_RPTTRUNC"}, {18, "PWOPER_RPTDETAIL"}, {19, "PWOPER_REPRNTNTRANSACTION"},
      {20, "PWOPER_COMMTEST"}, {21, "PWOPER_RPTSUMMARY"}, {22, "PWOPER_TRANSACINQ"}, {23, "PWOPER_ROUTINGINQ"},
      {32, "PWOPER_ADMIN"}, {33, "PWOPER_SALE"}, {34, "PWOPER_SALEVOID"}, {35, "PWOPER_PREPAID"},
      {36, "PWOPER_CHECKINQ"}, {37, "PWOPER_RETBALINQ"}, {38, "PWOPER_CRDBALINQ"}, {39, "PWOPER_INITIALIZ"},
      {40, "PWOPER_SETTLEMNT"}, {41, "PWOPER_PREAUTH"}, {42, "PWOPER_PREAUTVOID"}, {43, "PWOPER_CASHWDRWL"},
      {44, "PWOPER_LOCALMAINT"}, {45, "PWOPER_FINANCINQ"}, {46, "PWOPER_ADDRVERIF"}, {47, "PWOPER_SALEPRE"},
      {48, "PWOPER_LOYCREDIT"}, {49, "PWOPER_LOYCREDVOID"}, {50, "PWOPER_LOYDEBIT"}, {51, "PWOPER_LOYDEBVOID"},
      {52, "PWOPER_BILLPAYMENT"}, {53, "PWOPER_DOCPAYMENTQ"}, {54, "PWOPER_LOGON"}, {55, "PWOPER_SRCHPREAUTH"},
      {56, "PWOPER_ADDPREAUTH"}, {57, "PWOPER_VOID"}, {64, "PWOPER_STATISTICS"}, {65, "PWOPER_CARDPAYMENT"},
      {68, "PWOPER_CARDPAYMENTVOID"}, {69, "PWOPER_CASHWDRWLVOID"}, {70, "PWOPER_CARDUNLOCK"},
      {72, "PWOPER_UPDATEDCHIP"}, {73, "PWOPER_RPTPROMOTIONAL"}, {74, "PWOPER_SALESUMMARY"},
      {75, "PWOPER_STATISTICSAUTHORIZER"}, {76, "PWOPER_OTHERADMIN"}, {78, "PWOPER_BILLPAYMENTVOID"},
      {240, "PWOPER_TSTKEY"}, {241, "PWOPER_EXPORTLOGS"}, {250, "PWOPER_COMMONDATA"}, {251, "PWOPER_SHOWPDC"},
      {252, "PWOPER_VERSION"}, {253, "PWOPER_CONFIG"}, {254, "PWOPER_MAINTENANCE"}};
  return nomes;
}

// Prompts for data typed on the pinpad, numbered 1 to 14 without gaps; 0 and anything above 14
// come out as PWDPIN_ and the number.
const std::map<uint16_t, const char*>& NomesPWDPIN() {
  static const std::map<uint16_t, const char*> nomes = {
      {1, "PWDPIN_DIGITE_O_DDD"}, {2, "PWDPIN_REDIGITE_O_DDD"}, {3, "PWDPIN_DIGITE_O_TELEFONE"},
      {4, "PWDPIN_REDIGITE_O_TELEFONE"}, {5, "PWDPIN_DIGITE_DDD_TELEFONE"}, {6, "PWDPIN_REDIGITE_DDD_TELEFONE"},
      {7, "PWDPIN_DIGITE_O_CPF"}, {8, "PWDPIN_REDIGITE_O_CPF"}, {9, "PWDPIN_DIGITE_O_RG"},
      {10, "PWDPIN_REDIGITE_O_RG"}, {11, "PWDPIN_DIGITE_OS_4_ULTIMOS_DIGITOS"},
      {12, "PWDPIN_DIGITE_CODIGO_DE_SEGURANCA"}, {13, "PWDPIN_DIGITE_O_CNPJ"}, {14, "PWDPIN_REDIGITE_O_CNPJ"}};
  return nomes;
}

// Shared lookup for the tables keyed by code. K is deduced from both the table and the code, so
// the two must have the same integer type or the call does not compile.
template <class K>
std::string Nome(const std::map<K, const char*>& Tabela, K Codigo, const char* Prefixo) {
  // One search serves both the test and the read; indexing with [] is not possible on a constant
  // map and would add missing codes to a mutable one.
  const auto it = Tabela.find(Codigo);
  return it != Tabela.end() ? std::string(it->second) : Prefixo + std::to_string(Codigo);
}

}  // namespace

// ============================================================ names

std::string PWRETToString(int16_t iRET) {
  // Each run is tried by its distance from the code. For -2497 the first run gives 102, past its
  // end; the second gives 2, which is PWRET_MOREDATA.
  for (const TSequenciaNomes& s : NomesPWRET()) {
    // Computed as int, so the subtraction cannot overflow 16 bits; a code below the run gives a
    // negative index, which the next test rejects before the cast to size_t.
    const int indice = iRET - s.Inicio;
    if (indice >= 0 && indice < static_cast<int>(s.Nomes.size())) return s.Nomes[static_cast<size_t>(indice)];
  }
  // Codes between or outside the runs keep their sign: -401 gives "PWRET_-401".
  return "PWRET_" + std::to_string(iRET);
}

std::string PWINFOToString(uint16_t iINFO) { return Nome(NomesPWINFO(), iINFO, "PWINFO_"); }

// Tells a listed code from one for which PWINFOToString would just build a text from the number.
bool PWINFOTemNome(uint16_t iINFO) { return NomesPWINFO().count(iINFO) > 0; }

// An unlisted operation gives its number: 3 becomes "PWOPER_3".
std::string PWOPERToString(uint8_t iOPER) {
  const auto it = NomesPWOPER().find(iOPER);
  return it != NomesPWOPER().end() ? std::string(it->second) : "PWOPER_" + std::to_string(iOPER);
}

// The table is keyed by the PWCNF constants themselves, so a change of their values needs no
// change here; a new constant needs its own entry to be shown by name.
std::string PWCNFToString(uint32_t iCNF) {
  static const std::map<uint32_t, const char*> nomes = {
      {PWCNF_CNF_AUTO, "PWCNF_CNF_AUTO"},           {PWCNF_CNF_MANU_AUT, "PWCNF_CNF_MANU_AUT"},
      {PWCNF_REV_MANU_AUT, "PWCNF_REV_MANU_AUT"},   {PWCNF_REV_PRN_AUT, "PWCNF_REV_PRN_AUT"},
      {PWCNF_REV_DISP_AUT, "PWCNF_REV_DISP_AUT"},   {PWCNF_REV_COMM_AUT, "PWCNF_REV_COMM_AUT"},
      {PWCNF_REV_ABORT, "PWCNF_REV_ABORT"},         {PWCNF_REV_OTHER_AUT, "PWCNF_REV_OTHER_AUT"},
      {PWCNF_REV_PWR_AUT, "PWCNF_REV_PWR_AUT"},     {PWCNF_REV_FISC_AUT, "PWCNF_REV_FISC_AUT"}};
  return Nome(nomes, iCNF, "PWCNF_");
}

// The numbering has holes, such as 4, 7, 8 and 15, which come out as PWDAT_ and the number.
std::string PWDATToString(uint8_t bDAT) {
  static const std::map<uint8_t, const char*> nomes = {
      {1, "PWDAT_MENU"},      {2, "PWDAT_TYPED"},        {3, "PWDAT_CARDINF"},     {5, "PWDAT_PPENTRY"},
      {6, "PWDAT_PPENCPIN"},  {9, "PWDAT_CARDOFF"},      {10, "PWDAT_CARDONL"},    {11, "PWDAT_PPCONF"},
      {12, "PWDAT_BARCODE"},  {13, "PWDAT_PPREMCRD"},    {14, "PWDAT_PPGENCMD"},   {16, "PWDAT_PPDATAPOSCNF"},
      {17, "PWDAT_USERAUTH"}, {18, "PWDAT_DSPCHECKOUT"}, {19, "PWDAT_TSTKEY"},     {20, "PWDAT_DSPQRCODE"}};
  const auto it = nomes.find(bDAT);
  return it != nomes.end() ? std::string(it->second) : "PWDAT_" + std::to_string(bDAT);
}

std::string PWVALToString(uint8_t bVAL) {
  static const char* const nomes[] = {"PWVAL_Nenhuma", "PWVAL_NaoVazio", "PWVAL_Modulo10",      "PWVAL_CPF_CNPJ",
                                      "PWVAL_MMAA",    "PWVAL_DDMMAA",   "PWVAL_DuplaDigitacao"};
  // The limit 6 is the last index of the array above and must grow with it; a larger value would
  // otherwise read past the end.
  return bVAL <= 6 ? std::string(nomes[bVAL]) : "PWVAL_" + std::to_string(bVAL);
}

std::string PWTYPToString(uint8_t bTYP) {
  // Values 4 to 6 have no name and take the default branch, as do those above 7.
  switch (bTYP) {
    case 0: return "PWTYP_ReadOnly";
    case 1: return "PWTYP_Numerico";
    case 2: return "PWTYP_Alfabetico";
    case 3: return "PWTYP_AlfaNume";
    case 7: return "PWTYP_AlfaNumEsp";
    default: return "PWTYP_" + std::to_string(bTYP);
  }
}

std::string PWDPINToString(uint16_t iDPIN) { return Nome(NomesPWDPIN(), iDPIN, "PWDPIN_"); }

// ============================================================ currency, parameters, card

uint16_t MoedaToISO4217(uint8_t Moeda) {
  // 0, 1 and 2 are the real, the US dollar and the euro in ISO 4217. Other values are returned
  // unchanged, so a number outside these three is not rejected.
  switch (Moeda) {
    case 0: return 986;
    case 1: return 840;
    case 2: return 978;
    default: return Moeda;
  }
}

uint8_t ISO4217ToMoeda(uint16_t Codigo) {
  // The reverse of MoedaToISO4217 for its three listed currencies. Other codes keep just their low
  // eight bits, because the result is one byte: 32 stays 32, while 392 gives 136.
  switch (Codigo) {
    case 986: return 0;
    case 840: return 1;
    case 978: return 2;
    default: return static_cast<uint8_t>(Codigo & 0xFF);
  }
}

// Splits at the first equals sign, so a value may hold more of them: "a=b=c" gives "a" and "b=c".
// "a=" succeeds with an empty value, while "=x" and a text without the sign fail. Spaces are kept
// on both sides.
bool ParseKeyValue(const std::string& AKeyValueStr, std::string& AKey, std::string& AValue) {
  // Both outputs are emptied before the search, so a failed call leaves no old pair behind. For
  // the same reason the source text must not be the same string object as either output.
  AKey.clear();
  AValue.clear();
  const size_t p = AKeyValueStr.find('=');
  if (p == std::string::npos || p == 0) return false;
  AKey = AKeyValueStr.substr(0, p);
  AValue = AKeyValueStr.substr(p + 1);
  return true;
}

// Keeps the first six and last four characters: 4111111111111111 becomes 411111******1111. The
// content is not checked here, so callers that may hold something other than a card number go
// through MascararSeCartao or MascararCartoesNoTexto.
std::string MascararCartao(const std::string& Cartao) {
  const std::string digitos = Trim(Cartao);
  // With ten characters or fewer the six and the four would show the whole text, so it becomes
  // stars only. This also keeps the subtraction in the next line from wrapping below zero.
  if (digitos.size() <= 10) return std::string(digitos.size(), '*');
  return digitos.substr(0, 6) + std::string(digitos.size() - 10, '*') + digitos.substr(digitos.size() - 4);
}

namespace {

// 13 to 19 digits with the card numbers' check digit (Luhn): other long
// numbers pass.
bool EhNumeroDeCartao(std::string_view Digitos) {
  if (Digitos.size() < 13 || Digitos.size() > 19) return false;
  // The sum runs from the last digit leftwards, doubling every second one. For 4111111111111111
  // the eight plain digits give 8, the doubled ones give seven times 2 plus 8, and the total of 30
  // passes.
  int soma = 0;
  bool dobra = false;
  for (auto it = Digitos.rbegin(); it != Digitos.rend(); ++it, dobra = !dobra) {
    // Callers may pass a text that is not all digits, so a single other character ends the test
    // with false.
    if (*it < '0' || *it > '9') return false;
    int d = *it - '0';
    // Taking 9 from a two-digit product equals adding its digits: 7 doubles to 14 and counts as 5.
    // The doubling happens inside the condition, so d is already doubled when the comparison is
    // made.
    if (dobra && (d *= 2) > 9) d -= 9;
    soma += d;
  }
  return soma % 10 == 0;
}

// A plain range test, independent of the locale and fit for negative char values, which the
// standard isdigit does not accept.
bool Digito(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// For a field that holds one value. The number is tested without its outer spaces, and the masked
// result has lost them; a text that is not a card number comes back as it was, spaces included.
std::string MascararSeCartao(const std::string& Texto) {
  const std::string digitos = Trim(Texto);
  return EhNumeroDeCartao(digitos) ? MascararCartao(digitos) : Texto;
}

// For free text such as a log line. Runs of digits are cut out whole and tested one by one, and
// what lies between them is copied unchanged.
std::string MascararCartoesNoTexto(const std::string& Texto) {
  std::string r;
  // Masking a run of digits keeps its length, so the result is as long as the source and needs no
  // second allocation.
  r.reserve(Texto.size());
  for (size_t i = 0; i < Texto.size();) {
    if (!Digito(Texto[i])) {
      r += Texto[i++];
      continue;
    }
    // Starts on a digit, so the run has at least one character and the outer loop moves forward
    // when i jumps to fim.
    size_t fim = i;
    while (fim < Texto.size() && Digito(Texto[fim])) ++fim;
    // The run is tested at full length, never in slices: a 44-digit key is too long for a card
    // number and stays readable.
    const std::string digitos = Texto.substr(i, fim - i);
    r += EhNumeroDeCartao(digitos) ? MascararCartao(digitos) : digitos;
    i = fim;
  }
  return r;
}

// ============================================================ response mapping

namespace {

// A text value as the library wrote it: its escapes made bytes again and
// the ANSI bytes read as text.
std::string TextoLib(const TVexoInformacao& Info) { return AnsiToNativeString(Info.GetAsBinary()); }

// A text of four characters or fewer is returned whole, which also keeps the subtraction from
// going below zero.
std::string Ultimos4(const std::string& Texto) { return Texto.size() > 4 ? Texto.substr(Texto.size() - 4) : Texto; }

// The BIN: the first six characters, when they are digits.
std::string BINDe(const std::string& Texto) {
  // On a shorter text substr returns what there is, and the length test below then turns it into
  // an empty BIN. A number masked within its first six characters is refused by the digit test.
  const std::string prefixo = Texto.substr(0, 6);
  return prefixo.size() == 6 && StrIsNumber(prefixo) ? prefixo : "";
}

// Reads index 0 of the information, with the library's escapes and ANSI bytes converted. Receipts
// and messages go through here so that their line breaks and accents come out as text.
std::string ValorDe(TVexoTEFResp& AResp, uint16_t Info) { return TextoLib(AResp.LeInformacao(Info, 0)); }

// Looks for the line itself, not its value, so the callers can tell a missing answer from a line
// that is there.
bool TemValor(TVexoTEFResp& AResp, uint16_t Info) { return AResp.Conteudo.AchaLinha(Info, 0) >= 0; }

// Picks the text of the two receipt copies. Images are written only when there is text for them,
// so the caller must empty them first or an earlier receipt would remain.
void ConteudoToComprovantes(TVexoTEFResp& AResp) {
  std::string escolha = Trim(ValorDe(AResp, PWINFO_RCPTPRN));
  // "1" asks for the customer's copy, "2" for the merchant's and "3" for both. No choice counts as
  // both; any other value, such as "0", prints neither.
  if (escolha.empty()) escolha = "3";
  const bool viaCliente = escolha == "1" || escolha == "3";
  const bool viaEstabelecimento = escolha == "2" || escolha == "3";
  // The full receipt is the last resort for either copy when its own text is missing.
  const std::string completo = TemValor(AResp, PWINFO_RCPTFULL) ? ValorDe(AResp, PWINFO_RCPTFULL) : "";
  const auto valor = [&](uint16_t info) { return TemValor(AResp, info) ? ValorDe(AResp, info) : std::string(); };

  std::string estabelecimento;
  if (viaEstabelecimento) {
    estabelecimento = valor(PWINFO_RCPTMERCH);
    // Tested after trimming, so a merchant copy made of blanks also gives way to the full receipt.
    if (Trim(estabelecimento).empty()) estabelecimento = completo;
  }
  std::string cliente;
  if (viaCliente) {
    const std::string reduzida = valor(PWINFO_RCPTCHSHORT), normal = valor(PWINFO_RCPTCHOLDER);
    // ViaClienteReduzida sets the preference, not a demand: the short and the normal copy stand in
    // for each other before the full receipt is tried.
    cliente = AResp.ViaClienteReduzida ? reduzida : normal;
    if (cliente.empty()) cliente = AResp.ViaClienteReduzida ? normal : reduzida;
    if (cliente.empty()) cliente = completo;
  }
  if (!cliente.empty()) AResp.ImagemComprovante1aVia.SetText(cliente);
  if (!estabelecimento.empty()) AResp.ImagemComprovante2aVia.SetText(estabelecimento);
  // The count covers the longer copy, not the sum of both: 20 and 32 lines give 32.
  AResp.QtdLinhasComprovante = std::max(AResp.ImagemComprovante1aVia.Count(), AResp.ImagemComprovante2aVia.Count());
}

// Builds the instalment list from the stored lines and from ValorTotal, NSU and
// DataHoraTransacaoLocal, which must already be filled.
void ConteudoToParcelas(TVexoTEFResp& AResp) {
  // Emptied before the early return, so mapping the same response twice does not double the list
  // and a sale without instalments leaves none.
  AResp.Parcelas.Clear();
  // The clamp bounds the number of objects created below and turns a negative count into 0, which
  // ends the work before the division by QtdParcelas.
  AResp.QtdParcelas = std::clamp(AResp.LeInformacao(PWINFO_INSTALLMENTS, 0).GetAsInteger(), 0, CMaxParcelas);
  if (AResp.QtdParcelas <= 0) return;
  TDateTime vencimento = AResp.LeInformacao(PWINFO_INSTALLMDATE, 0).GetAsDate();
  // Without a first due date the first instalment falls 30 days after the local transaction date,
  // its time of day dropped.
  if (vencimento == 0) vencimento = IncDay(DateOf(AResp.DataHoraTransacaoLocal), 30);
  // Amounts in ten-thousandths, so that the instalments add up exactly; an
  // amount no payment reaches (ten billion) is not read, so none overflows.
  const auto dezMil = [](double v) {
    // Rounding matters because an amount like 33.33 has no exact binary form; it becomes exactly
    // 333300. A NaN fails the comparison and also gives 0, which the code below takes as an amount
    // not given.
    return std::fabs(v) < 1e10 ? static_cast<int64_t>(std::llround(v * 10000)) : int64_t{0};
  };
  int64_t regular = dezMil(AResp.LeInformacao(PWINFO_INSTALLMAMNT, 0).GetAsFloat());
  // The amount per instalment is derived from the total when the answer does not bring it; the
  // first one then follows the regular amount unless it has its own.
  if (regular == 0) regular = dezMil(RoundABNT(AResp.ValorTotal / AResp.QtdParcelas, -2, 0.00001));
  int64_t primeira = dezMil(AResp.LeInformacao(PWINFO_INSTALLM1AMT, 0).GetAsFloat());
  if (primeira == 0) primeira = regular;
  int64_t saldo = dezMil(AResp.ValorTotal);
  for (int k = 1; k <= AResp.QtdParcelas; ++k) {
    // The last instalment takes what is left, and is tested first so that a single instalment gets
    // the whole total. For 100.00 in three of 33.33, saldo goes from 1000000 to 333400, and the
    // last one is 33.34.
    const int64_t valor = k == AResp.QtdParcelas ? saldo : k == 1 ? primeira : regular;
    auto* parcela = new TVexoTEFRespParcela;
    parcela->Vencimento = vencimento;
    parcela->Valor = static_cast<double>(valor) / 10000.0;
    parcela->NSUParcela = AResp.NSU;
    AResp.Parcelas.Add(parcela);
    // Due dates advance by 30 days, not by calendar month: January 10 is followed by February 9.
    vencimento = IncDay(vencimento, 30);
    // Subtracted after use, so saldo holds the amount still open when the next instalment is
    // reached.
    saldo -= valor;
  }
}

}  // namespace

// Fills the properties from the lines in Conteudo. Lines are handled in stored order, so what
// depends on more than one line is either written to work in any order or left until after the
// loop.
void ConteudoToPropertyPayGoWeb(TVexoTEFResp& AResp) {
  AResp.ImagemComprovante1aVia.Clear();
  AResp.ImagemComprovante2aVia.Clear();
  AResp.Debito = AResp.Credito = AResp.Digitado = false;
  // The fee and the cancelled transaction's date are built by addition in the loop, so they must
  // start from zero or a second mapping would add to the first.
  AResp.TaxaServico = 0;
  AResp.DataHoraTransacaoCancelada = 0;

  for (int i = 0; i < AResp.Conteudo.Count(); ++i) {
    TVexoTEFLinha& linha = AResp.Conteudo.Linha(i);
    const TVexoInformacao& info = linha.Informacao();
    // The plain text suits codes and numbers; names that may carry accents are read through
    // TextoLib in their own cases.
    const std::string texto = info.GetAsString();
    switch (linha.Identificacao()) {
      case PWINFO_POSID: AResp.SerialPOS = texto; break;
      case PWINFO_TOTAMNT: AResp.ValorTotal = info.GetAsFloat(); break;
      case PWINFO_CURRENCY: AResp.Moeda = ISO4217ToMoeda(static_cast<uint16_t>(info.GetAsInteger())); break;
      case PWINFO_FISCALREF: AResp.DocumentoVinculado = texto; break;
      case PWINFO_CARDTYPE:
        // 1 marks credit and 2 debit; any other type leaves both flags false.
        AResp.Credito = info.GetAsInteger() == 1;
        AResp.Debito = info.GetAsInteger() == 2;
        break;
      case PWINFO_DATETIME: AResp.DataHoraTransacaoLocal = info.GetAsTimeStampSQL(); break;
      case PWINFO_REQNUM:
        // The request number is kept both as a number and as text, since the text form preserves
        // leading zeros.
        AResp.NumeroLoteTransacao = info.GetAsInt64();
        AResp.NSU_TEF = texto;
        break;
      case PWINFO_AUTHSYST: {
        AResp.Rede = texto;
        // A blank network is still stored in Rede but not searched for in the table; this break
        // leaves the switch, not just the block.
        if (Trim(texto).empty()) break;
        // A network not found in the table leaves the fiscal fields as they are. When found, its
        // name fills the card brand only if none is set, and a later PWINFO_CARDNAMESTD replaces
        // it.
        if (const TVexoTEFPayGoRede* rede = TabelaRedes().FindPGWeb(texto)) {
          if (AResp.NFCeSAT.Bandeira.empty()) AResp.NFCeSAT.Bandeira = rede->NomePGWeb;
          AResp.NFCeSAT.CNPJCredenciadora = rede->CNPJ;
          AResp.NFCeSAT.CodCredenciadora = IntToStrZero(rede->CodSATCFe, 3);
        }
        break;
      }
      case PWINFO_VIRTMERCH: AResp.Estabelecimento = texto; break;
      case PWINFO_FINTYPE:
        // 2 and 4 are instalments, financed by the card administrator or by the store; 8 is a
        // post-dated sale and 16 another kind. The rest, an unreadable value included, counts as
        // paid at once.
        switch (info.GetAsInteger()) {
          case 2: AResp.ParceladoPor = parcADM; AResp.TipoOperacao = opParcelado; break;
          case 4: AResp.ParceladoPor = parcLoja; AResp.TipoOperacao = opParcelado; break;
          case 8: AResp.ParceladoPor = parcNenhum; AResp.TipoOperacao = opPreDatado; break;
          case 16: AResp.ParceladoPor = parcNenhum; AResp.TipoOperacao = opOutras; break;
          default: AResp.ParceladoPor = parcNenhum; AResp.TipoOperacao = opAvista; break;
        }
        break;
      // Stored for any kind of sale at this point, because the line with the kind may come later;
      // the check after the loop removes it where it does not apply.
      case PWINFO_INSTALLMDATE: AResp.DataPreDatado = info.GetAsDate(); break;
      case PWINFO_CNFREQ: AResp.Confirmar = Trim(texto) == "1"; break;
      case PWINFO_AUTLOCREF: AResp.Finalizacao = texto; break;
      case PWINFO_AUTEXTREF:
        // One reference serves three properties; NSU is also copied into each instalment
        // afterwards.
        AResp.NSU = texto;
        AResp.CodigoPSP = texto;
        AResp.NFCeSAT.Autorizacao = texto;
        break;
      case PWINFO_AUTHCODE: AResp.CodigoAutorizacaoTransacao = texto; break;
      case PWINFO_AUTDATETIME: AResp.DataHoraTransacaoHost = info.GetAsTimeStampSQL(); break;
      case PWINFO_DISCOUNTAMT: AResp.Desconto = info.GetAsFloat(); break;
      case PWINFO_CASHBACKAMT: AResp.Saque = info.GetAsFloat(); break;
      case PWINFO_CARDNAME:
        AResp.CodigoBandeiraPadrao = TextoLib(info);
        if (AResp.NFCeSAT.Bandeira.empty()) AResp.NFCeSAT.Bandeira = TextoLib(info);
        break;
      case PWINFO_BOARDINGTAX:
      // Boarding tax and tip share one property: 3.00 and 5.00 give 8.00, whichever comes first.
      case PWINFO_TIPAMOUNT: AResp.TaxaServico += info.GetAsFloat(); break;
      // The date and the time come in separate lines. A TDateTime holds days in its whole part and
      // the time in its fraction, so adding the two gives the full moment in either order.
      case PWINFO_TRNORIGDATE: AResp.DataHoraTransacaoCancelada += info.GetAsDate(); break;
      case PWINFO_TRNORIGNSU: AResp.NSUTransacaoCancelada = texto; break;
      case PWINFO_TRNORIGAMNT: AResp.ValorOriginal = info.GetAsFloat(); break;
      case PWINFO_TRNORIGTIME: AResp.DataHoraTransacaoCancelada += info.GetAsTime(); break;
      case PWINFO_CARDENTMODE: AResp.Digitado = info.GetAsInteger() == 1 || info.GetAsInteger() == 256; break;
      case PWINFO_CARDFULLPAN:
      case PWINFO_DEFAULTCARDPARCPAN:
        // Only the BIN and the last four digits are ever kept.
        AResp.BIN = BINDe(Trim(texto));
        // Overwrites digits that PWINFO_CARDPARCPAN may have set, while that case writes only into
        // an empty property; the digits taken here therefore win in either order.
        AResp.NFCeSAT.UltimosQuatroDigitos = Ultimos4(Trim(texto));
        break;
      case PWINFO_CARDEXPDATE: AResp.NFCeSAT.DataExpiracao = texto; break;
      case PWINFO_CARDNAMESTD:
        // The standard brand name also replaces a brand taken from the network or from
        // PWINFO_CARDNAME, which fill the property only while it is empty.
        AResp.NomeAdministradora = TextoLib(info);
        AResp.NFCeSAT.Bandeira = TextoLib(info);
        break;
      case PWINFO_CARDPARCPAN:
        if (AResp.NFCeSAT.UltimosQuatroDigitos.empty()) AResp.NFCeSAT.UltimosQuatroDigitos = Ultimos4(Trim(texto));
        break;
      case PWINFO_CHOLDERNAME: AResp.NFCeSAT.DonoCartao = TextoLib(info); break;
      case PWINFO_AUTHPOSQRCODE: AResp.QRCode = texto; break;
      // Lines without a case here are passed on to the response's own handling of internal types.
      default: AResp.ProcessarTipoInterno(linha); break;
    }
  }

  // Receipts come after the loop because their choice depends on several lines at once, and the
  // instalments because they need properties the loop fills.
  ConteudoToComprovantes(AResp);
  ConteudoToParcelas(AResp);
  if (AResp.TipoOperacao != opPreDatado) AResp.DataPreDatado = 0;
  // Approved only when the engine's final code is there and is PWRET_OK.
  AResp.Sucesso = TemValor(AResp, 0) && StrToIntDef(Trim(AResp.LeInformacao(0, 0).GetAsString()), -1) == PWRET_OK;
  // The message comes from a different line for an approved and for a refused transaction. If it
  // is blank, both get the same fixed text, so the outcome must be read from Sucesso, not from the
  // message. One leading carriage return is dropped; later ones stay as line breaks.
  std::string texto = ValorDe(AResp, AResp.Sucesso ? PWINFO_RESULTMSG : PWINFO_CNCDSPMSG);
  if (Trim(texto).empty())
    texto = "TRANSACAO FINALIZADA";
  else if (texto.front() == '\r')
    texto.erase(0, 1);
  AResp.TextoEspecialOperador = texto;
}

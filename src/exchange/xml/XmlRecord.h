/*
 * Holds one registry as plain text fields nested the way the two XML files nest them. Struct_XML
 * owns the handle, the account and the list of records; each record owns a patient and a case, and
 * the case owns its stays with their own lists. Every repeated element sits in an XmlList, where
 * Count, not the item storage, decides how many entries the writers emit. All types compare member
 * by member through defaulted operator==, so two registries are equal only when every text, flag
 * and list matches, including list storage beyond Count.
 */
#pragma once
// The registry of one account in memory, as the texts the XML pair carries:
// the two file headers, the account and one record per case. Plain value
// types; every field that carries an XML element is named after it.

#include <QList>
#include <QString>

#include <array>

namespace taven {

// A list of the registry: the users walk the first Count entries (a data file
// read may leave Items longer than Count).
template <typename T>
struct XmlList {
    // SetSize replaces this wholesale; entries past Count are kept but never written.
    QList<T> Items;
    // May be larger or smaller than Items.size(); Walked() reconciles the two.
    qint32 Count = 0;

    // Discards the old entries, makes n default ones and keeps n as Count even when it is
    // negative. For example, SetSize(-3) leaves Items empty and Count at -3, so Walked() returns
    // -3 and every walking loop runs zero times.
    void SetSize(qint32 n)
    {
        Items = QList<T>(n < 0 ? 0 : n);
        Count = n;
    }
    // The entries the users walk: the first Count that exist.
    qint32 Walked() const { return Count < Items.size() ? Count : qint32(Items.size()); }

    // Compares Items as well as Count, so two lists with the same walked entries but different
    // extra storage are unequal.
    bool operator==(const XmlList&) const = default;
};

// Ten reliability slots (DOST, DOST_P), each a text of at most nine characters.
inline constexpr int DostSlotCount = 10;
// The persons writer cuts each DOST and DOST_P slot to this many characters with left(), so an
// eleven-character slot loses its last two.
inline constexpr int DostSlotLength = 9;
using Struct_XML_DOST = std::array<QString, DostSlotCount>;

// VersionForData goes to the data file's ZGLV VERSION and VersionForL to the persons file's.
// FileName is FILENAME in the data file and FILENAME1 in the persons file, where PersonFileName is
// FILENAME.
struct Struct_XML_Handle {
    QString VersionForL;
    QString VersionForData;
    QString Data;
    QString FileName;
    QString PersonFileName;
    QString VersionTag;

    bool operator==(const Struct_XML_Handle&) const = default;
};

// The data writer emits the first ten fields; it does not write SANK_MEK, SANK_MEE or SANK_EKMP.
struct Struct_XML_SCHET {
    QString CODE;
    QString CODE_MO;
    QString YEAR;
    QString MONTH;
    QString NSCHET;
    QString DSCHET;
    QString PLAT;
    QString SUMMAV;
    QString COMMENTS;
    QString SUMMAP;
    QString SANK_MEK;
    QString SANK_MEE;
    QString SANK_EKMP;

    bool operator==(const Struct_XML_SCHET&) const = default;
};

// One struct feeds both files: pacient() writes its data-file part and pers() writes its persons
// part, one PERS for each walked ZAP.
struct Struct_XML_PACIENT {
    // What the data file's PACIENT carries.
    QString ID_PAC;
    QString VPOLIS;
    QString SPOLIS;
    QString NPOLIS;
    QString ST_OKATO;
    QString SMO;
    QString SMO_OGRN;
    QString SMO_OK;
    QString SMO_NAM;
    QString INV;
    QString MSE;
    QString NOVOR;
    QString VNOV_D;
    QString SOCIUM;
    // What the persons file's PERS carries.
    QString FAM;
    QString IM;
    QString OT;
    QString W;
    QString DR;
    Struct_XML_DOST DOST;
    QString TEL;
    QString STAT_P;
    QString FAM_P;
    QString IM_P;
    QString OT_P;
    QString W_P;
    QString DR_P;
    Struct_XML_DOST DOST_P;
    QString MR;
    QString DOCTYPE;
    QString DOCSER;
    QString DOCNUM;
    QString DOCDATE;
    QString DOCORG;
    QString SNILS;
    QString OKATOG;
    QString OKATOP;
    QString COMENTP;

    bool operator==(const Struct_XML_PACIENT&) const = default;
};

// NAPR entries are written only in the SL of T and C files.
struct Struct_XML_NAPR {
    QString NAPR_DATE;
    QString NAPR_MO;
    QString NAPR_V;
    QString MET_ISSL;
    QString NAPR_USL;

    bool operator==(const Struct_XML_NAPR&) const = default;
};
using Struct_XML_NAPR_LIST = XmlList<Struct_XML_NAPR>;

// The writer does not read Absent; it leaves CONS out only when PR_CONS and DT_CONS are both
// empty.
struct Struct_XML_CONS {
    bool Absent = false; // set by the data file reader: the stay has no CONS
    QString PR_CONS;
    QString DT_CONS;

    bool operator==(const Struct_XML_CONS&) const = default;
};

struct Struct_XML_B_DIAG {
    QString DIAG_DATE;
    QString DIAG_TIP;
    QString DIAG_CODE;
    QString DIAG_RSLT;
    QString REC_RSLT;

    bool operator==(const Struct_XML_B_DIAG&) const = default;
};
using Struct_XML_B_DIAG_LIST = XmlList<Struct_XML_B_DIAG>;

struct Struct_XML_B_PROT {
    QString PROT;
    QString D_PROT;

    bool operator==(const Struct_XML_B_PROT&) const = default;
};
using Struct_XML_B_PROT_LIST = XmlList<Struct_XML_B_PROT>;

using Struct_XML_LEK_PR_DATE_INJ_LIST = XmlList<QString>;

// REGNUM is padded to six characters on writing, and each walked DATE_INJ becomes its own
// mandatory element.
struct Struct_XML_LEK_PR {
    QString REGNUM;
    QString CODE_SH;
    Struct_XML_LEK_PR_DATE_INJ_LIST DATE_INJ;

    bool operator==(const Struct_XML_LEK_PR&) const = default;
};
using Struct_XML_LEK_PR_LIST = XmlList<Struct_XML_LEK_PR>;

struct Struct_XML_ONK_USL {
    QString USL_TIP;
    QString HIR_TIP;
    QString LEK_TIP_L;
    QString LEK_TIP_V;
    Struct_XML_LEK_PR_LIST LEK_PR;
    QString PPTR;
    QString LUCH_TIP;

    bool operator==(const Struct_XML_ONK_USL&) const = default;
};
using Struct_XML_ONK_USL_LIST = XmlList<Struct_XML_ONK_USL>;

// ONK_SL appears only in the SL of T and C files, and not at all when Absent is set.
struct Struct_XML_ONK_SL {
    bool Absent = false; // no ONK_SL for the stay: the writer leaves it out
    QString DS1_T;
    QString STAD;
    QString ONK_T;
    QString ONK_N;
    QString ONK_M;
    QString MTSTZ;
    QString SOD;
    QString K_FR;
    QString WEI;
    QString HEI;
    QString BSA;
    Struct_XML_B_DIAG_LIST B_DIAG;
    Struct_XML_B_PROT_LIST B_PROT;
    Struct_XML_ONK_USL_LIST ONK_USL;

    bool operator==(const Struct_XML_ONK_SL&) const = default;
};

// Kept for the record's shape; nothing fills or writes it.
struct Struct_XML_SL_KOEF {
    QString Code;
    QString Value;

    bool operator==(const Struct_XML_SL_KOEF&) const = default;
};

// KSG_KPG entries are written only for H and C files, and SL_KOEF is not among the texts written.
struct Struct_XML_KSG_KPG {
    QString N_KSG;
    QString VER_KSG;
    QString KSG_PG;
    QString N_KPG;
    QString KOEF_Z;
    QString KOEF_UP;
    QString BZTSZ;
    QString KOEF_D;
    QString KOEF_U;
    QString CRIT;
    QString SL_K;
    QString IT_SL;
    Struct_XML_SL_KOEF SL_KOEF;
    QString NPN;

    bool operator==(const Struct_XML_KSG_KPG&) const = default;
};
using Struct_XML_KSG_KPG_LIST = XmlList<Struct_XML_KSG_KPG>;

// An empty SUMV_USL is written as "0".
struct Struct_XML_USL {
    QString IDSERV;
    QString LPU;
    QString LPU_1;
    QString PODR;
    QString PROFIL;
    QString VID_VME;
    QString DET;
    QString DATE_IN;
    QString DATE_OUT;
    QString DS;
    QString CODE_USL;
    QString KOL_USL;
    QString TARIF;
    QString SUMV_USL;
    QString PRVS;
    QString CODE_MD;
    QString NPL;
    QString COMENTU;

    bool operator==(const Struct_XML_USL&) const = default;
};
using Struct_XML_USL_LIST = XmlList<Struct_XML_USL>;

using Struct_XML_DS2_LIST = XmlList<QString>;

// Which of these reach the file depends on the file type's SL order in the writer. CODE_MES1 keeps
// its value there only when it equals the writer's fixed code.
struct Struct_XML_SL {
    qint32 SL_ID = 0;
    QString VID_HMP;
    QString METOD_HMP;
    QString LPU_1;
    QString PODR;
    QString PROFIL;
    QString PROFIL_K;
    QString BED_PROF;
    QString DET;
    QString TAL_D;
    QString TAL_NUM;
    QString TAL_P;
    QString P_CEL;
    QString NHISTORY;
    QString P_PER;
    QString DATE_1;
    QString DATE_2;
    QString KD;
    QString DS0;
    QString DS1;
    // Each walked entry becomes its own DS2 element.
    Struct_XML_DS2_LIST DS2;
    QString DS3;
    QString C_ZAB;
    QString DS_ONK;
    QString DN;
    QString CODE_MES1;
    QString CODE_MES2;
    Struct_XML_NAPR_LIST NAPR;
    Struct_XML_CONS CONS;
    Struct_XML_ONK_SL ONK_SL;
    Struct_XML_KSG_KPG_LIST KSG_KPG;
    QString REAB;
    QString PRVS;
    QString VERS_SPEC;
    QString IDDOKT;
    QString ED_COL;
    QString TARIF;
    QString SUM_M;
    Struct_XML_USL_LIST USL;
    QString COMENTSL;

    bool operator==(const Struct_XML_SL&) const = default;
};
using Struct_XML_SL_LIST = XmlList<Struct_XML_SL>;

// A sanction: kept for the record's shape; nothing fills, reads or writes it.
struct Struct_XML_SANK {
    QString S_CODE;
    QString S_SUM;
    QString S_TIP;
    QString SL_ID;
    QString S_OSN;
    QString DATE_ACT;
    QString NUM_ACT;
    QString CODE_EXP;
    QString S_COM;
    QString S_IST;

    bool operator==(const Struct_XML_SANK&) const = default;
};

// VB_P is written only for H and C files, and the stays go between OS_SLUCH and IDSP.
struct Struct_XML_Z_SL {
    QString IDCASE;
    QString USL_OK;
    QString VIDPOM;
    QString FOR_POM;
    QString NPR_MO;
    QString NPR_DATE;
    QString LPU;
    QString DATE_Z_1;
    QString DATE_Z_2;
    QString KD_Z;
    QString VNOV_M;
    QString RSLT;
    QString ISHOD;
    QString OS_SLUCH;
    QString VB_P;
    Struct_XML_SL_LIST SL;
    QString IDSP;
    QString SUMV;
    QString OPLATA;
    QString SUMP;
    Struct_XML_SANK SANK;
    QString SANK_IT;
    QString CARETYPE;
    QString PR_M;
    QString DATE_TR;
    QString VID_TR;
    QString LPU_PRIK;
    QString SOCIAL_C;
    QString ID_RECORD;
    QString HOSP_EXTR;
    QString DISEASE_H;
    QString REPEAT;
    QString DIRECT;
    QString OTKAZ;

    bool operator==(const Struct_XML_Z_SL&) const = default;
};

// N_ZAP and Z_SL.IDCASE label every log line raised while this record is written.
struct Struct_XML_ZAP {
    qint32 N_ZAP = 0;
    QString PR_NOV;
    Struct_XML_PACIENT PACIENT;
    Struct_XML_Z_SL Z_SL;

    bool operator==(const Struct_XML_ZAP&) const = default;
};
using Struct_XML_ZAP_LIST = XmlList<Struct_XML_ZAP>;

struct Struct_XML {
    Struct_XML_Handle Handle;
    Struct_XML_SCHET SCHET;
    // The data writer emits SD_Z as ZAPS.Walked(), the number of ZAP it actually writes.
    Struct_XML_ZAP_LIST ZAPS; // Count is SD_Z

    bool operator==(const Struct_XML&) const = default;
};

} // namespace taven

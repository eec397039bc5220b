-- Oncology data of a movement. Every table carries the oncology key of the
-- movement (PACMOV.ONK_SL_LIST, drawn from GEN_ONK): ONK_SL.ID, ID_POLY
-- elsewhere. The four older lists keep ID_POLY, codes and dates as text
-- ("dd.mm.yyyy"). No keys: nothing deletes these rows with their movement.

-- The oncology case header of a movement (reason, stage, T, N, M, dose).
CREATE TABLE ONK_SL (
  ID            INTEGER,
  DS1_T         INTEGER,
  STAD          INTEGER,
  ONK_T         INTEGER,
  ONK_N         INTEGER,
  ONK_M         INTEGER,
  MTSTZ         INTEGER,
  B_DIAG_LIST   INTEGER,
  B_PROT        INTEGER,
  SOD           DOUBLE PRECISION
);

-- A histology result (sign STATUS, result ID_R_M) with the date the material
-- was taken.
CREATE TABLE DIAG_RSLT_MOV (
  ID_R_M        VARCHAR(10),
  STATUS        VARCHAR(10),
  ID_POLY       VARCHAR(10),
  DIAG_DATE     VARCHAR(10)
);

-- An immunohistochemistry marker (ID_IGH) with its result (STATUS) and date.
CREATE TABLE DIAG_CODE_MOV (
  ID_IGH        VARCHAR(10),
  STATUS        VARCHAR(10),
  ID_POLY       VARCHAR(10),
  DIAG_DATE     VARCHAR(10)
);

-- A contraindication or refusal (ID_PROT) with the date it was registered.
CREATE TABLE PROT_MOV (
  ID_PROT       VARCHAR(10),
  DATA          VARCHAR(10),
  ID_POLY       VARCHAR(10)
);

-- A consilium: its purpose (ID_CONS) and date; NPP, NPPD are the record
-- numbers of a row taken from the DBF exchange set.
CREATE TABLE CONS_MOV (
  ID_CONS       VARCHAR(10),
  STATUS        VARCHAR(10),
  ID_POLY       VARCHAR(10),
  DATA_CONS     VARCHAR(10),
  NPP           INTEGER,
  NPPD          INTEGER
);

-- A referral issued for a movement (ID numbers them within ID_POLY), with the
-- suspicion-of-cancer mark POD_ZNO.
CREATE TABLE ZNO_PODOZRENIE (
  ID_POLY       INTEGER,
  NPP           INTEGER,
  NPPD          INTEGER,
  ID            INTEGER,
  NAPR_DATE     DATE,
  NAPR_V        INTEGER,
  MET_ISSL      INTEGER,
  NAPR_USL      VARCHAR(30),
  PR_CONS       INTEGER,
  NAPR_MO       INTEGER,
  POD_ZNO       INTEGER
);

-- A treatment service of a movement's oncology case (ID numbers them within
-- ID_POLY): kind, sub-types, fractions, weight, height, body surface.
CREATE TABLE ZNO_LECHENIE (
  ID_POLY       INTEGER,
  ID            INTEGER,
  TIP_USL       INTEGER,
  HIR_TIP       INTEGER,
  LEK_TIP_L     INTEGER,
  LEK_TIP_V     INTEGER,
  LUCH_TIP      INTEGER,
  NESPEC_LECH   INTEGER,
  USL_TIP       INTEGER,
  NPP           INTEGER,
  NPPD          INTEGER,
  PPTR          INTEGER,
  K_FR          INTEGER,
  WEI           VARCHAR(10),
  HEI           INTEGER,
  BSA           VARCHAR(10)
);

-- A drug injection of a treatment service (ID_POLY, ID_ONK_USL = ZNO_LECHENIE.ID),
-- ID numbering the injections of the service.
CREATE TABLE ZNO_LEK_PR (
  ID_POLY       INTEGER,
  ID_ONK_USL    INTEGER,
  ID            INTEGER,
  DATE_INJ      DATE,
  REGNUM        VARCHAR(100),
  CODE_SH       VARCHAR(20),
  COD_MARK      VARCHAR(100),
  ED_IZM        VARCHAR(3),
  DOSE_INJ      DOUBLE PRECISION,
  METHOD_INJ    VARCHAR(3),
  COL_INJ       INTEGER,
  NPP           INTEGER,
  NPPD          INTEGER
);

COMMIT;

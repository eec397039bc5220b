-- Case tables: the case header, its movements, its out-of-region row and the
-- lists that hang on a movement (operations with their details, further
-- diagnoses), with the generators that number them.
-- Database: Firebird 3, dialect 3, default character set WIN1251.
-- Text widths are those the start-up upgrade checks for, so that it finds
-- nothing to widen, add or re-type on a new database.

-- A treated case: the patient, policy, documents, address and the case header
-- with its summary columns, KSG, validation code, account link and cost.
CREATE TABLE PACIENT (
  LPU           VARCHAR(3) NOT NULL,
  INDEF         INTEGER NOT NULL,
  NIB           VARCHAR(50),
  SUR_NAME      VARCHAR(60),
  FIRST_NAME    VARCHAR(40),
  LAST_NAME     VARCHAR(40),
  DOCTYPE       SMALLINT,
  SERIA         VARCHAR(15),
  NUMBER        VARCHAR(15),
  COMPANY       SMALLINT,
  NDOG          VARCHAR(12),
  PSERIA        VARCHAR(10),
  PNUMBER       VARCHAR(10),
  SEX           SMALLINT,
  BDATE         DATE,
  PEOPLE        SMALLINT,
  SOCIUM        SMALLINT,
  POST_IDX      VARCHAR(6),
  RAION         VARCHAR(150),
  PLACE         VARCHAR(150),
  STREET        VARCHAR(150),
  HOME          VARCHAR(5),
  ROOM          VARCHAR(5),
  KORP          VARCHAR(5),
  KOD_PLACE     INTEGER,
  KOD_STREET    INTEGER,
  DIRECT        SMALLINT,
  LPU_HOME      VARCHAR(3),
  LPU_DIRECT    VARCHAR(6),
  DELIVERY      SMALLINT,
  HOSPIT        SMALLINT,
  DIRECT_ID     SMALLINT,
  DISEASEH      SMALLINT,
  INSUR_C       SMALLINT,
  KONTING       INTEGER,
  PAYTYPE_ID    SMALLINT,
  ANONYM_ID     SMALLINT,
  PASPORTTYPE   SMALLINT,
  DOCDATE       DATE,
  DOCORG        VARCHAR(250),
  OUT_DATE      DATE,
  IN_DATE       DATE,
  OUT_PROF      VARCHAR(3),
  OUT_MES       VARCHAR(7),
  OUT_OTDEL     VARCHAR(3),
  OUT_MKB       VARCHAR(10),
  OUT_KDFACT    INTEGER,
  EFFECT        SMALLINT,
  RESULT        SMALLINT,
  REZOBR        INTEGER,
  ISHOD         INTEGER,
  OTKAZ         INTEGER,
  PR_M          INTEGER,
  DATE_TR       DATE,
  VID_TR        INTEGER,
  FORM_POM      SMALLINT,
  NPR_DATE      DATE,
  TAL_D         DATE,
  TAL_P         DATE,
  TAL_NUM       VARCHAR(20),
  VMP           VARCHAR(3),
  MES_FED       VARCHAR(7),
  KSG           VARCHAR(20) DEFAULT '0',
  KSG2          VARCHAR(20) DEFAULT '0',
  SUMMA         DOUBLE PRECISION,
  SUMMA_12      DOUBLE PRECISION,
  SUMMAF        DOUBLE PRECISION,
  ACCOUNT       INTEGER,
  AC_DATE       DATE,
  PRIZ_ZNO      INTEGER,
  OS_SLUCH      INTEGER,
  NOVOR         INTEGER,
  BIRTHWEIGHT   INTEGER DEFAULT 0,
  PORAKTANT_A   SMALLINT DEFAULT 0,
  KANAK         SMALLINT DEFAULT 0,
  GERIA         INTEGER DEFAULT 0,
  IMMUNO        INTEGER,
  POST          INTEGER,
  AMICROB       INTEGER,
  KONS_GER      INTEGER,
  REAB          INTEGER,
  CRIT_SOP      INTEGER,
  SHRM          VARCHAR(10),
  CONSTRAINT PACIENTPRIMARYKEY1 PRIMARY KEY (LPU, INDEF)
);

-- A movement of a case: one stay in one department under one bed profile,
-- with its dates, diagnosis, MES code, bed days, money parts and the keys of
-- its operation, diagnosis and oncology lists.
CREATE TABLE PACMOV (
  LPU           VARCHAR(3) NOT NULL,
  INDEF         INTEGER NOT NULL,
  PK            INTEGER NOT NULL,
  ID            INTEGER,
  PROF          VARCHAR(3) NOT NULL,
  DATE_IN       DATE NOT NULL,
  DATE_OUT      DATE,
  MESL          VARCHAR(7),
  MKB           VARCHAR(11),
  KDFACT        SMALLINT,
  UKMP          DOUBLE PRECISION,
  DR_CODE       VARCHAR(5),
  KOD_SPEC      VARCHAR(9),
  PRVS          INTEGER,
  PROFIL        INTEGER,
  OTDELENIE     VARCHAR(20),
  OPER          SMALLINT,
  NOMK_ID       VARCHAR(50),
  TIPE          SMALLINT,
  VR            SMALLINT,
  PERV          SMALLINT,
  C_ZAB         INTEGER,
  DS_ONK        INTEGER,
  SH            VARCHAR(10),
  VID_HMP       VARCHAR(15),
  METOD_HMP     INTEGER,
  HGR           VARCHAR(10),
  IDMODP        VARCHAR(10),
  ST1           DOUBLE PRECISION,
  ST2           DOUBLE PRECISION,
  ST9           DOUBLE PRECISION,
  ST10          DOUBLE PRECISION,
  ST12          DOUBLE PRECISION,
  ST14          DOUBLE PRECISION,
  ST16          DOUBLE PRECISION,
  STF1          DOUBLE PRECISION,
  STF2          DOUBLE PRECISION,
  STF9          DOUBLE PRECISION,
  STF10         DOUBLE PRECISION,
  STF14         DOUBLE PRECISION,
  SUMMA         DOUBLE PRECISION,
  SUMMA_12      DOUBLE PRECISION,
  OPER_LIST_ID  INTEGER,
  MKB_LIST_ID   INTEGER,
  ONK_SL_LIST   INTEGER,
  CONSTRAINT PK_PACMOV PRIMARY KEY (INDEF, LPU, PROF, DATE_IN, PK)
);

-- The out-of-region row of a case (at most one): insurer outside the
-- region, policy, representative and special-case data.
CREATE TABLE PACINO (
  LPU           VARCHAR(3) NOT NULL,
  INDEF         INTEGER NOT NULL,
  COMPANY       VARCHAR(100),
  COMP_PLACE    VARCHAR(32),
  OGRN_SMO      VARCHAR(15),
  TERR          SMALLINT,
  TERR_REG      INTEGER,
  VPOLIS        SMALLINT,
  P_BEGIN       DATE,
  P_END         DATE,
  WORKPL        VARCHAR(150),
  POST          VARCHAR(15),
  GRAJD         VARCHAR(3),
  OS_SL         VARCHAR(4),
  STATUS_P      INTEGER,
  FIO           VARCHAR(80),
  FAM_P         VARCHAR(100),
  IM_P          VARCHAR(100),
  OT_P          VARCHAR(100),
  W_P           SMALLINT,
  DR_P          DATE,
  MR            VARCHAR(100),
  SNILS         VARCHAR(14),
  OKATOG        VARCHAR(11),
  OKATOP        VARCHAR(11),
  VIDPOM        SMALLINT,
  PROFIL        INTEGER,
  PRVS          INTEGER,
  CONSTRAINT PACINOPRIMARYKEY1 PRIMARY KEY (LPU, INDEF)
);

-- An operation or service of a movement; ID is the list key held by
-- PACMOV.OPER_LIST_ID, NPP_OPER numbers the records of the list.
CREATE TABLE OPERLIST (
  ID            INTEGER NOT NULL,
  NOMK_ID       VARCHAR(50) NOT NULL,
  DATA_OPER     DATE,
  PR_CONS       INTEGER,
  USL_TIP       INTEGER,
  HIR_TIP       INTEGER,
  LEK_TIP_L     INTEGER,
  LEK_TIP_V     INTEGER,
  LUCH_TIP      INTEGER,
  NPP_OPER      INTEGER,
  PROFIL        INTEGER,
  PRVS          INTEGER
);

-- A medical device implanted during an operation record (ID, NPP_OPER).
CREATE TABLE MED_DEV (
  ID            INTEGER,
  NPP_OPER      INTEGER,
  NPP           INTEGER,
  DATE_MED      DATE,
  CODE_MEDDEV   INTEGER,
  NUMBER_SER    VARCHAR(100)
);

-- A service of the MES given within an operation record (ID, NPP_OPER).
CREATE TABLE OPER_USL (
  ID            INTEGER,
  NPP_OPER      INTEGER,
  NPP           INTEGER,
  DATE_USL      DATE,
  CODE_USL      VARCHAR(50)
);

-- A medical worker who performed an operation record (ID, NPP_OPER).
CREATE TABLE MR_USL_N (
  ID            INTEGER,
  NPP_OPER      INTEGER,
  NPP           INTEGER,
  MR_N          INTEGER,
  PRVS          INTEGER,
  CODE_MD       VARCHAR(25)
);

-- A further diagnosis of a movement; ID is the list key held by
-- PACMOV.MKB_LIST_ID.
CREATE TABLE MKB_LIST (
  ID            INTEGER NOT NULL,
  MKB           VARCHAR(20) NOT NULL,
  CONSTRAINT PK_MKB_LIST PRIMARY KEY (ID, MKB)
);

-- Case keys (GET_PACIENT_INDEF and the registry import draw from it).
CREATE GENERATOR PACIENT_INDEF_GEN;
-- PACMOV.PK of a new movement.
CREATE GENERATOR GEN_PACMOV_PK;
-- PACMOV.ID of a new movement.
CREATE GENERATOR GEN_ID_PACMOV;
-- Operation list keys, operation record numbers and detail row numbers.
CREATE GENERATOR GEN_OPER_LIST;
-- Further-diagnosis list keys.
CREATE GENERATOR GEN_MKB_LIST;
-- Oncology keys: ONK_SL.ID, PACMOV.ONK_SL_LIST and ID_POLY of the oncology lists.
CREATE GENERATOR GEN_ONK;
-- Referral numbers (ZNO_PODOZRENIE.ID): never given twice, deletions or not.
CREATE GENERATOR GEN_ZNO_NAPR;

COMMIT;

-- Reference tables: the look-up lists of the case card and the settings,
-- the lists rebuilt from reference DBF files at start, and the federal and
-- regional code lists read by validation, the card's pickers and the exchange.
-- Tables rebuilt by the reference import are declared here as the import
-- creates them, so a rebuild leaves the same shape.

-- Look-up lists of the case card: one row per code with its name.

-- A sex code ("М", "Ж").
CREATE TABLE SEX (
  SEX_ID        SMALLINT NOT NULL,
  SEX_NAME      VARCHAR(1),
  CONSTRAINT PK_SEX PRIMARY KEY (SEX_ID)
);

-- An insurance status; 3, 4 and 5 are insurance outside the region.
CREATE TABLE INSUR_C (
  INSURID         SMALLINT NOT NULL,
  INSURSHORTNAME  VARCHAR(32),
  INSURNAME       VARCHAR(64),
  CONSTRAINT PK_INSUR_C PRIMARY KEY (INSURID)
);

-- An employment mark.
CREATE TABLE SOCIUM (
  SOCIUM_ID     SMALLINT NOT NULL,
  SOCIUM_NAME   VARCHAR(32),
  CONSTRAINT PK_SOCIUM PRIMARY KEY (SOCIUM_ID)
);

-- A social group (contingent); rebuilt from "spr_kont.dbf".
CREATE TABLE KONTING (
  CODE          INTEGER NOT NULL,
  NAME          VARCHAR(64),
  TYPEK         INTEGER,
  COD_O         INTEGER,
  COD_S         INTEGER,
  PRIMARY KEY (CODE)
);

-- A kind of delivery to the hospital.
CREATE TABLE DELIVERY (
  DELIVERY_ID   SMALLINT NOT NULL,
  DELIVERY_NAME VARCHAR(32),
  CONSTRAINT PK_DELIVERY PRIMARY KEY (DELIVERY_ID)
);

-- A kind of hospitalisation.
CREATE TABLE HOSPIT (
  HOSPIT_ID     SMALLINT NOT NULL,
  HOSPIT_NAME   VARCHAR(32),
  CONSTRAINT PK_HOSPIT PRIMARY KEY (HOSPIT_ID)
);

-- A time from the onset of the disease to delivery.
CREATE TABLE DISEASE_H (
  DISEASEHID    SMALLINT NOT NULL,
  DISEASEHNAME  VARCHAR(32),
  CONSTRAINT PK_DISEASE_H PRIMARY KEY (DISEASEHID)
);

-- Who referred the patient.
CREATE TABLE DIRECT (
  DIRECT_ID     SMALLINT NOT NULL,
  DIRECT_NAME   VARCHAR(42),
  CONSTRAINT PK_DIRECT PRIMARY KEY (DIRECT_ID)
);

-- An outcome of treatment (6: refusal of hospitalisation); refilled from
-- "spr_eff.dbf".
CREATE TABLE EFFECT (
  EFFECT_ID     SMALLINT NOT NULL,
  EFFECT_NAME   VARCHAR(37),
  COD_O         INTEGER,
  COD_S         INTEGER,
  CONSTRAINT PK_EFFECT PRIMARY KEY (EFFECT_ID)
);

-- A result of treatment; refilled from "spr_result.dbf".
CREATE TABLE RESULT (
  RESULTID      SMALLINT NOT NULL,
  RESULTNAME    VARCHAR(32),
  COD_INO       SMALLINT,
  CONSTRAINT PK_RESULT PRIMARY KEY (RESULTID)
);

-- A kind of payment.
CREATE TABLE PAY_TYPE (
  PAYTYPE_ID    SMALLINT NOT NULL,
  PAYTYPE_NAME  VARCHAR(32),
  CONSTRAINT PK_PAY_TYPE PRIMARY KEY (PAYTYPE_ID)
);

-- An anonymity mark.
CREATE TABLE ANONYM (
  ANONYM_ID     SMALLINT NOT NULL,
  ANONYM_NAME   VARCHAR(32),
  CONSTRAINT PK_ANONYM PRIMARY KEY (ANONYM_ID)
);

-- A reason of a refusal of hospitalisation.
CREATE TABLE SPR_OTKAZ (
  OTKAZ_ID      INTEGER NOT NULL,
  OTKAZ_NAME    VARCHAR(32) CHARACTER SET WIN1251 COLLATE WIN1251,
  PRIMARY KEY (OTKAZ_ID)
);

-- A kind of injury; rebuilt from "spr_trav.dbf".
CREATE TABLE SPR_TRAVMA (
  COD           INTEGER,
  NAME_T        VARCHAR(100) CHARACTER SET WIN1251 COLLATE WIN1251
);

-- A form of care.
CREATE TABLE SPR_FORM_POM (
  ID            INTEGER NOT NULL,
  NAME          VARCHAR(20),
  CONSTRAINT PK_SPR_FORM_POM PRIMARY KEY (ID)
);

-- A first name offered to the card, with its sex.
CREATE TABLE FIRSTN (
  FIRSTNAME     VARCHAR(40) NOT NULL,
  SEX           VARCHAR(13)
);

-- A patronymic offered to the card, with its sex.
CREATE TABLE LASTN (
  LASTNAME      VARCHAR(40) NOT NULL,
  SEX           VARCHAR(13)
);

-- A kind of policy document; rebuilt from "spr_doc.dbf".
CREATE TABLE DOCTYPE (
  DOCTYPE_ID    INTEGER NOT NULL,
  DOCTYPE_NAME  VARCHAR(32) CHARACTER SET WIN1251 COLLATE WIN1251,
  DOCTYPE_NAMEL VARCHAR(100) CHARACTER SET WIN1251 COLLATE WIN1251,
  COD_O         INTEGER,
  COD_S         INTEGER
);

-- A kind of identity document of the federal list (PACIENT.PASPORTTYPE).
CREATE TABLE DOCTYPEFED (
  DOCTYPE_ID    INTEGER NOT NULL,
  DOCTYPE_NAME  VARCHAR(100),
  DATE_BEGIN    DATE,
  DATE_END      DATE,
  CONSTRAINT PK_DOCTYPEFED PRIMARY KEY (DOCTYPE_ID)
);

-- A kind of settlement; rebuilt from "spr_punkt.dbf".
CREATE TABLE SPR_PUNKT (
  COD           INTEGER NOT NULL,
  NAME_PUNKT    VARCHAR(32) CHARACTER SET WIN1251 COLLATE WIN1251
);

-- A kind of street; rebuilt from "spr_street.dbf".
CREATE TABLE SPR_STREET (
  COD           INTEGER NOT NULL,
  NAME_STREET   VARCHAR(32) CHARACTER SET WIN1251 COLLATE WIN1251
);

-- A status of the patient's representative; rebuilt from "spr_pred.dbf".
CREATE TABLE SPR_PRED (
  ID            INTEGER NOT NULL,
  NAMEPRED      VARCHAR(32) CHARACTER SET WIN1251 COLLATE WIN1251
);

-- A kind of care; rebuilt from "vidpom.dbf".
CREATE TABLE SPR_VIDPOM (
  ID_VIDPOM     INTEGER NOT NULL,
  VIDPOM_NAME   VARCHAR(100),
  DATE_BEG      DATE,
  DATE_END      DATE,
  CONSTRAINT PK_NEW_TABLE PRIMARY KEY (ID_VIDPOM)
);

-- A kind of policy; rebuilt from "spr_vpolis.dbf".
CREATE TABLE SPR_VPOLIS (
  ID_VPOLIS     INTEGER NOT NULL,
  VPOLIS_NAME   VARCHAR(100),
  CONSTRAINT PK_VPOLIS PRIMARY KEY (ID_VPOLIS)
);

-- A territory (region) with its OKATO code; rebuilt from "spr_area.dbf".
CREATE TABLE AREA (
  CODE          INTEGER,
  NAME          VARCHAR(50) CHARACTER SET WIN1251 COLLATE WIN1251,
  COD2          VARCHAR(5) CHARACTER SET WIN1251 COLLATE WIN1251
);

-- A country (OKSM); rebuilt from "oksm.dbf".
CREATE TABLE OKSM (
  KOD           VARCHAR(3) CHARACTER SET WIN1251 COLLATE WIN1251,
  NAME11        VARCHAR(250) CHARACTER SET WIN1251 COLLATE WIN1251
);

-- A doctor's specialty; rebuilt from "spr_spec.dbf".
CREATE TABLE SPR_SPEC (
  COD           VARCHAR(10) CHARACTER SET WIN1251 COLLATE WIN1251,
  NAMESPEC      VARCHAR(60) CHARACTER SET WIN1251 COLLATE WIN1251,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- The text of a validation code (PACIENT.DIRECT); refilled from "errors.dbf".
CREATE TABLE ERRTYPE (
  ERRTYPE_ID    INTEGER NOT NULL,
  ERRTYPE_NAME  VARCHAR(100),
  CONSTRAINT PK_ERRTYPE PRIMARY KEY (ERRTYPE_ID)
);

-- An ICD-10 code with its name; refilled from "mkb.dbf".
CREATE TABLE SUBITEMSMKB (
  MKB           VARCHAR(10),
  MKB_NAME      VARCHAR(254)
);

-- An insurer of another region; rebuilt from "smo_ino_m.dbf".
CREATE TABLE SMO_INO (
  COD           INTEGER,
  NAME          VARCHAR(100) CHARACTER SET WIN1251 COLLATE WIN1251,
  OKATO         VARCHAR(10) CHARACTER SET WIN1251 COLLATE WIN1251,
  OGRN          VARCHAR(20) CHARACTER SET WIN1251 COLLATE WIN1251
);

-- A bed profile with its bed-day norms of articles 9, 10, 12 and 14.
CREATE TABLE PROF_ALL (
  PROF          VARCHAR(3) NOT NULL,
  PROFNAME      VARCHAR(50),
  ST10          DOUBLE PRECISION,
  ST9           DOUBLE PRECISION,
  ST14          DOUBLE PRECISION,
  ST12          DOUBLE PRECISION,
  FK            SMALLINT,
  OPER          SMALLINT,
  CONSTRAINT PK_PROF_ALL PRIMARY KEY (PROF)
);

-- A department kind.
CREATE TABLE SPR_OTDELENIE (
  COD           VARCHAR(20) NOT NULL,
  NAME          VARCHAR(250),
  CONSTRAINT PK_SPR_OTDELENIE PRIMARY KEY (COD)
);

-- Federal code lists, each row valid from DATE_BEGIN to DATE_END.

-- A federal profile of care (V002).
CREATE TABLE V002_PROFMP (
  ID_PROFMP     INTEGER NOT NULL,
  PROFMP_NAME   VARCHAR(254),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A federal specialty (V021).
CREATE TABLE V021_SPEC (
  COD_SPEC      INTEGER NOT NULL,
  SPEC_NAME     VARCHAR(200),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A federal result of care (V009); FILTER_OTKAZ 1 marks the refusal rows.
CREATE TABLE SPR_V009_REZOBR (
  ID            INTEGER NOT NULL,
  CAPTION       VARCHAR(254),
  FILTER_OTKAZ  INTEGER DEFAULT 0,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A federal outcome of the disease (V012); FILTER_OTKAZ as above.
CREATE TABLE SPR_V012_ISHOD (
  ID            INTEGER NOT NULL,
  CAPTION       VARCHAR(254),
  FILTER_OTKAZ  INTEGER DEFAULT 0,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A mapping of local effect/result codes to the federal V009/V012 codes
-- (STATUS 1 out-of-region, 2 insured in the region, 6 refusals).
CREATE TABLE SPR_V009_V012 (
  STATUS        INTEGER,
  EFFECT        INTEGER,
  RESULT        INTEGER,
  V009          INTEGER,
  V012          INTEGER
);

-- A character of the main disease (V027).
CREATE TABLE SPR_V027 (
  COD           INTEGER NOT NULL,
  NAME          VARCHAR(254),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A medical organisation of the federal register (F003).
CREATE TABLE SPR_F003 (
  MCOD          VARCHAR(6) NOT NULL,
  NAM_MOK       VARCHAR(250),
  OGRN          VARCHAR(15),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A kind of high-tech care.
CREATE TABLE SPR_VID_HMP (
  ID            VARCHAR(15) NOT NULL,
  NAME          VARCHAR(1000),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A method of high-tech care with its diagnoses, kind, group and patient model.
CREATE TABLE SPR_METOD_HMP (
  ID            INTEGER NOT NULL,
  NAME          VARCHAR(1000),
  DIAG          VARCHAR(4000),
  VID_HMP_ID    VARCHAR(15),
  HGR           VARCHAR(10),
  IDMODP        VARCHAR(10),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A patient model of high-tech care (V022).
CREATE TABLE SPR_V022_HMP (
  IDMPAC        VARCHAR(10) NOT NULL,
  MPACNAME      VARCHAR(1000),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- Oncology classifiers: stages, T, N and M categories by diagnosis.
CREATE TABLE SPR_N002 (
  ID_ST         INTEGER NOT NULL,
  DS_ST         VARCHAR(10),
  KOD_ST        VARCHAR(10),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_N003 (
  ID_T          INTEGER NOT NULL,
  DS_T          VARCHAR(10),
  KOD_T         VARCHAR(10),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_N004 (
  ID_N          INTEGER NOT NULL,
  DS_N          VARCHAR(10),
  KOD_N         VARCHAR(10),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_N005 (
  ID_M          INTEGER NOT NULL,
  DS_M          VARCHAR(10),
  KOD_M         VARCHAR(10),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A drug of a drug-therapy scheme (N021): scheme code and drug id.
CREATE TABLE SPR_N021 (
  CODE_SH       VARCHAR(20),
  ID_LEKP       VARCHAR(20),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A medical service a referral can be for.
CREATE TABLE ZNO_OPER (
  ID_OPER       VARCHAR(30) NOT NULL,
  NAME          VARCHAR(1000)
);

-- A drug with its registry number and international name (V011).
CREATE TABLE SPR_V011 (
  ID            INTEGER,
  REGNUM        VARCHAR(100),
  MNN           VARCHAR(500),
  FV            VARCHAR(500),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A drug of a drug group of an infection treatment scheme (V033).
CREATE TABLE V033 (
  SCHEDRUGGRCD  VARCHAR(20),
  DRUGCODE      VARCHAR(20),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A scheme of the infection treatment (V032).
CREATE TABLE V032 (
  SCHEDRUGGRCD  VARCHAR(20) NOT NULL,
  NAME          VARCHAR(500),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A unit of measure of a drug dose.
CREATE TABLE SPR_ED_IZM (
  ID            VARCHAR(3) NOT NULL,
  NAME          VARCHAR(100)
);

-- A route of administration of a drug.
CREATE TABLE SPR_METHOD_INJ (
  ID            VARCHAR(3) NOT NULL,
  NAME          VARCHAR(100)
);

-- A kind of implanted medical device; FORDER is the list order.
CREATE TABLE SPR_CODE_MEDDEV (
  ID            INTEGER NOT NULL,
  NAME          VARCHAR(500),
  FORDER        INTEGER
);

-- A service of the nomenclature (codes of operation records and MES services).
CREATE TABLE SPR_NOMK_ALL (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

-- Operation codes of each period: one row per code with its description.
CREATE TABLE SPR_NOMK_OPER (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

CREATE TABLE SPR_NOMK_OPER_032017 (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

CREATE TABLE SPR_NOMK_OPER_012018 (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

CREATE TABLE SPR_NOMK_OPER_032018 (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

CREATE TABLE SPR_NOMK_OPER_012019 (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

CREATE TABLE SPR_NOMK_OPER_012020 (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

CREATE TABLE SPR_NOMK_OPER_012021 (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

CREATE TABLE SPR_NOMK_OPER_202201 (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

CREATE TABLE SPR_NOMK_OPER_202301 (
  ID            VARCHAR(50) NOT NULL,
  NAME          VARCHAR(1000)
);

-- Supplementary criteria and drug-therapy schemes of each period: code,
-- international names, description and the number of days of the scheme.
CREATE TABLE SPR_SH (
  COD           VARCHAR(20) NOT NULL,
  MHH           VARCHAR(1000),
  NAME          VARCHAR(1000),
  KOL_VO_DN     INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_SH_032018 (
  COD           VARCHAR(20) NOT NULL,
  MHH           VARCHAR(1000),
  NAME          VARCHAR(1000),
  KOL_VO_DN     INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_SH_012020 (
  COD           VARCHAR(20) NOT NULL,
  MHH           VARCHAR(1000),
  NAME          VARCHAR(1000),
  KOL_VO_DN     INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_SH_012021 (
  COD           VARCHAR(20) NOT NULL,
  MHH           VARCHAR(1000),
  NAME          VARCHAR(1000),
  KOL_VO_DN     INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_SH_202201 (
  COD           VARCHAR(20) NOT NULL,
  MHH           VARCHAR(1000),
  NAME          VARCHAR(1000),
  KOL_VO_DN     INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_SH_202301 (
  COD           VARCHAR(20) NOT NULL,
  MHH           VARCHAR(1000),
  NAME          VARCHAR(1000),
  KOL_VO_DN     INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

CREATE TABLE SPR_SH_202401 (
  COD           VARCHAR(20) NOT NULL,
  MHH           VARCHAR(1000),
  NAME          VARCHAR(1000),
  KOL_VO_DN     INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- Code tables of the registry exchange.

-- A recoder row: recoder RECODER_ID maps the database code INPUT_ID to the
-- registry code OUTPUT_ID within its validity (1: direct_id to P_PER,
-- 2: konting to SOCIAL_C).
CREATE TABLE RECODER (
  RECODER_ID    INTEGER NOT NULL,
  INPUT_ID      INTEGER,
  OUTPUT_ID     INTEGER,
  START_DATE    DATE,
  END_DATE      DATE
);

-- The federal profile code (V020) of a bed profile.
CREATE TABLE V020_RECODE (
  PROF_ID       VARCHAR(3) NOT NULL,
  ID_V020       INTEGER
);

-- The base rate of KSG pricing within its validity.
CREATE TABLE SPR_BAZ_STAV (
  ZNACHENIE     DOUBLE PRECISION,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

COMMIT;

-- Pricing: the money rows of priced cases and the tariff, coefficient and
-- KSG reference tables the cost routines read (validity ranges inclusive).

-- A money article of a KSG-priced case (ST 41 first KSG, 42 second KSG,
-- 43 supplement); LPU is the organisation code as a number.
CREATE TABLE KSG_MONEY (
  INDEF         INTEGER NOT NULL,
  LPU           INTEGER NOT NULL,
  ST            INTEGER,
  MONEY         DOUBLE PRECISION
);

-- Which movement (ID_PACMOV = PACMOV.PK) of a case belongs to its first or
-- second KSG (N_KSG).
CREATE TABLE PACMOV_KSG (
  INDEF         INTEGER,
  ID_PACMOV     INTEGER,
  N_KSG         INTEGER,
  KSG           VARCHAR(20)
);

-- The coefficients used in pricing one KSG (N_KSG) of a case (ID_INDEF),
-- kept as texts.
CREATE TABLE KOEF_KSG (
  ID            INTEGER,
  ID_INDEF      INTEGER,
  N_KSG         INTEGER,
  KSG           VARCHAR(20),
  K_F_103       VARCHAR(10),
  VES_KSG_104   VARCHAR(10),
  KOEF_KSGLPULEVEL_109 VARCHAR(10),
  KOEF_AGE_110  VARCHAR(10),
  KOEF_REANIMAT_111 VARCHAR(10),
  KOEF_NUMBEROFKD_113114 VARCHAR(10),
  K_3D_115116   VARCHAR(10),
  KSKP_117      VARCHAR(10),
  K_ODNOTIP_118 VARCHAR(10),
  KOEF_SOP_15_119 VARCHAR(10),
  KOEF_HIR_16_120 VARCHAR(10),
  KOEF_KSLP_GERIA_121 VARCHAR(10),
  KOEF_28_122   VARCHAR(10),
  K_PR_M_123    VARCHAR(10)
);

-- A KSG code with its name, coefficient and group.
CREATE TABLE SPR_KSG (
  KSG           VARCHAR(20) NOT NULL,
  NAME          VARCHAR(1000),
  KF            DOUBLE PRECISION,
  KSG_GROUP     INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- An exception pair of KSG candidates.
CREATE TABLE SPR_KSG_EXCEPTION (
  KSG_MKB       VARCHAR(20),
  KSG_NOMK      VARCHAR(20),
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- An oncology drug scheme: drug registration number, number of injections, KSG.
CREATE TABLE SPR_KSG_LEK (
  ID_LEK        INTEGER,
  KOL_VO        INTEGER,
  KSG           VARCHAR(20)
);

-- A body region (OBL) of a diagnosis for the polytrauma rule.
CREATE TABLE SPR_KSG_POLITRAVMA (
  MKB           VARCHAR(10),
  OBL           INTEGER
);

-- A range of diagnosis codes (both ends included).
CREATE TABLE SPR_MKB_ISKL (
  MKB_OT        VARCHAR(10),
  MKB_DO        VARCHAR(10)
);

-- The share of a KSG's tariff to which the coefficients apply.
CREATE TABLE SPR_KSG_DOLY (
  KSG           VARCHAR(20),
  DOLY          DOUBLE PRECISION,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- The levels of care of an organisation: general, obstetric, infectious, oncology.
CREATE TABLE SPR_KSG_LPU_LEVELS (
  LPU           VARCHAR(3),
  DATE_BEGIN    DATE,
  DATE_END      DATE,
  LVL           VARCHAR(10),
  LVL_AKUSH     VARCHAR(10),
  LVL_COVID     VARCHAR(10),
  LVL_ZNO       VARCHAR(10),
  LVL_APP       INTEGER
);

-- A level of care an organisation has for one bed profile.
CREATE TABLE SPR_KSG_LPU_LEVELS_PROF (
  LPU           VARCHAR(3),
  PROF          VARCHAR(3),
  DATE_BEGIN    DATE,
  DATE_END      DATE,
  LVL           VARCHAR(10)
);

-- An age coefficient for an age range in full years.
CREATE TABLE SPR_KSG_KOEF_AGE (
  DATE_BEGIN    DATE,
  DATE_END      DATE,
  AGE_BEGIN     INTEGER,
  AGE_END       INTEGER,
  KOEF          DOUBLE PRECISION
);

-- A reanimation coefficient for a range of bed days.
CREATE TABLE SPR_KSG_KOEF_REANIMAT (
  DATE_BEGIN    DATE,
  DATE_END      DATE,
  KD_BEGIN      INTEGER,
  KD_END        INTEGER,
  KOEF          DOUBLE PRECISION
);

-- A KSG tariff part (ST 41, 42, 43) at a level of care (rules before 2016).
CREATE TABLE SPR_KSG_TAR (
  KSG           VARCHAR(20),
  LPULEVEL      VARCHAR(10),
  DATE_BEGIN    DATE,
  DATE_END      DATE,
  ST            INTEGER,
  SUMMA         DOUBLE PRECISION
);

-- A KSG priced by a fixed sum (rules before 2021).
CREATE TABLE KSG_ISKL (
  KSG           VARCHAR(20),
  SUMMA         DOUBLE PRECISION,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A KSG exempt from the level coefficient in 2022.
CREATE TABLE KSG_ISKL2022 (
  KSG           VARCHAR(20)
);

-- A KSG exempt from the level coefficient from 2023.
CREATE TABLE KSG_ISKL2023 (
  KSG           VARCHAR(20)
);

-- A KSG not reduced for a short stay in 2022.
CREATE TABLE KSG_SHORT2022 (
  KSG           VARCHAR(20)
);

-- A KSG not reduced for a short stay in 2023.
CREATE TABLE KSG_SHORT2023 (
  KSG           VARCHAR(20)
);

-- A KSG not reduced for a short stay in 2024.
CREATE TABLE KSG_SHORT2024 (
  KSG           VARCHAR(20)
);

-- A surgical KSG (rules before 2021).
CREATE TABLE KSG_HIR (
  KSG           VARCHAR(20)
);

-- A surgical KSG of 2021.
CREATE TABLE KSG_HIR2021 (
  KSG           VARCHAR(20)
);

-- A surgical KSG of 2022.
CREATE TABLE KSG_HIR2022 (
  KSG           VARCHAR(20)
);

-- A surgical KSG of 2023.
CREATE TABLE KSG_HIR2023 (
  KSG           VARCHAR(20)
);

-- A surgical KSG of 2024.
CREATE TABLE KSG_HIR2024 (
  KSG           VARCHAR(20)
);

-- A service code counted for repeated operations.
CREATE TABLE KSG_ODNOTIP (
  ID            VARCHAR(50)
);

-- A service code counted for repeated operations (2017 rules).
CREATE TABLE KSG_ODNOTIP2017 (
  ID            VARCHAR(50)
);

-- A service code counted for repeated operations with its kind (from 2022).
CREATE TABLE KSG_ODNOTIP2022 (
  ID            VARCHAR(50),
  STATE         INTEGER
);

-- A pair of service codes of combined operations.
CREATE TABLE OPER_HIR (
  OPER1         VARCHAR(50),
  OPER2         VARCHAR(50)
);

-- A pair of service codes of combined operations.
CREATE TABLE OPER_HIR2020 (
  OPER1         VARCHAR(50),
  OPER2         VARCHAR(50)
);

-- A pair of service codes of combined operations.
CREATE TABLE OPER_HIR2021 (
  OPER1         VARCHAR(50),
  OPER2         VARCHAR(50)
);

-- A pair of service codes of combined operations with its kind (from 2022).
CREATE TABLE OPER_HIR2022 (
  OPER1         VARCHAR(50),
  OPER2         VARCHAR(50),
  STATE         INTEGER
);

-- A rehabilitation service code.
CREATE TABLE SPR_OPER_REAB (
  COD           VARCHAR(50)
);

-- A dialysis tariff by service code.
CREATE TABLE SPR_OPER_DIALIZ (
  COD           VARCHAR(50),
  SUMMA         DOUBLE PRECISION,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A high-tech care norm by method and diagnosis range (rules before 2021).
CREATE TABLE SPR_HMP_NORM (
  ID_METOD_HMP  INTEGER,
  MKB1          VARCHAR(10),
  MKB2          VARCHAR(10),
  SUMMA         DOUBLE PRECISION,
  FOT           DOUBLE PRECISION,
  MED           DOUBLE PRECISION,
  PIT           DOUBLE PRECISION,
  OST           DOUBLE PRECISION,
  ST1           DOUBLE PRECISION,
  ST9           DOUBLE PRECISION,
  ST10          DOUBLE PRECISION,
  ST16          DOUBLE PRECISION,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A high-tech care group with its tariff (rules from 2021).
CREATE TABLE SPR_GRUPPY_HMP (
  N_GR          VARCHAR(10),
  NAME          VARCHAR(1000),
  TARIF         DOUBLE PRECISION,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A coefficient of an organisation for a cost article.
CREATE TABLE SPR_LPU_KOEF (
  LPU           VARCHAR(3),
  DATE_BG       DATE,
  DATE_E        DATE,
  VID           INTEGER,
  ST            INTEGER,
  KOEF          DOUBLE PRECISION
);

-- The article coefficients of an organisation within their validity.
CREATE TABLE KOEF (
  LPU           VARCHAR(3),
  ST1           DOUBLE PRECISION,
  ST2           DOUBLE PRECISION,
  ST9           DOUBLE PRECISION,
  ST10          DOUBLE PRECISION,
  ST14          DOUBLE PRECISION,
  ST16          DOUBLE PRECISION,
  DATE_BG       DATE,
  DATE_END      DATE
);

-- The group of an organisation for a cost article.
CREATE TABLE LPU_GR (
  MO            INTEGER,
  DATE_B        DATE,
  DATE_E        DATE,
  ST            INTEGER,
  GR            INTEGER
);

-- The norm per bed day of a profile for a group.
CREATE TABLE PROF_GR (
  PROF          INTEGER,
  GR            INTEGER,
  ST            INTEGER,
  DATE_B        DATE,
  DATE_E        DATE,
  MONEY         DOUBLE PRECISION
);

-- The money per bed day of article 16 for a group.
CREATE TABLE LPU_NORM16_NEW (
  GR            INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE,
  NORM          DOUBLE PRECISION
);

-- A MES code with a supplement (type 3, 4 or 5).
CREATE TABLE MES_EXCEPT (
  MES           VARCHAR(7),
  EXCEPT_TYPE   INTEGER
);

-- A tariff of a paid service by service code, with the service's name for
-- the operation editor's picker.
CREATE TABLE MES_DPL (
  MES           VARCHAR(50),
  TARIF_1       DOUBLE PRECISION,
  TARIF_2       DOUBLE PRECISION,
  DATE_INPUT    DATE,
  DATE_CLOSE    DATE,
  NAME          VARCHAR(1000)
);

-- A refusal tariff of an article at a tariff level.
CREATE TABLE SPR_OTKAZ_ST (
  UR            INTEGER,
  ST            INTEGER,
  TAR           DOUBLE PRECISION,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- The tariff level of an organisation for refusals.
CREATE TABLE SPR_MO_UR (
  MO            VARCHAR(3),
  UR            INTEGER,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

-- A diagnosis range of a federal MES.
CREATE TABLE MES_MKB4 (
  MES           VARCHAR(7),
  MKB1          VARCHAR(10),
  MKB2          VARCHAR(10)
);

-- A MES tariff of a level of care within its validity.
CREATE TABLE MES_ALL_NEW (
  PROF          VARCHAR(3) NOT NULL,
  LPU_RANG      SMALLINT NOT NULL,
  MES           VARCHAR(7) NOT NULL,
  MESNAME       BLOB SUB_TYPE TEXT,
  MKB           VARCHAR(200),
  STD           SMALLINT,
  OPER          VARCHAR(2),
  KUR           SMALLINT,
  MESST1        DOUBLE PRECISION,
  MESST2        DOUBLE PRECISION,
  MESST9        DOUBLE PRECISION,
  MESST10       DOUBLE PRECISION,
  MESST12       DOUBLE PRECISION,
  MESST14       DOUBLE PRECISION,
  SUMMA         DOUBLE PRECISION,
  SUMMA_12      DOUBLE PRECISION,
  DATE_BEGIN    DATE NOT NULL,
  DATE_END      DATE NOT NULL,
  MESSTF1       DOUBLE PRECISION,
  MESSTF2       DOUBLE PRECISION,
  MESSTF9       DOUBLE PRECISION,
  MESSTF10      DOUBLE PRECISION,
  MESSTF14      DOUBLE PRECISION,
  SUMMAF        DOUBLE PRECISION
);

-- An additional tariff article (1 refusal, 2 maternity, 3 to 5 exception MES);
-- rebuilt from "dop_st.dbf".
CREATE TABLE DOP_ST (
  COD           INTEGER,
  NAME          VARCHAR(100) CHARACTER SET WIN1251 COLLATE WIN1251,
  ST1           DOUBLE PRECISION,
  ST2           DOUBLE PRECISION,
  ST9           DOUBLE PRECISION,
  ST10          DOUBLE PRECISION,
  ST14          DOUBLE PRECISION,
  SUMMA         DOUBLE PRECISION,
  DATE_BEGIN    DATE,
  DATE_END      DATE
);

COMMIT;

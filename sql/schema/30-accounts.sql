-- Organisations, their requisites, plans and accounts.

-- A level of care: KAT is the level, NAME its caption, K its coefficient.
CREATE TABLE KKAT (
  KAT           SMALLINT NOT NULL,
  NAME          VARCHAR(32),
  K             DOUBLE PRECISION,
  CONSTRAINT PK_KKAT PRIMARY KEY (KAT)
);

-- A medical organisation of the region: code, names, level of care
-- (LPU_RANG = KKAT.KAT), type and cost coefficients.
CREATE TABLE LPU_ALL (
  LPU           VARCHAR(3) NOT NULL,
  LPU_RANG      SMALLINT,
  FULLNAME      VARCHAR(128),
  SHORTNAME     VARCHAR(80),
  KK            DOUBLE PRECISION,
  FOT           DOUBLE PRECISION,
  ST3_1         DOUBLE PRECISION,
  ST3_2         DOUBLE PRECISION,
  TYPE1         SMALLINT,
  K_ST10        DOUBLE PRECISION,
  K_ST1         DOUBLE PRECISION,
  CONSTRAINT LPU_ALLPRIMARYKEY1 PRIMARY KEY (LPU)
);

-- An insurer of the region.
CREATE TABLE COMPANY (
  COMPANY_ID    SMALLINT NOT NULL,
  COMPANY_NAME  VARCHAR(80) CHARACTER SET WIN1251 NOT NULL,
  CONSTRAINT COMPANYPRIMARYKEY1 PRIMARY KEY (COMPANY_ID)
);

-- Bank requisites of an organisation (TIPE 0) or of one of its payers
-- (TIPE 1, NAME being the payer's name).
CREATE TABLE RECVIZ (
  LPU               VARCHAR(3) NOT NULL,
  TIPE              SMALLINT NOT NULL,
  NAME              VARCHAR(80) CHARACTER SET WIN1251 NOT NULL,
  ID                INTEGER,
  INN               VARCHAR(12),
  KPP               VARCHAR(15),
  OKONH             VARCHAR(5),
  OKPO              VARCHAR(8),
  N_SCHET           VARCHAR(20),
  BANK              VARCHAR(72),
  BIK               VARCHAR(9),
  N_KSCHET          VARCHAR(20),
  GLAV_VRACH        VARCHAR(30),
  GLAV_BUH          VARCHAR(30),
  ADDRESS           VARCHAR(80),
  LICENSE           VARCHAR(32) CHARACTER SET WIN1251,
  LICENSE_DATEBEGIN DATE,
  LICENSE_DATEEND   DATE,
  N_SCHET_FED       VARCHAR(20),
  BANK_FED          VARCHAR(45),
  BIK_FED           VARCHAR(9),
  N_KSCHET_FED      VARCHAR(100),
  N_L_SCHET         VARCHAR(20),
  EKC               VARCHAR(20),
  CONSTRAINT RECVIZPRIMARYKEY1 PRIMARY KEY (LPU, TIPE, NAME)
);

-- A doctor of an organisation.
CREATE TABLE DOCTORS (
  LPU           VARCHAR(3) NOT NULL,
  CODE          VARCHAR(5) NOT NULL,
  SNAME         VARCHAR(24),
  FNAME         VARCHAR(16),
  LNAME         VARCHAR(16),
  CONSTRAINT PK_DOCTORS PRIMARY KEY (LPU, CODE)
);

-- The insurance order (plan) of an organisation for one bed profile.
CREATE TABLE PROFILES (
  LPU           VARCHAR(3) NOT NULL,
  PROF          VARCHAR(3) NOT NULL,
  KK            INTEGER,
  FK            INTEGER,
  PLKD          INTEGER,
  SRDL          DOUBLE PRECISION,
  PLANST1       DOUBLE PRECISION,
  PLANST2       DOUBLE PRECISION,
  PLANST9       DOUBLE PRECISION,
  PLANST10      DOUBLE PRECISION,
  PLANST12      DOUBLE PRECISION,
  PLANST14      DOUBLE PRECISION,
  SUMMA         DOUBLE PRECISION,
  SUM_ZS        DOUBLE PRECISION,
  ENDS_COUNT    SMALLINT,
  KDFACT        INTEGER,
  KDR           DOUBLE PRECISION,
  FR            DOUBLE PRECISION,
  ZAKAZ         INTEGER,
  CONSTRAINT PROFILESPRIMARYKEY1 PRIMARY KEY (LPU, PROF)
);

-- A curation group (1 to 5) of a profile plan: its share of the plan's bed
-- days and its amounts per bed day.
CREATE TABLE KUR (
  LPU           VARCHAR(3) NOT NULL,
  PROF          VARCHAR(3) NOT NULL,
  KUR           SMALLINT NOT NULL,
  STKD          DOUBLE PRECISION,
  KDST1         DOUBLE PRECISION,
  KDST2         DOUBLE PRECISION,
  KDST9         DOUBLE PRECISION,
  KDST10        DOUBLE PRECISION,
  KDST12        DOUBLE PRECISION,
  KDST14        DOUBLE PRECISION,
  FACT_STKD     DOUBLE PRECISION,
  SUMMA         DOUBLE PRECISION,
  SUMMA_12      DOUBLE PRECISION,
  CONSTRAINT PK_KUR PRIMARY KEY (LPU, PROF, KUR)
);

-- The yearly budget summary of an organisation (one row per organisation).
CREATE TABLE SVOD (
  LPU           VARCHAR(3) NOT NULL,
  ST1           DOUBLE PRECISION,
  ST2           DOUBLE PRECISION,
  ST9           DOUBLE PRECISION,
  ST10          DOUBLE PRECISION,
  ST12          DOUBLE PRECISION,
  ST14          DOUBLE PRECISION,
  ST3_1         DOUBLE PRECISION,
  ST3_2         DOUBLE PRECISION,
  SUMMA         DOUBLE PRECISION,
  SUMMA_12      DOUBLE PRECISION,
  SUM_KK        INTEGER,
  SUM_PLANKD    INTEGER,
  CONSTRAINT PK_SVOD PRIMARY KEY (LPU)
);

-- An account of one organisation: number, date, type (WORK_STATUS), sending
-- mark, period, comment and the program version that formed it.
CREATE TABLE ACCOUNT (
  ID            INTEGER,
  ACCOUNT       INTEGER NOT NULL,
  AC_DATE       DATE NOT NULL,
  LPU           VARCHAR(3) NOT NULL,
  WORK_STATUS   INTEGER,
  SEND          SMALLINT,
  PERIOD_BEG    DATE,
  PERIOD_END    DATE,
  COMM1         VARCHAR(64),
  VERSION       VARCHAR(25)
);

-- A case header in the layout of the DBF exchange set, kept by older
-- installations.
CREATE TABLE HOSPCARD (
  ID_RECORD     VARCHAR(36),
  CARE_TYPE     SMALLINT,
  LPU           VARCHAR(3),
  DOC_MED       VARCHAR(30),
  ANONYM        SMALLINT,
  LPU_SEND      VARCHAR(6),
  HOSP_EXTR     SMALLINT,
  DISEASE_H     SMALLINT,
  ARRIVAL_D     DATE,
  BASE_PROF     VARCHAR(3),
  BED_PROF      VARCHAR(3),
  LEAVE_D       DATE,
  REPEAT        SMALLINT,
  DS_FINAL      VARCHAR(10),
  MES_FINAL     VARCHAR(7),
  EFFECT        SMALLINT,
  RESULT        SMALLINT,
  PAY_TYPE      SMALLINT,
  ACCOUNT_D     DATE,
  ACCOUNT_N     INTEGER,
  DEFECT        SMALLINT,
  GERIA         INTEGER
);

-- A data migration the database has been through (ID 0 is the table's own
-- row); the greatest ID is the database's version.
CREATE TABLE VERSION_TAVEN (
  ID            INTEGER,
  PRIM          VARCHAR(300)
);

-- A tariff update record.
CREATE TABLE UPMES (
  UPMES_ID      INTEGER NOT NULL,
  DATE_UP       DATE,
  DATE_REAL     DATE,
  PRIMARY KEY (UPMES_ID)
);

-- ACCOUNT.ID of a new account.
CREATE GENERATOR GEN_ID_ACCOUNT;
-- Numbers of the XML registry files.
CREATE GENERATOR GEN_N_PAKETA;
-- RECVIZ.ID of a new requisites row (get_recviz_id).
CREATE GENERATOR GEN_RECVIZ_ID;

COMMIT;

-- A new database has been through every data migration.
INSERT INTO VERSION_TAVEN (ID, PRIM) VALUES (0, 'begin');
INSERT INTO VERSION_TAVEN (ID, PRIM) VALUES (1, 'Документы обновлены');
INSERT INTO VERSION_TAVEN (ID, PRIM) VALUES (2, 'Документы обновлены повторно');
-- The tariff update record every database holds.
INSERT INTO UPMES (UPMES_ID, DATE_UP, DATE_REAL) VALUES (1, '2005-08-01', '2005-11-08');

COMMIT;

-- KSG grouping rules: one table of rules per regulatory period, the 2015
-- rule table and the rule tables of the grouper used before 2015. They come
-- with the reference data of their period and the system never writes them.
-- A criterion that a rule does not use holds the empty text (or 0), not a null.
-- Database: Firebird 3, dialect 3, default character set WIN1251.

-- Rules of 2015: a KSG by diagnosis (empty for any), operation (empty for
-- none), sex and age group (0 for any) and duration class (0 for any), valid
-- from DATE_BEGIN to DATE_END.
CREATE TABLE SPR_KSG_GROUPING (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SEX                    INTEGER DEFAULT 0,
  AGE                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  DATE_BEGIN             DATE,
  DATE_END               DATE
);
CREATE INDEX SPR_KSG_GROUPING_MKB ON SPR_KSG_GROUPING (MKB);
CREATE INDEX SPR_KSG_GROUPING_NOMK ON SPR_KSG_GROUPING (NOMK_ID);

-- Rules of the periods from 2017 on, one table per period (the suffix is the
-- period). MKB: main diagnosis or a pseudo-diagnosis such as 'C00-C80';
-- MKB2: a further diagnosis of the movement, 'C.' for any C diagnosis;
-- MKB3: a further criterion never matched against the movement; NOMK_ID:
-- operation or service; SH: drug scheme or other criterion; AGE: age group
-- 1 to 7; SEX; DURATION_OF_TREATMENT: duration class 1 to 4; FRAKCII: band
-- of radiotherapy fractions such as 'fr01-05'.

CREATE TABLE SPR_KSG_GROUPING_MKB2_2017 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_2017_MKB ON SPR_KSG_GROUPING_MKB2_2017 (MKB);
CREATE INDEX KSGGR_2017_NOMK ON SPR_KSG_GROUPING_MKB2_2017 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_032017 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_032017_MKB ON SPR_KSG_GROUPING_MKB2_032017 (MKB);
CREATE INDEX KSGGR_032017_NOMK ON SPR_KSG_GROUPING_MKB2_032017 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_072017 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_072017_MKB ON SPR_KSG_GROUPING_MKB2_072017 (MKB);
CREATE INDEX KSGGR_072017_NOMK ON SPR_KSG_GROUPING_MKB2_072017 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_012018 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_012018_MKB ON SPR_KSG_GROUPING_MKB2_012018 (MKB);
CREATE INDEX KSGGR_012018_NOMK ON SPR_KSG_GROUPING_MKB2_012018 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_032018 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_032018_MKB ON SPR_KSG_GROUPING_MKB2_032018 (MKB);
CREATE INDEX KSGGR_032018_NOMK ON SPR_KSG_GROUPING_MKB2_032018 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_012019 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_012019_MKB ON SPR_KSG_GROUPING_MKB2_012019 (MKB);
CREATE INDEX KSGGR_012019_NOMK ON SPR_KSG_GROUPING_MKB2_012019 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_062019 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_062019_MKB ON SPR_KSG_GROUPING_MKB2_062019 (MKB);
CREATE INDEX KSGGR_062019_NOMK ON SPR_KSG_GROUPING_MKB2_062019 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_012020 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_012020_MKB ON SPR_KSG_GROUPING_MKB2_012020 (MKB);
CREATE INDEX KSGGR_012020_NOMK ON SPR_KSG_GROUPING_MKB2_012020 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_042020 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_042020_MKB ON SPR_KSG_GROUPING_MKB2_042020 (MKB);
CREATE INDEX KSGGR_042020_NOMK ON SPR_KSG_GROUPING_MKB2_042020 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_012021 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_012021_MKB ON SPR_KSG_GROUPING_MKB2_012021 (MKB);
CREATE INDEX KSGGR_012021_NOMK ON SPR_KSG_GROUPING_MKB2_012021 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_072021 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_072021_MKB ON SPR_KSG_GROUPING_MKB2_072021 (MKB);
CREATE INDEX KSGGR_072021_NOMK ON SPR_KSG_GROUPING_MKB2_072021 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_202201 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_202201_MKB ON SPR_KSG_GROUPING_MKB2_202201 (MKB);
CREATE INDEX KSGGR_202201_NOMK ON SPR_KSG_GROUPING_MKB2_202201 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_202204 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_202204_MKB ON SPR_KSG_GROUPING_MKB2_202204 (MKB);
CREATE INDEX KSGGR_202204_NOMK ON SPR_KSG_GROUPING_MKB2_202204 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_202301 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_202301_MKB ON SPR_KSG_GROUPING_MKB2_202301 (MKB);
CREATE INDEX KSGGR_202301_NOMK ON SPR_KSG_GROUPING_MKB2_202301 (NOMK_ID);

CREATE TABLE SPR_KSG_GROUPING_MKB2_202401 (
  KSG                    VARCHAR(20) NOT NULL,
  MKB                    VARCHAR(20) DEFAULT '',
  MKB2                   VARCHAR(20) DEFAULT '',
  MKB3                   VARCHAR(20) DEFAULT '',
  NOMK_ID                VARCHAR(50) DEFAULT '',
  SH                     VARCHAR(20) DEFAULT '',
  AGE                    INTEGER DEFAULT 0,
  SEX                    INTEGER DEFAULT 0,
  DURATION_OF_TREATMENT  INTEGER DEFAULT 0,
  FRAKCII                VARCHAR(10) DEFAULT ''
);
CREATE INDEX KSGGR_202401_MKB ON SPR_KSG_GROUPING_MKB2_202401 (MKB);
CREATE INDEX KSGGR_202401_NOMK ON SPR_KSG_GROUPING_MKB2_202401 (NOMK_ID);

-- Rule tables of the grouper for discharges before 2015 (numeric KSG codes).
-- KSG by operation.
CREATE TABLE SPR_KSG_HIR (
  KOD_OPER  VARCHAR(50),
  KSG       VARCHAR(20)
);
CREATE INDEX SPR_KSG_HIR_OPER ON SPR_KSG_HIR (KOD_OPER);

-- KSG by diagnosis.
CREATE TABLE SPR_KSG_MKB (
  MKB  VARCHAR(20),
  KSG  VARCHAR(20)
);
CREATE INDEX SPR_KSG_MKB_MKB ON SPR_KSG_MKB (MKB);

-- Conditions of a KSG: newborn class, sex, age and the kind of its exception
-- rule (FIELD_EXCEPTION).
CREATE TABLE SPR_KSG_ADD_CONDITIONS (
  KSG              VARCHAR(20),
  NEWBORNS_AGE     INTEGER DEFAULT 0,
  SEX              INTEGER DEFAULT 0,
  AGE              INTEGER DEFAULT 0,
  FIELD_EXCEPTION  INTEGER DEFAULT 0
);

-- An operation that gives the KSG only with a main diagnosis from MKB1 to MKB2.
CREATE TABLE SPR_KSG_EXTRA_MKB (
  OPER  VARCHAR(50),
  MKB1  VARCHAR(20),
  MKB2  VARCHAR(20),
  KSG   VARCHAR(20)
);

-- A KSG of a diagnosis that needs one of these operations.
CREATE TABLE SPR_KSG_EXTRA_OPER (
  COD_OPER  VARCHAR(50),
  KSG       VARCHAR(20)
);

-- Operations that exclude other KSGs (ESORT 0: the KSG of the operation).
CREATE TABLE SPR_KSG_EXCLUS_OTHER_KSG (
  OPER   VARCHAR(50),
  KSG    VARCHAR(20),
  ESORT  INTEGER DEFAULT 0
);

-- Pairs of KSG and operation, KSG and diagnosis bound to a sex, and KSG and
-- diagnosis bound to an age.
CREATE TABLE SPR_KSG_SEX_OPER (
  KSG   VARCHAR(20),
  OPER  VARCHAR(50)
);

CREATE TABLE SPR_KSG_SEX_MKB (
  KSG  VARCHAR(20),
  MKB  VARCHAR(20)
);

CREATE TABLE SPR_KSG_AGE_MKB (
  KSG  VARCHAR(20),
  MKB  VARCHAR(20)
);

-- Cases whose exchange set is kept byte for byte under golden/database.
-- 301: an out-of-region case of organisation 001 with two movements sharing
-- oncology list 800, operations with devices, workers and services, KSG
-- money and values that are null, empty, blank, too wide or numbers kept as
-- text. 302: a case of organisation 002 (its own article 10 coefficient,
-- status 6, no money parts). 303: a case of nulls whose out-of-region row is
-- missing. (No semicolon but at the end of a statement.)

insert into PACIENT (LPU, INDEF, NIB, ANONYM_ID, LPU_DIRECT, DELIVERY, DISEASEH, OUT_PROF, OUT_DATE, HOSPIT,
  OUT_MES, EFFECT, RESULT, PAYTYPE_ID, AC_DATE, ACCOUNT, DIRECT_ID, OTKAZ, PR_M, DATE_TR, VID_TR, KSG,
  PORAKTANT_A, KANAK, BIRTHWEIGHT, FORM_POM, KSG2, GERIA, NPR_DATE, TAL_D, TAL_P, TAL_NUM, OS_SLUCH, NOVOR,
  REZOBR, ISHOD, POST, REAB, CRIT_SOP, SHRM, INSUR_C, VMP, COMPANY, SUR_NAME, FIRST_NAME, LAST_NAME, BDATE, SEX,
  DOCTYPE, PSERIA, PNUMBER, SERIA, NUMBER, SOCIUM, KONTING, NDOG, LPU_HOME, RAION, PLACE, STREET, HOME, ROOM,
  POST_IDX, KOD_PLACE, KOD_STREET, KORP, PASPORTTYPE, DOCDATE, DOCORG)
values ('001', 301, ' 301 ', 0, '450012', 1, 2, '029', '2026-11-20', 1,
  '1234567', 1, 101, 1, '2026-12-05', 123456, 2, 2, null, '1899-12-30', 3, 'st29.001',
  1, 0, 3500, 3, '  ', 1, null, '2026-10-01', '2026-10-02', '  .    .     .', 12, 213,
  1, 2, 0, 1, 7, 'SHRM1', 3, '', 5, 'Ив€нов-Длиннофамильный', 'Иван', 'Иванович', '1980-02-29', 2,
  14, '3604', '123456', 'AB', '12345678901234', 4, 10, 'Д-17', '002', 'Центральный', 'г. Курган', 'ул. Ленина', '12/34', '5',
  '640000', 77, 123, 'к1', 1, '1899-12-30', '   ');

insert into PACIENT (LPU, INDEF, NIB, OUT_PROF, OUT_DATE, OUT_MES, KSG, KSG2, INSUR_C, COMPANY, ACCOUNT, PR_M,
  OTKAZ, VMP, LPU_HOME, LPU_DIRECT, NOVOR, OS_SLUCH, DOCDATE, DOCORG, TAL_NUM, SEX, DOCTYPE, KONTING)
values ('002', 302, '12345678901', ' 29', '2026-11-15', '6400001', '0', 'st01.001', 6, 9, 17, 1,
  1, '99', ' ', '   ', 5, -3, '2026-01-15', 'ОВД района', '12.34', 1, 14, 1);

insert into PACIENT (LPU, INDEF, INSUR_C, KSG) values ('001', 303, 4, null);

insert into PACINO (LPU, INDEF, COMPANY, COMP_PLACE, TERR, WORKPL, FIO, STATUS_P, P_BEGIN, P_END, GRAJD, OS_SL,
  OGRN_SMO, W_P, DR_P, FAM_P, IM_P, OT_P, MR, SNILS, OKATOG, OKATOP, VIDPOM, VPOLIS, PROFIL, PRVS)
values ('001', 301, 'СК Иногород', 'Тюмень', 40, 'Завод', 'петров пётр  петрович', 2, '2026-01-01', null, '643',
  '1', '1027739008440', 1, '1980-01-01', '', 'И', '   ', 'г. Тюмень', '123-456-789 01', '71401000000', '', 3, 2,
  12, 76);
insert into PACINO (LPU, INDEF, COMPANY, TERR) values ('002', 303, 'не та организация', 41);

insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MESL, MKB, KOD_SPEC, NOMK_ID, OPER_LIST_ID, MKB_LIST_ID,
  VID_HMP, METOD_HMP, SH, PROFIL, PRVS, HGR, IDMODP, C_ZAB, KDFACT, UKMP, DR_CODE, OPER, PERV, ONK_SL_LIST,
  ST1, ST2, ST9, ST10, ST14, ST16, STF1, STF2, STF9, STF10, STF14)
values ('001', 301, 1, '029', '2026-11-01', '2026-11-10', 'M1', 'C50.1', '76', 'A16.20.032', 500, 600,
  '01.00.1.001', 5, 'sh1', 12, 76, 'h1', 'i1', 1, 9, 1.2345, '12', 1, 0, 800,
  1000.125, null, 200.005, 50, -5, 0.004, 12.345, 0, 1e9, 33.3, 2.5);
insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MESL, MKB, DR_CODE, ONK_SL_LIST, ST1, KDFACT, UKMP)
values ('001', 301, 2, ' 29', '2026-11-10', null, '7654321', 'C50.2', '   ', 800, 300, null, null);
insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MESL, MKB, DR_CODE, ST9, ST10, OPER, PERV, KDFACT)
values ('002', 302, 1, '029', '2026-11-02', '2026-11-15', 'M1', 'J18.9', 'x7', 100, 100.5, 12, 3, 999);
insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN) values ('001', 303, 1, '1', '2025-12-31');

insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (301, 1, 42, 0);
insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (301, 1, 41, 1234.5678);
insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (301, 1, 43, null);
insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (301, 1, null, 0.005);
insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (301, 2, 41, 99);
insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (303, 1, 41, 10.5);

insert into ONK_SL (ID, DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD) values (800, 1, 1000, 2, null, 0, 1, 45.5);

insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL, NAPR_MO, POD_ZNO)
values (800, 1, null, 2, null, 'A06.09.007.002', 450012, 1);
insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL, NAPR_MO, POD_ZNO)
values (800, 2, '2026-11-03', 1, 3, 'A06.09.007.002.123', null, 0);

insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V, LUCH_TIP, PPTR, K_FR, WEI, HEI, BSA)
values (800, 1, 3, 1, null, 2, 3, 1, 15, '70.5', 170, '1.85');
insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, K_FR, WEI, HEI, BSA) values (800, 2, 2, 10, ' 9.5 ', null, '');
insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, K_FR, WEI, HEI, BSA) values (800, 3, 12, null, '71', 180, '2,1');

insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, CODE_SH, COD_MARK, ED_IZM, DOSE_INJ, METHOD_INJ, COL_INJ)
values (800, 2, 1, '2026-11-05', 'R1', 'sh9', 'M', 'мг', 150.5, '1', 2);
insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, DOSE_INJ, COL_INJ)
values (800, 2, 2, '2026-11-10', 'R2', 0.125, 123456);
insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM) values (800, 2, 3, null, 'R3');
insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM) values (800, 2, 4, '2026-12-30', 'R4');

insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values ('0', '3', '800', '02.11.2026');
insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values ('5', '1', '800', '');
insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values ('5', '0', '800', '02.11.2026');
insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values (null, '1', '800', '03.11.2026');
insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values (' 13', '2', '800', null);
insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values ('30', '1', '800', '20261104');

insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values ('4', '2', '800', '');
insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values ('0', '1', '800', '02.11.2026');
insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values ('7', null, '800', '05.11.2026');
insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values ('8', '', '800', null);

insert into CONS_MOV (ID_CONS, ID_POLY, DATA_CONS) values ('1', '800', '  .  .    ');
insert into CONS_MOV (ID_CONS, ID_POLY, DATA_CONS) values (null, '800', '05.11.2026');
insert into CONS_MOV (ID_CONS, ID_POLY, DATA_CONS) values ('2', '800', '00.00.0000');
insert into CONS_MOV (ID_CONS, ID_POLY, DATA_CONS) values ('', '800', null);

insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values ('1', null, '800');
insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values ('2', '', '800');
insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values ('3', '06.11.2026', '800');

insert into OPERLIST (ID, NOMK_ID, DATA_OPER, PR_CONS, USL_TIP, HIR_TIP, LEK_TIP_L, LEK_TIP_V, LUCH_TIP, NPP_OPER, PROFIL, PRVS)
values (500, 'A16.20.032', '2026-11-02', 1, 2, null, 1, 2, 3, 1, 12, 76);
insert into OPERLIST (ID, NOMK_ID, DATA_OPER, PR_CONS, NPP_OPER) values (500, 'B01', null, 10, 2);
insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (0, 'never', 1);

insert into MED_DEV (ID, NPP_OPER, DATE_MED, CODE_MEDDEV, NUMBER_SER) values (500, 1, null, 123, 'SN1');
insert into MED_DEV (ID, NPP_OPER, DATE_MED, CODE_MEDDEV, NUMBER_SER)
values (500, 1, '2026-11-02', 1234567, 'СЕРИЯ-0123456789-0123456789-0123456789-0123456789-0123456789-0123456789-0123456789-0123456789-012');
insert into MR_USL_N (ID, NPP_OPER, MR_N, PRVS, CODE_MD) values (500, 1, 150, 76, 'D150');
insert into MR_USL_N (ID, NPP_OPER, MR_N, PRVS, CODE_MD) values (500, 1, 3, 12345, 'D3');
insert into MR_USL_N (ID, NPP_OPER, MR_N, PRVS, CODE_MD) values (500, 1, null, null, null);
insert into OPER_USL (ID, NPP_OPER, DATE_USL, CODE_USL) values (500, 1, null, 'A1');
insert into OPER_USL (ID, NPP_OPER, DATE_USL, CODE_USL) values (500, 2, '2026-11-03', null);

insert into MKB_LIST (ID, MKB) values (600, 'I10');
insert into MKB_LIST (ID, MKB) values (600, 'E11.9');

insert into MES_ALL_NEW (PROF, LPU_RANG, MES, KUR, SUMMA, DATE_BEGIN, DATE_END)
values ('029', 1, 'M1', 2, 15000.5, '2026-01-01', '2026-12-31');
insert into DOCTORS (LPU, CODE, SNAME, FNAME, LNAME) values ('001', '12', 'Сидоров', 'Сидор', null);
insert into SPR_LPU_KOEF (LPU, DATE_BG, DATE_E, VID, ST, KOEF) values ('001', '2026-01-01', '2026-12-31', 1, 1, 1.1);
insert into SPR_LPU_KOEF (LPU, DATE_BG, DATE_E, VID, ST, KOEF) values ('001', '2026-01-01', '2026-12-31', 1, 9, 0.9);
insert into SPR_LPU_KOEF (LPU, DATE_BG, DATE_E, VID, ST, KOEF) values ('001', '2026-01-01', '2026-12-31', 1, 10, 0.8);
insert into SPR_LPU_KOEF (LPU, DATE_BG, DATE_E, VID, ST, KOEF) values ('001', '2026-01-01', '2026-12-31', 1, 16, 1.05);
insert into SPR_LPU_KOEF (LPU, DATE_BG, DATE_E, VID, ST, KOEF) values ('002', '2026-01-01', '2026-12-31', 1, 10, 0.7);
insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, PERIOD_BEG, PERIOD_END) values (17, '2026-12-05', '001', '2026-11-01', '2026-11-30');

-- Account 7 of 15.01.2025 of organisation 123, an oncology registry (type
-- 105): a plain KSG stay (1), a case of two movements with a KSG each (2),
-- a day-hospital stay with two services (3), an oncology stay with council,
-- marker and drug rows (4), a high-tech stay with a priced service and a
-- referral (5) and an out-of-region newborn with the representative (6).
insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (2, 'СК Здоровье');
insert into AREA (CODE, NAME, COD2) values (45, 'Москва', '45000');
insert into V020_RECODE (PROF_ID, ID_V020) values ('12', 29);
insert into RECODER (RECODER_ID, INPUT_ID, OUTPUT_ID, START_DATE, END_DATE) values (1, 1, 1, '2000-01-01', '2099-12-31');
insert into SPR_BAZ_STAV (ZNACHENIE, DATE_BEGIN, DATE_END) values (25986.7, '2024-01-01', '2024-12-31');
insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st13.005', 1, '2024-01-01', '2024-12-31');
insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st15.015', 0.94, '2024-01-01', '2024-12-31');
insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st37.003', 1.53, '2024-01-01', '2024-12-31');
insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('ds02.005', 0.66, '2024-01-01', '2024-12-31');
insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st19.038', 4.05, '2024-01-01', '2024-12-31');
insert into SPR_OPER_DIALIZ (COD, SUMMA, DATE_BEGIN, DATE_END) values ('A16.12.004', 1500.5, '2024-01-01', '2024-12-31');
insert into ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS, COMM1) values (1, 7, '2025-01-15', '123', 105, 'пакет');

insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, DOCTYPE, NUMBER, COMPANY, SEX, BDATE, INSUR_C, PASPORTTYPE, PSERIA, PNUMBER, FORM_POM, REZOBR, ISHOD, DIRECT_ID, SUMMA, ACCOUNT, AC_DATE)
  values ('123', 1, '1/25', 'Иванов', 'Иван', 'Иванович', 6, '635000000000001', 2, 1, '1960-05-04', 1, 1, '3604', '123456', 1, 101, 101, 1, 25986.7, 7, '2025-01-15');
insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, DATE_IN, DATE_OUT, MKB, KDFACT, PRVS, DR_CODE, SUMMA)
  values ('123', 1, 11, '12', 97, '01', '2024-12-02', '2024-12-12', 'I20.0', 10, 76, '101', 25986.7);
insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (1, 11, 1, 'st13.005');
insert into KOEF_KSG (ID, ID_INDEF, N_KSG, KSG, K_F_103) values (1, 1, 1, 'st13.005', '1');

insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, DOCTYPE, NUMBER, COMPANY, SEX, BDATE, INSUR_C, PASPORTTYPE, PSERIA, PNUMBER, FORM_POM, REZOBR, ISHOD, DIRECT_ID, SUMMA, ACCOUNT, AC_DATE)
  values ('123', 2, '2/25', 'Петров', 'Петр', 'Петрович', 6, '635000000000002', 2, 1, '1955-01-20', 1, 1, '3605', '234567', 1, 101, 101, 1, 1234.1, 7, '2025-01-15');
insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, DATE_IN, DATE_OUT, MKB, KDFACT, PRVS, DR_CODE, SUMMA, MKB_LIST_ID)
  values ('123', 2, 22, '30', 97, '01', '2024-12-05', '2024-12-09', 'I63.5', 4, 76, '101', 634.1, null);
insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, DATE_IN, DATE_OUT, MKB, KDFACT, PRVS, DR_CODE, SUMMA, MKB_LIST_ID)
  values ('123', 2, 21, '12', 97, '01', '2024-12-01', '2024-12-05', 'I63.5', 4, 76, '101', 600, 5);
insert into MKB_LIST (ID, MKB) values (5, 'I63.5');
insert into MKB_LIST (ID, MKB) values (5, 'I10');
insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (2, 21, 1, 'st15.015');
insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (2, 22, 2, 'st37.003');
insert into KOEF_KSG (ID, ID_INDEF, N_KSG, KSG, K_F_103) values (2, 2, 1, 'st15.015', '1,1');

insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, DOCTYPE, NUMBER, COMPANY, SEX, BDATE, INSUR_C, PASPORTTYPE, PSERIA, PNUMBER, FORM_POM, REZOBR, ISHOD, DIRECT_ID, SUMMA, ACCOUNT, AC_DATE)
  values ('123', 3, '3/25', 'Сидорова', 'Анна', 'Павловна', 6, '635000000000003', 2, 2, '1980-07-15', 1, 1, '3606', '345678', 1, 101, 101, 1, 15000, 7, '2025-01-15');
insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, DATE_IN, DATE_OUT, MKB, KDFACT, PRVS, DR_CODE, SUMMA, OPER_LIST_ID)
  values ('123', 3, 31, '55', 97, '01', '2024-12-10', '2024-12-16', 'N97.9', 6, 76, '101', 15000, 30);
insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (3, 31, 1, 'ds02.005');
insert into OPERLIST (ID, NOMK_ID, DATA_OPER, PRVS, NPP_OPER) values (30, 'A11.20.017', '2024-12-13', 76, 2);
insert into OPERLIST (ID, NOMK_ID, DATA_OPER, PRVS, NPP_OPER) values (30, 'A11.20.017', '2024-12-11', 76, 1);

insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, DOCTYPE, NUMBER, COMPANY, SEX, BDATE, INSUR_C, PASPORTTYPE, PSERIA, PNUMBER, FORM_POM, REZOBR, ISHOD, DIRECT_ID, SUMMA, ACCOUNT, AC_DATE)
  values ('123', 4, '4/25', 'Кузнецов', 'Олег', 'Игоревич', 6, '635000000000004', 2, 1, '1970-03-03', 1, 1, '3607', '456789', 1, 101, 101, 1, 95000.5, 7, '2025-01-15');
insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, DATE_IN, DATE_OUT, MKB, KDFACT, PRVS, DR_CODE, SUMMA, C_ZAB, ONK_SL_LIST)
  values ('123', 4, 41, '12', 97, '01', '2024-12-03', '2024-12-13', 'C34.1', 10, 76, '101', 95000.5, 3, 40);
insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (4, 41, 1, 'st19.038');
insert into ONK_SL (ID, DS1_T, STAD, ONK_T, ONK_N, ONK_M) values (40, 1, 17, 182, 99, 51);
insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, LEK_TIP_L, LEK_TIP_V, PPTR, WEI, HEI, BSA, NPP) values (40, 401, 2, 3, 1, 0, '70.5', 176, '1.86', 1);
insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, CODE_SH) values (40, 401, 2, '2024-12-06', '1234', 'sh0019');
insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, CODE_SH) values (40, 401, 1, '2024-12-04', '1234', 'sh0019');
insert into CONS_MOV (ID_CONS, STATUS, ID_POLY, DATA_CONS, NPP) values ('1', null, '40', '02.12.2024', 1);
insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values ('4', '12', '40', '03.12.2024');

insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, DOCTYPE, NUMBER, COMPANY, SEX, BDATE, INSUR_C, PASPORTTYPE, PSERIA, PNUMBER, FORM_POM, LPU_DIRECT, NPR_DATE, REZOBR, ISHOD, DIRECT_ID, SUMMA, ACCOUNT, AC_DATE)
  values ('123', 5, '5/25', 'Морозова', 'Елена', 'Викторовна', 6, '635000000000005', 2, 2, '1949-11-30', 1, 1, '3608', '567890', 3, '456', '2024-11-25', 101, 101, 1, 300000, 7, '2025-01-15');
insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, VID_HMP, METOD_HMP, MESL, DATE_IN, DATE_OUT, MKB, KDFACT, PRVS, DR_CODE, SUMMA, OPER_LIST_ID)
  values ('123', 5, 51, '12', 97, '01', '09.00.34.001', 450, '6400001', '2024-12-04', '2024-12-11', 'I25.1', 7, 76, '101', 300000, 50);
insert into OPERLIST (ID, NOMK_ID, DATA_OPER, PRVS) values (50, 'A16.12.004', '2024-12-05', 76);

insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, DOCTYPE, NUMBER, COMPANY, SEX, BDATE, INSUR_C, NOVOR, BIRTHWEIGHT, FORM_POM, REZOBR, ISHOD, DIRECT_ID, SUMMA, ACCOUNT, AC_DATE)
  values ('123', 6, '6/25', 'Смирнова', 'Дочь', 26, '770000000000002', 2, 2, '2024-11-28', 3, 1, 2400, 1, 101, 101, 1, 40000, 7, '2025-01-15');
insert into PACINO (LPU, INDEF, COMPANY, OGRN_SMO, TERR, VPOLIS, STATUS_P, FIO, W_P, DR_P, MR, SNILS, OKATOG)
  values ('123', 6, 'РЕСО-Мед', '1027700000000', 45, 3, 1, 'Смирнова Ольга Петровна', 2, '1995-02-10', 'г. Москва', '123-456-789 01', '45000000000');
insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, DATE_IN, DATE_OUT, MKB, KDFACT, PRVS, DR_CODE, SUMMA)
  values ('123', 6, 61, '12', 97, '01', '2024-12-01', '2024-12-08', 'P07.1', 7, 76, '101', 40000);

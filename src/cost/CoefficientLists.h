#pragma once
// The fixed KSG lists of the short-stay rules: the KSGs paid in full after a
// stay of three bed days or less, and the rehabilitation list paid at 0.2.

#include "cost/KsgCodeList.h"

#include <span>

namespace taven::coef {

const KsgCodeList& shortStayFull2018();      // 2018 and 2019
const KsgCodeList& shortStayFull012020();    // January and February 2020, KSG 1
const KsgCodeList& shortStayFull012020Ksg2(); // the same without st30.006, KSG 2
const KsgCodeList& shortStayFull032020();    // from March 2020 to the end of 2020
const KsgCodeList& shortStayFull2021();
const KsgCodeList& shortStayFull2022();      // besides ksg_short2022
const KsgCodeList& shortStayRehabR();        // from 2023: paid at 0.2 from April 2023
const KsgCodeList& shortStayFullF();         // from 2023: paid in full
const KsgCodeList& shortStayFullS();         // from 2023: paid in full

// The share from 2023 of a short stay neither surgical nor paid in full, in
// force from a first day (year 0: always): 0.5, from 01.04.2023 0.2 for the
// KSGs of a list.
struct ShortStayShareStep {
    int year, month, day;
    const char* name;
    const KsgCodeList& (*atOneFifth)();  // null: none at 0.2
};
std::span<const ShortStayShareStep> shortStaySharesFrom2023();

} // namespace taven::coef

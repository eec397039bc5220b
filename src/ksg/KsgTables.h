/*
 * Holds the names of the grouping tables, one compile-time constant for each period. SQL text gets
 * a table name only from these constants and never from input, and
 * KsgReferenceCache::groupingTable takes one of them to choose the table it loads.
 */
#pragma once
// Names of the grouping tables of each period. Table names reach SQL only
// from these constants.

namespace taven::ksg_tables {

// Grouping2015 alone lacks the MKB2 infix that every later name carries; keep new names in the
// same form and add them below in the same order.
inline constexpr const char* Grouping2015 = "SPR_KSG_GROUPING";
inline constexpr const char* Grouping2017 = "SPR_KSG_GROUPING_MKB2_2017";
inline constexpr const char* Grouping032017 = "SPR_KSG_GROUPING_MKB2_032017";
inline constexpr const char* Grouping072017 = "SPR_KSG_GROUPING_MKB2_072017";
inline constexpr const char* Grouping012018 = "SPR_KSG_GROUPING_MKB2_012018";
inline constexpr const char* Grouping032018 = "SPR_KSG_GROUPING_MKB2_032018";
inline constexpr const char* Grouping012019 = "SPR_KSG_GROUPING_MKB2_012019";
inline constexpr const char* Grouping062019 = "SPR_KSG_GROUPING_MKB2_062019";
inline constexpr const char* Grouping012020 = "SPR_KSG_GROUPING_MKB2_012020";
inline constexpr const char* Grouping042020 = "SPR_KSG_GROUPING_MKB2_042020";
inline constexpr const char* Grouping012021 = "SPR_KSG_GROUPING_MKB2_012021";
inline constexpr const char* Grouping072021 = "SPR_KSG_GROUPING_MKB2_072021";
inline constexpr const char* Grouping202201 = "SPR_KSG_GROUPING_MKB2_202201";
inline constexpr const char* Grouping202204 = "SPR_KSG_GROUPING_MKB2_202204";
inline constexpr const char* Grouping202301 = "SPR_KSG_GROUPING_MKB2_202301";
inline constexpr const char* Grouping202401 = "SPR_KSG_GROUPING_MKB2_202401";

} // namespace taven::ksg_tables

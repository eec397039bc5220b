#pragma once
// Indexes on expressions of PACIENT. The engine uses such an index only for
// a condition on the very same expression, so the statements that rely on
// one write it from here.

namespace taven::case_indexes {

// The day of discharge of a case still without its federal result code
// (REZOBR) or outcome code (ISHOD); empty for every other case, so that the
// fill-in at start finds the few cases that need it without reading the rest.
inline constexpr const char* ResultDueIndex = "PACIENT_REZOBR_DUE";
inline constexpr const char* ResultDue = "CASE WHEN COALESCE(REZOBR, 0) = 0 THEN OUT_DATE END";
inline constexpr const char* OutcomeDueIndex = "PACIENT_ISHOD_DUE";
inline constexpr const char* OutcomeDue = "CASE WHEN COALESCE(ISHOD, 0) = 0 THEN OUT_DATE END";

} // namespace taven::case_indexes

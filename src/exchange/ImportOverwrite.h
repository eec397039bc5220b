#pragma once
// Why an import in overwrite mode left a stored case as it was: the case's
// row is taken before what the overwrite decides by is read, and another
// user held it, or changed it before it was taken.

namespace taven::exchange {

inline constexpr const char* kImportCaseHeld = "случай занят другим пользователем, не перезаписан";
inline constexpr const char* kImportCaseChanged = "случай изменён другим пользователем во время загрузки, не перезаписан";

} // namespace taven::exchange

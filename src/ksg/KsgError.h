#pragma once
// A failed read of the case or of the grouping reference data, or a value a
// grouper cannot group by. Inside Execute it turns into the KSG "0" with its
// text as the reason; GetObstetricKsg2 and the movement walk let it through.
// A kind of DataError: whoever reports data failures reports it too.

#include "data/DataError.h"

namespace taven {

class KsgDataError : public DataError {
public:
    explicit KsgDataError(const QString& text) : DataError(text) {}
};

} // namespace taven

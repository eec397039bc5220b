#include "cost/KsgCaseCoefficients.h"

#include <stdexcept>

namespace taven {

std::shared_ptr<KsgCaseCoefficients> calculatorCoefficients()
{
    throw std::logic_error("TEMP: coefficient routines not merged yet");
}

} // namespace taven

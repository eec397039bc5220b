#pragma once
// A KSG with its coefficient: the result of one grouping. "0" means no KSG.

#include <QString>

namespace taven {

struct TKsg {
    QString Code = QStringLiteral("0");
    double Kf = 0.0;

    TKsg() = default;
    TKsg(QString code, double kf) : Code(std::move(code)), Kf(kf) {}

    void Reset()
    {
        Code = QStringLiteral("0");
        Kf = 0.0;
    }

    friend bool operator==(const TKsg& a, const TKsg& b) { return a.Code == b.Code && a.Kf == b.Kf; }
};

} // namespace taven

#pragma once
// What the files of the dataset share: the key of a name, the comparison of
// two values and the scope of a calculation. Only those files include it.

#include <QString>
#include <QVariant>
#include <QVector>

namespace taven::dataset {

inline QString key(const QString& name) { return name.toUpper(); }

inline bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// Resets the calculation context even when a rule throws.
struct ContextScope {
    const QVector<QVariant>*& context;
    QVector<QVariant>*& target;
    const QVector<QVariant>* savedContext;
    QVector<QVariant>* savedTarget;
    ContextScope(const QVector<QVariant>*& c, QVector<QVariant>*& t, const QVector<QVariant>* newContext,
                 QVector<QVariant>* newTarget)
        : context(c), target(t), savedContext(c), savedTarget(t)
    {
        context = newContext;
        target = newTarget;
    }
    ~ContextScope()
    {
        context = savedContext;
        target = savedTarget;
    }
};

} // namespace taven::dataset

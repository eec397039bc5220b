// Precompiled for every target: the Qt and standard headers nearly every
// source includes. Speeds up the build; sources still include what they use.
#pragma once
#ifdef __cplusplus
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#endif

// Precompiled for targets above the platform layer: the core set plus Qt SQL.
#pragma once
#include "pch_core.h"
#ifdef __cplusplus
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#endif

// Qt headers that nearly every Qt source of the program includes; compiled once for each target.
#pragma once

#ifdef __cplusplus
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#endif

#pragma once

#include "sdk/dispra/Client.h"

#include <string>

inline constexpr char kDispraTag[] = "Dispra";

/// The system's version as "major.minor.micro.0".
QString osVersionText();

/// Creates and returns the delivery kit's folder `name` in the application's data.
QString deliveryFolder(const QString& name);

/// The delivery server of the current environment, and how this installation introduces itself.
dispra::ClientConfig deliveryClientConfig(const std::string& deviceId,
                                          const std::string& appVersion);

/// Empty when services.json names the delivery server and its keys; else a sentence that says
/// what is missing.
std::string missingDeliverySettings();

/// The key that every resource must be signed with; empty when the settings have none.
QByteArray publisherKey();

/// Passes the kit's lines to our log as "[`source` level=N] text".
dispra::LogSink deliveryLogSink(const char* source);

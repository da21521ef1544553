/*
 * Gives the downloader's code its logging functions and one shared tag.
 */
#pragma once

#include "core/log/Log.h"
#include "core/log/LoggableUrl.h"

inline constexpr char kDownloadTag[] = "VyrDownloadManager";

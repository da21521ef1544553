/*
 * Gives the log and other readers fixed names for priorities and errors; the strings are literals,
 * so the pointers stay valid.
 */
#include "download/common/DownloadTypes.h"

const char* downloadPriorityName(VyrDownloadPriority priority)
{
    switch (priority) {
    case VyrDownloadPriority::UserInteractive:
        return "UserInteractive";
    case VyrDownloadPriority::Normal:
        return "Normal";
    case VyrDownloadPriority::Utility:
        return "Utility";
    }
    // Reached only by a number outside the enumeration.
    return "Unknown";
}

const char* downloadErrorName(VyrDownloadError error)
{
    switch (error) {
    case VyrDownloadError::None:
        // Leaves the switch to share the empty string with values outside the enumeration.
        break;
    case VyrDownloadError::InvalidArgument:
        return "InvalidArgument";
    case VyrDownloadError::TargetPathConflict:
        return "TargetPathConflict";
    case VyrDownloadError::Network:
        return "Network";
    case VyrDownloadError::Http:
        return "Http";
    case VyrDownloadError::Protocol:
        return "Protocol";
    case VyrDownloadError::Disk:
        return "Disk";
    case VyrDownloadError::ShuttingDown:
        return "ShuttingDown";
    case VyrDownloadError::Canceled:
        return "Canceled";
    }
    return "";
}

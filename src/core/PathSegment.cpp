#include "core/PathSegment.h"

#include <QString>

#include <algorithm>
#include <array>

namespace {

/// Longer names fail on common file systems.
constexpr qsizetype kLongestSegment = 255;

/// Characters that one system or another refuses in a name, or reads as a separator.
constexpr QStringView kForbidden = u"<>:\"/\\|?*";

/// Names that some systems keep for devices, with or without an extension.
constexpr std::array<QStringView, 4> kDeviceNames = {u"CON", u"PRN", u"AUX", u"NUL"};
constexpr std::array<QStringView, 2> kNumberedDevices = {u"COM", u"LPT"};

bool isDeviceName(QStringView name)
{
    const QStringView stem = name.left(name.indexOf(u'.'));
    const auto same = [stem](QStringView device) {
        return stem.compare(device, Qt::CaseInsensitive) == 0;
    };
    if (std::ranges::any_of(kDeviceNames, same))
        return true;
    if (stem.size() != 4 || stem.at(3) < u'1' || stem.at(3) > u'9')
        return false;
    return std::ranges::any_of(kNumberedDevices, [stem](QStringView device) {
        return stem.left(3).compare(device, Qt::CaseInsensitive) == 0;
    });
}

}

bool isSafePathSegment(QStringView name)
{
    if (name.isEmpty() || name.size() > kLongestSegment)
        return false;
    if (name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || kForbidden.contains(c))
            return false;
    }
    // A trailing dot or space is dropped by some systems, so two names would meet.
    if (name.back() == u'.' || name.back() == u' ')
        return false;
    return !isDeviceName(name);
}

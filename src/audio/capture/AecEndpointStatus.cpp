#include "audio/capture/AecEndpointStatus.h"

QString endpointAdapter(const QString& name, const QString& adapter)
{
    const QString trimmedAdapter = adapter.trimmed();
    if (!trimmedAdapter.isEmpty())
        return trimmedAdapter;
    const QString trimmed = name.trimmed();
    if (!trimmed.endsWith(u')'))
        return {};
    int depth = 0;
    for (qsizetype i = trimmed.size() - 1; i >= 0; --i) {
        if (trimmed[i] == u')')
            ++depth;
        else if (trimmed[i] == u'(' && --depth == 0)
            return trimmed.mid(i + 1, trimmed.size() - i - 2).trimmed();
    }
    return {};
}

bool isSameAudioDevice(const AudioEndpointInfo& capture, const AudioEndpointInfo& reference)
{
    return !capture.adapter.isEmpty() && !reference.adapter.isEmpty()
           && capture.adapter.compare(reference.adapter, Qt::CaseInsensitive) == 0;
}

QString AecEndpointStatus::unavailableReason() const
{
    if (!effectsQueried)
        return QStringLiteral("系统不支持查询音频效果（需要 Win11）");
    if (!aecEffectOn)
        return QStringLiteral(
            "系统/驱动没有为该麦克风开启 AEC（常见于虚拟麦克风，或驱动没有通信模式处理）");
    if (!aecControlAvailable)
        return QStringLiteral("无法指定 AEC 参考端点（需要 Win11 22H2 及以上）");
    if (!referenceBound)
        return QStringLiteral("绑定 AEC 参考端点失败");
    if (!sameDevice)
        return QStringLiteral("采集端点[%1]与参考端点[%2]不属于同一设备，默认不信任跨设备系统 AEC")
            .arg(captureName.isEmpty() ? captureId : captureName,
                 referenceName.isEmpty() ? referenceId : referenceName);
    return {};
}

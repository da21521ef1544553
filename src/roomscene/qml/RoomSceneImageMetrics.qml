pragma Singleton
import QtQuick
import QtQuick.Window

// Decode sizes for the scene's pictures: the box in physical pixels, rounded up to a bucket, so
// that an ordinary resize does not decode a large picture again.
Item {
    readonly property int sizeBucket: 64
    readonly property int sizeBucketLarge: 512
    readonly property int sizeBucketLargeThreshold: 1024

    function forSize(logicalWidth, logicalHeight) {
        if (!(logicalWidth > 0) || !(logicalHeight > 0))
            return Qt.size(0, 0)
        const ratio = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
        const dpr = Math.max(1.0, ratio)
        const pw = logicalWidth * dpr
        const ph = logicalHeight * dpr
        const bucket = (pw > sizeBucketLargeThreshold || ph > sizeBucketLargeThreshold)
                ? sizeBucketLarge : sizeBucket
        return Qt.size(Math.ceil(pw / bucket) * bucket, Math.ceil(ph / bucket) * bucket)
    }
}

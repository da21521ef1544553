#pragma once

#include <QByteArray>

/// Captured frames as JPEG. Reentrant: safe from any thread at once.
namespace JpegUtils {

/// `pixels` are `width` × `height` tightly packed rows of B, G, R and A bytes; alpha is ignored.
/// The whole JFIF file at quality 85 with 4:2:0 chroma, or empty on any failure.
QByteArray encodeBgra(const uchar* pixels, int width, int height);

}

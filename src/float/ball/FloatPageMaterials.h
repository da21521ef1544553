#pragma once

#include <QString>
#include <QStringList>

namespace lumiaro {

/// A character's pictures for the float ball, as the server lists them: the large picture and
/// speaking frames of the ball, the same for the minimized avatar, and its Live2D model. Every
/// address is https; anything else was dropped on reading.
struct FloatPageMaterials {
    QString float_max_url;
    QStringList float_max_animation;
    QString float_min_url;
    QStringList float_min_animation;
    QString float_live2d_url;

    /// Empty for an empty text, text that is no JSON object, or an empty object.
    static FloatPageMaterials fromJson(const QString& materials_json);

    bool isEmpty() const
    {
        return float_max_url.isEmpty() && float_max_animation.isEmpty() && float_min_url.isEmpty()
               && float_min_animation.isEmpty() && float_live2d_url.isEmpty();
    }
    friend bool operator==(const FloatPageMaterials&, const FloatPageMaterials&) = default;
};

/// `url` when it is empty or https (in any case), else empty, with a warning.
QString SanitizeHttpsUrl(const QString& url);

/// An address as log lines may show it: without user information, query or fragment.
QString addressForLog(const QString& url);
/// A text with every web address in it cut down as `addressForLog` does.
QString addressesForLog(const QString& text);

}

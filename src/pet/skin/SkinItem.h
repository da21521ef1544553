#pragma once

#include "proto/e_common.pb.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace lumiaro::botskin {

/// What a row of the skin page is: a real skin, or one of the cards that stand in row 0.
enum class SkinPlaceholderKind {
    Real = 0,
    InspirationLoading = 1,
    InspirationRetry = 2,
    LimitGuide = 3,
};

/// One skin as the program lists, shows and applies it. `video` and `image` override the home page
/// media of `material` when they are set.
struct SkinItem {
    nexo::qz::common::AgentSkinMaterial material;
    QString video;
    QString image;
    /// The card's gradient, start and end, as colour texts; empty for a skin from the server.
    QString gradientStart;
    QString gradientEnd;
    int placeholderKind = static_cast<int>(SkinPlaceholderKind::Real);

    QString id() const { return QString::fromStdString(material.id()); }
    QString name() const { return QString::fromStdString(material.name()); }
    SkinPlaceholderKind kind() const { return static_cast<SkinPlaceholderKind>(placeholderKind); }
};

/// Registers the meta types that signals carry; safe to call more than once.
void registerSkinItemMetaTypes();

}

Q_DECLARE_METATYPE(lumiaro::botskin::SkinItem)

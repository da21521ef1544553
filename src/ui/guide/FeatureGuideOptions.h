#pragma once

#include "ui/style/Palette.h"

#include <QColor>
#include <QPixmap>
#include <QString>

class QWidget;

/// What a feature guide points at and how it looks. Lengths are design pixels.
struct FeatureGuideOptions {
    QWidget* anchor = nullptr;
    /// Null means the default spotlight picture.
    QPixmap spotlight;
    /// Without it no card and no text are drawn.
    QPixmap cardImage;
    int cardWidth = 353;
    int cardHeight = 148;
    bool cardHeightFromImage = true;
    int spotDiameter = 80;
    /// How far the card's left edge lies left of the spotlight's.
    int cardOffsetX = 32;
    int cardGap = 0;
    QString text;
    int textLeft = 16;
    int textWidth = 244;
    int fontPixelSize = 18;
    int fontStyle = 0;
    QColor textColor = Palette::kWhite;
    int textBottomMargin = 20;
    bool followAnchor = true;
    double minGlow = 0.2;
    double maxGlow = 1.0;
    int pulseMs = 1800;
    double riseFraction = 0.57;
    double minScale = 0.94;
    double maxScale = 1.06;
};

/// Releases the options' text and pictures.
void destroyFeatureGuideSpec(FeatureGuideOptions& options);

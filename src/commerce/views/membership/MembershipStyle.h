#pragma once

#include <QColor>
#include <QString>

/// Style sheets of the membership centre, one builder for each control's sheet.
namespace MembershipStyle {

/// The benefit list's title picture, its scroll area's viewport, its divider picture and its
/// scroll area with a bar of the width, radius and least handle height.
QString benefitTitle();
QString benefitViewport();
QString benefitDivider();
QString benefitScrollArea(int barWidth, int handleRadius, int handleMinHeight);
/// A benefit's round bullet of the diameter.
QString benefitBullet(int diameter);

/// The user bar's nickname, level badge and expiry.
QString userNickname();
QString userBadge();
QString userExpiry();

/// The plan card's agreement link in `link` and its note of `fontPixels`.
QString vipAgreement(const QColor& link);
QString vipNote(int fontPixels);

}
